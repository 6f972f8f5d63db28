#pragma once

#include "common/PhoneNumber.h"

#include <QList>
#include <QMetaType>
#include <QString>

// One detected call and what the pop-up should do with it.
struct IncomingCall {
    enum class Action {
        None,         // nothing to show (stranger and no new record wanted)
        OpenCustomer, // one customer: open the record
        NewRecord,    // stranger: a new record with the number filled in
        Choose,       // several customers: the search window
    };
    QString rawNumber; // as reported, after UCS2 decoding
    QString callKind;  // 手机来电 / 座机来电
    PhoneNumber::Parts parts;
    QList<qint64> matches;
    qint64 customId = -1;
    qint64 logId = 0; // the S_TelRecord row
    Action action = Action::None;
    QString webSearchUrl; // set when the caller is a stranger and the web search is on
    bool recordLandline = false;
};
Q_DECLARE_METATYPE(IncomingCall)
