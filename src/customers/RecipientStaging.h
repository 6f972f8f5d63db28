#pragma once

#include <QList>
#include <QString>

// Puts the customers picked in the search into the recipient tables of the group SMS (Temp_Ready_sms) and
// the group mail (S_GroupEmailTemp). Rows carry the operator who staged them, so that operators sharing one
// database never see or wipe each other's recipients. Throws DbError; nothing is written on failure.
namespace RecipientStaging {

struct Result {
    int added = 0;
    int skipped = 0; // customers without a mobile number (SMS) or an address (mail)
};

// This operator: the logged-in user on this computer.
QString owner();

// Replaces this operator's SMS staging rows with one row per given customer that has a mobile number.
Result stageSms(const QList<qint64> &customIds);
// "所选记录中有" n "条手机号码为空的记录没有添加。"; empty when none was skipped.
QString smsSkippedMessage(const Result &result);

// Adds the given customers that have an e-mail address to this operator's group-mail recipients (a
// customer already among them is not added twice).
Result stageMail(const QList<qint64> &customIds);
// The customer editor's e-mail label: this one customer, with an address or not (the composer shows a row
// without one in red).
void addMailRecipient(qint64 customId);
// "添加了" n "条记录。" or "添加了" n "条记录，" m "条空记录没有添加。"
QString mailMessage(const Result &result);

// This operator's staged rows.
int stagedSmsCount();
int stagedMailCount();
// The condition ("StageOwner = ?") and value that select this operator's rows, for the composers.
QString ownerCondition();

} // namespace RecipientStaging
