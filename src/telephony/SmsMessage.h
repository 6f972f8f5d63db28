#pragma once

#include <QString>

// One SMS as the codec builds or reads it.
struct SmsMessage {
    // SMS-centre address digits ("8613800100500"; a leading "+" is allowed). Empty: the phone's own centre.
    QString centre;
    // Encoding: the destination as stored in the queue, "+" allowed. Decoding: the originator, "+" in front
    // of an international number, or the sender's name for an alphanumeric originator.
    QString number;
    // Data coding scheme as two hex digits. Encoding: "00" (7-bit), "08" (UCS2) or empty to choose from the
    // text. Decoding: the octet as received ("00", "08", "18" for a flash message, ...).
    QString coding;
    // Decoding: the service-centre time stamp "YY-MM-DD HH:MM:SS" (the zone is dropped).
    QString time;
    QString text;
};
