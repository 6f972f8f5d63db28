/*
 * Adds the pdu command to the command-line tool: decode turns a hex SMS-DELIVER into its number,
 * time, coding, part and text, and encode builds a SUBMIT from a number and a text. The registered
 * lambda picks the action from the first argument and hands the same Context to pduDecode or
 * pduEncode. Each writes its result to c.out or its error to c.err and returns the exit status.
 */
#include "cli/CliCommands.h"

#include "telephony/SmsPdu.h"

namespace CliCommands {
namespace {

const char *const PduUsage = "用法：tangyue-cli pdu decode HEX [LENGTH]\n"
                             "       tangyue-cli pdu encode [--centre DIGITS] NUMBER TEXT";

int pduDecode(Context &c)
{
    const QString line = c.args.value(1).trimmed();
    int length = 0;
    if (c.args.size() == 3) {
        bool ok = false;
        length = c.args[2].toInt(&ok);
        if (!ok || length <= 0) {
            c.err << "LENGTH 必须是正整数。" << Qt::endl;
            return 1;
        }
    } else {
        // As a phone lists it: the centre block, whose first octet is its own length, then the TPDU.
        bool ok = false;
        // Two hex digits make one octet. For "0791…" of 60 characters the centre block is 0x07 + 1
        // = 8 octets, so the length passed on is 30 - 8 = 22. An unreadable first octet passes 0.
        const int centreOctets = line.left(2).toInt(&ok, 16) + 1;
        length = ok ? int(line.size() / 2) - centreOctets : 0;
    }
    const SmsPdu::Deliver d = SmsPdu::decodeDeliverPdu(line, length);
    if (!d.ok) {
        c.err << "无法解码：" << d.error << Qt::endl;
        return 1;
    }
    c.out << "number: " << d.message.number << '\n';
    c.out << "time: " << d.message.time << '\n';
    c.out << "coding: " << d.message.coding << '\n';
    if (d.count > 0)
        c.out << "part: " << d.part << '/' << d.count << " reference " << d.reference << '\n';
    c.out << "text: " << d.message.text << Qt::endl;
    return 0;
}

int pduEncode(Context &c)
{
    QStringList args = c.args.mid(1);
    SmsMessage m;
    // The centre flag is recognised only as the first word after encode, and only when a value
    // follows it.
    if (args.size() >= 2 && (args[0] == QLatin1String("--centre") || args[0] == QLatin1String("--center"))) {
        m.centre = args[1];
        args = args.mid(2);
    }
    if (args.size() < 2) {
        c.err << PduUsage << Qt::endl;
        return 1;
    }
    m.number = args.takeFirst();
    // Every word after the number becomes the text, rejoined with single spaces, so an unquoted
    // message works but runs of spaces collapse to one.
    m.text = args.join(QLatin1Char(' '));
    const SmsPdu::Submit s = SmsPdu::encodeSubmitPdu(m);
    if (!s.ok) {
        c.err << "无法编码：" << s.error << Qt::endl;
        return 1;
    }
    c.out << "coding: " << s.coding << '\n';
    c.out << "at+cmgs=" << s.tpduLength << '\n';
    c.out << s.pdu << Qt::endl;
    return 0;
}

} // namespace

void registerTelephonyCommands()
{
    add(QStringLiteral("pdu"),
        QStringLiteral(
            "pdu decode HEX [LENGTH]  read an SMS-DELIVER; pdu encode [--centre DIGITS] NUMBER TEXT  build a SUBMIT"),
        [](Context &c) {
            const QString action = c.args.value(0);
            // decode needs its HEX and at most a LENGTH; any other count falls through to the
            // usage text.
            if (action == QLatin1String("decode") && (c.args.size() == 2 || c.args.size() == 3))
                return pduDecode(c);
            if (action == QLatin1String("encode"))
                return pduEncode(c);
            c.err << PduUsage << Qt::endl;
            return 1;
        });
}
} // namespace CliCommands
