"""Parses one message file with Python's email package and prints what a receiving program sees, as JSON."""
import base64
import email
import email.policy
import hashlib
import json
import sys


def describe(part):
    node = {
        "type": part.get_content_type(),
        "params": {k: v for k, v in part["content-type"].params.items()} if part["content-type"] else {},
        "defects": [type(d).__name__ for d in part.defects],
    }
    if part.is_multipart():
        node["children"] = [describe(p) for p in part.iter_parts()]
        return node
    payload = part.get_payload(decode=True) or b""
    node["sha256"] = hashlib.sha256(payload).hexdigest()
    node["size"] = len(payload)
    node["filename"] = part.get_filename()
    node["disposition"] = part.get_content_disposition()
    node["cid"] = part["content-id"]
    node["charset"] = part.get_content_charset()
    if node["charset"]:
        node["text"] = payload.decode(node["charset"])  # strict: a mislabelled charset fails here
    return node


def main():
    raw = open(sys.argv[1], "rb").read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    head = raw.split(b"\r\n\r\n", 1)[0].decode("ascii")
    out = {
        "headers": [[k, str(v)] for k, v in msg.items()],
        "rawHeaders": head,
        "tree": describe(msg),
        "addresses": {name: [[a.display_name, a.addr_spec] for a in msg[name].addresses]
                      for name in ("From", "Reply-To", "To", "Cc") if msg[name] is not None},
    }
    print(json.dumps(out))


main()
