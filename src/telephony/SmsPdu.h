#pragma once

#include "telephony/SmsMessage.h"

#include <QString>
#include <QStringView>
#include <optional>

// SMS PDUs (3GPP TS 23.040) as hex text: SMS-SUBMIT built for "at+cmgs=", SMS-DELIVER read back from
// "AT+CMGL=4". Pure functions with no state and no device; malformed input gives an error, never a read
// past its end. The UCS2 text helpers live in Ucs2Text.h, the 7-bit alphabet in Gsm7Alphabet.h.
//
// Sending one part:
//     SmsMessage m;
//     m.centre = centreDigits; m.number = "13812345678"; m.text = partText;   // m.coding empty: chosen
//     const SmsPdu::Submit s = SmsPdu::encodeSubmitPdu(m, reference, k, count);  // reference 0: single
//     if (!s.ok) ... s.error
//     write "at+cmgs=" + QString::number(s.tpduLength) + "\r", wait for "> ", write s.pdu + "\x1A"
//
// Reading a listing: for each "+CMGL: ..." header line followed by a PDU line,
//     if (const auto n = SmsPdu::cmglPduLength(header)) {
//         const SmsPdu::Deliver d = SmsPdu::decodeDeliverPdu(pduLine, *n);
//         if (d.ok) ... d.message.number, d.message.time, d.message.text, d.reference/d.part/d.count
//     }
namespace SmsPdu {

// User-data capacity of one SMS.
constexpr int MaxSeptets = 160;
constexpr int MaxUserDataOctets = 140;
// "050003" + reference, count, part: the 8-bit-reference concatenation header.
constexpr int ConcatHeaderOctets = 6;

struct Submit {
    bool ok = false;
    QString error;      // why nothing was built (Chinese, for the status memo)
    QString pdu;        // centre-address block followed by the TPDU, upper-case hex
    int tpduLength = 0; // octets of the TPDU alone: the number after "at+cmgs="
    QString coding;     // "00" or "08", as built
};

// Builds one SMS-SUBMIT: relative validity "A7" (one day), protocol identifier and message reference "00".
// An empty centre gives the "00" block, so the phone uses its own centre. The destination type is "91"
// for "+..." (the plus dropped) and "8613...", "81" for "13...", else "A1"; only digits are accepted.
// Coding: "08" (UCS2) or "00" (GSM 7-bit default alphabet); empty chooses with codingFor(). A "00" text with
// characters that the 7-bit alphabet lacks goes as UCS2 rather than lose them.
// reference 0 is a single message; 1..255 is part `part` of `count` (1 <= part <= count <= 255), which a
// UCS2 message carries in a concatenation header (first octet "51"). 7-bit parts go without a header as
// independent messages (first octet "11"). The user data must fit: 160 septets 7-bit (an extension
// character takes two: Gsm7Alphabet::septetCount), 140 octets UCS2 including the header (70 characters,
// 67 in a part); a longer text is refused, never cut.
Submit encodeSubmitPdu(const SmsMessage &message, int reference = 0, int part = 1, int count = 1);

struct Deliver {
    bool ok = false;
    QString error;
    SmsMessage message; // number, coding, time and text; centre is left empty
    // Concatenation header of a part of a split message (8- or 16-bit reference, which may be 0);
    // count is 0 for a whole message.
    int reference = 0;
    int part = 0;
    int count = 0;
};

// Reads one SMS-DELIVER. `line` is the hex line that follows a "+CMGL:" header: the centre-address block
// (or none) and then the TPDU of `tpduLength` octets, the header's last field. Accepts any first octet whose
// message-type bits say DELIVER; GSM 7-bit (with the extension table) and UCS2 in the general, class and
// message-waiting coding groups. The user-data header is removed from the text (7-bit fill bits skipped)
// and its concatenation element reported. 8-bit data, compressed text, a SUBMIT or status report, and
// any truncated or inconsistent field (the user data must end exactly at the TPDU's end) give ok == false
// with an error.
Deliver decodeDeliverPdu(QStringView line, int tpduLength);

// The TPDU length from a "+CMGL: index,stat,[alpha],length" header: exactly four comma-separated fields
// (commas inside a quoted alpha do not count), the last a positive decimal number.
std::optional<int> cmglPduLength(QStringView headerLine);

// "08" when the text needs UCS2 (any non-ASCII character, or one the 7-bit alphabet lacks), else "00".
QString codingFor(QStringView text);

// Semi-octet order of address digits: "12345" -> "2143F5" (an "F" fills an odd count).
QString swapDigits(QStringView digits);
// The inverse: pairs exchanged back and every "F" (either case) removed.
QString unswapDigits(QStringView swapped);

// The field of an AT reply line from `position` (0-based) up to the next separator or the end, blanks
// trimmed; `position` moves past the separator (to text.size() at the end).
QString nextField(QStringView text, QChar separator, qsizetype &position);

} // namespace SmsPdu
