#pragma once

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>

class PagedQueryModel;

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

// The group send's list of recipients, kept per operator (owner: owner() in the window, the thread that
// queues gets it handed over). Each function writes in one transaction.

// Appends the given customers that have a mobile number; returns how many rows were added.
int addSms(const QList<qint64> &customIds, const QString &owner);
// Appends every customer the condition selects, in one INSERT ... SELECT. condition is program text over
// S_CustomInfo c and S_ClassType t (joined by category) with "?" for its values.
int addSmsWhere(const QString &condition, const QVariantList &values, const QString &owner);
// Removes staged rows by TempReadySmsID (only the owner's).
int removeSms(const QList<qint64> &stagedIds, const QString &owner);
// Empties the owner's list; other operators' rows stay.
int clearSms(const QString &owner);
int stagedSmsCount(const QString &owner);
// Points a list model at the owner's staged rows (key TempReadySmsID).
void showStagedSms(PagedQueryModel &model, const QString &owner);

// Deletes the owner's rows whose number is blank; returns how many there were.
int removeBlankSms(const QString &owner);
// Gives every staged row of the owner the same text.
int setSmsText(const QString &owner, const QString &text);
// Gives every staged row of the owner its own text. progress is told after every page and may return false to
// stop; then false is returned and the caller's transaction must be rolled back.
struct StagedSms {
    qint64 id = 0;
    QString name;
    QString position;
    QString sex;
    QString nickname;
};
bool personaliseSms(const QString &owner, const std::function<QString(const StagedSms &)> &textOf,
                    const std::function<bool(int done, int total)> &progress = {});

} // namespace RecipientStaging
