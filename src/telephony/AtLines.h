#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What a whole line from the phone or the caller-ID line means. Only whole lines are judged, so "OK" inside
// a maker name, an SMS or a phonebook name never ends a reply.
namespace AtLines {

enum class Final { None, Ok, Error, CmeError, CmsError, NoCarrier, Busy, NoAnswer, NoDialtone };

// Lines that devices send on their own, each with its own handler.
enum class Unsolicited {
    None,
    Ring,       // "RING"
    CRing,      // "+CRING: VOICE"
    Clip,       // "+CLIP: "number",type..."
    Cmti,       // "+CMTI: "SM",3"
    Num,        // caller-ID box "NUM=<digits>"
    CallerIdBox // other caller-ID box / FSK modem lines: NMBR, DATE, TIME, NAME, ATD, ATF, ONHOOK, OFFHOOK, ATLINKOK
};

Final finalCode(QByteArrayView line);
bool isError(Final code);
Unsolicited unsolicitedKind(QByteArrayView line);

// The "+XXX" that replies to a command start with ("AT+CLCC" -> "+CLCC"), empty for basic commands.
QByteArray replyPrefix(QByteArrayView command);
// A line that starts with the running command's reply prefix belongs to its reply when the command reads
// ("AT+CLIP?") or runs an action without arguments ("AT+CLCC"), even if it looks unsolicited.
bool belongsToReply(QByteArrayView command, QByteArrayView line);

} // namespace AtLines
