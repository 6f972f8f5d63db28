#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>

class PagedQueryModel;

// The one owner of S_CustomHistory: a customer's follow-ups (交流记录), special reminders ('notice') and
// memos ('remark'), their numbering, what saving one does to the customer and the planner, and the
// follow-up grids and search. Every function throws DbError on failure and then leaves nothing written.
class FollowUps
{
public:
    enum class Kind { FollowUp, Notice, Remark };
    struct Note {
        qint64 id = 0; // CHistoryId; 0: a new row
        qint64 customId = 0;
        Kind kind = Kind::FollowUp;
        QString recNo; // as stored (load); a save assigns a new follow-up's number itself
        QDateTime recTime;
        QString whoDo;
        QString subject;
        QString howDo;
        QString content;
        bool isDone = true;
        QDateTime nextTime; // invalid: none
        QString nextContent;
    };
    // The rows of one kind as the customer editor lists them. time is the stored recTime (nextTime for a
    // special reminder).
    struct Line {
        qint64 id = 0;
        QString time;
        QString subject;
        QString content;
    };

    // The row; id 0 when it is gone.
    static Note load(qint64 noteId);
    // Writes the row in one transaction with what goes with it: a new follow-up takes the next number and
    // moves the customer's last-contact dates forward to its date (never back); a changed next-contact time
    // of a follow-up becomes its planner reminder (kind "1"), kept with its alarm off when the time is
    // cleared. A special notice is refused without a date or type (CustomerReminders::notice) and always
    // rewrites its reminder (kind "4" or "5"); a memo has none. Returns the key; nothing is written when it throws.
    static qint64 save(const Note &note);
    // Deletes the rows and the reminders of follow-ups and notices in one transaction; returns how many went.
    static int remove(const QList<qint64> &noteIds);
    // Follow-ups and memos newest first, special reminders in the order they were added.
    static QList<Line> lines(qint64 customId, Kind kind);

    // The number the next follow-up would take now ("0000042"): one more than the largest numbered row,
    // compared as numbers; past 9999999 it simply grows. Twelve-character numbers of old databases are reset
    // to "0" first. Must run inside the saving transaction.
    static QString allocateNumber();

    // What the follow-up search looks for; empty texts and invalid dates are ignored. Texts match anywhere,
    // with % and _ taken literally.
    struct Criteria {
        QString company;
        QString name;
        QString subject;
        QString whoDo;
        QString howDo;
        QString telephone; // mobile number or contact telephone
        QDate from;        // recTime on or after that day
        QDate to;          // recTime on or before that day
    };
    // The longest text one condition takes.
    static constexpr int kMaxTextLength = 255;
    // The message for the first text that is too long; empty when all fit.
    static QString tooLong(const Criteria &criteria);

    // The follow-up grid: follow-ups joined to their customers (notes and memos left out), newest first,
    // unhandled rows in red. The caller sets a filter and reloads.
    static void setupModel(PagedQueryModel &model);
    // Follow-ups of one customer; of every customer for 0 (none for a key no customer has, such as -1).
    static void showCustomer(PagedQueryModel &model, qint64 customId);
    // Throws DbError with tooLong's message when a text is too long.
    static void showSearch(PagedQueryModel &model, const Criteria &criteria);
};
