#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

// The birthday settings of many customers at once: the customers of the customer list's filter that have no
// birthday reminder yet, with their identity number, solar and lunar birthday, reminder kind and days ahead,
// edited in memory and saved with every birthday reminder in one transaction.
//
// This class owns the batch update of those few S_CustomInfo columns (PersonId, CustomBirth, CnBirthYear,
// CnBirthMonth, CnBirthDay, userDefField4, userDefField5): CustomerRepository::save reads and writes a whole
// row with its number links and card log per customer, far too slow for a hundred thousand rows, and none of
// that applies to these columns. Rights are checked here: L2 (no changes to customers) refuses every edit and
// the save, L14 hides the telephone and mobile columns.
class BatchBirthdays
{
public:
    // The grid's columns in their order: the editable ones first.
    enum Column {
        Reminder,   // "生日提醒": "不提醒", "公历提醒" or "农历提醒"
        DaysAhead,  // "提前几天提醒": 0 ... 18
        PersonId,   // "身份证号码"
        Birthday,   // "公历生日"
        LunarYear,  // "农历生日年"
        LunarMonth, // "农历生日月"
        LunarDay,   // "农历生日日"
        Name,
        Sex,
        Position,
        Age,
        CustomType,
        CustomNo,
        Company,
        Address,
        Mobile,
        Telephone,
        Province,
        City,
        Registered,
        ColumnCount
    };
    static QString title(Column column);
    static QStringList reminderKinds(); // "不提醒", "公历提醒", "农历提醒"
    static constexpr int kMaxDaysAhead = 18;

    // Which customers: the customer list's categories (empty: all) and its not-contacted limit (0: none).
    struct Scope {
        QList<qint64> nodeIds;
        int notContactedDays = 0;
    };

    // The editable values of one customer.
    struct Row {
        qint64 customId = 0;
        QString name;
        QString personId;
        QDate birthday;
        int lunarYear = 0; // 0: not filled
        int lunarMonth = 0;
        int lunarDay = 0;
        QString reminder;  // as stored: one of reminderKinds() or empty
        QString daysAhead; // as stored: "0" ... "18" or empty
        bool operator==(const Row &) const = default;
    };

    // What an edit does: the row afterwards and what to tell the user.
    struct Outcome {
        bool applied = false; // false: the edit is refused and the row stays as it was
        Row row;
        QString message; // a warning when refused; a notice when applied (the identity number's birthday)
    };

    // ---- the rules, without the database ----

    // Opening a row: with no birthday, an identity number's birthday is taken; when the number is empty or
    // gives a birthday, the lunar fields follow the solar birthday.
    static Row opened(const Row &row);
    // An identity number typed into the grid: 15 or 18 characters carrying a date; the birthday follows it
    // (with a notice when a different one was stored) and the lunar fields follow the birthday. Empty text
    // clears the number only.
    static Outcome personIdEdited(const Row &row, const QString &number);
    // A solar birthday typed into the grid (empty clears it and the lunar fields).
    static Outcome birthdayEdited(const Row &row, const QString &text);
    // One lunar field changed (0: not filled). With all three filled the solar birthday follows; a lunar date
    // that does not exist is refused.
    static Outcome lunarEdited(const Row &row, int year, int month, int day);
    static Outcome reminderEdited(const Row &row, const QString &kind);
    static Outcome daysAheadEdited(const Row &row, const QString &text);
    // 0 ... 18 from the user's text; nothing for anything else.
    static std::optional<int> daysAheadOf(const QString &text);

    // ---- the customers ----

    // Reads the customers of the scope that have no birthday reminder, in the order of their key, and writes
    // back at once, in one transaction, what opening them filled in. Throws DbError (nothing written).
    explicit BatchBirthdays(const Scope &scope);
    // No customers (the window's state when reading failed).
    BatchBirthdays() = default;

    int rowCount() const { return int(m_rows.size()); }
    const Row &row(int row) const { return m_rows.at(row); }
    // What the grid shows: texts, numbers for the lunar fields (empty when not filled). The read-only
    // columns are read by pages of rows, so that a long list is not held in memory twice.
    QVariant value(int row, Column column) const;
    bool isEditable(Column column) const;
    bool isHidden(Column column) const;
    bool canSave() const;

    // An edit of one cell by the rules above; refused outright (no message) when the column is not editable.
    Outcome setValue(int row, Column column, const QVariant &value);
    // Sets the reminder kind, or the days ahead, of every row that has a birthday; returns how many rows
    // changed. The days are refused with "请输入0-18之间的数字！" (returned; nothing changes) for other text.
    int setAllReminders(const QString &kind);
    QString setAllDaysAhead(const QString &text, int *changed = nullptr);

    bool hasChanges() const;
    int changedRowCount() const;

    // Writes every changed row and then the birthday reminder of every row set to "公历提醒" or "农历提醒", all in
    // one transaction. Returns false when the user may not change customers; throws DbError when the database
    // refuses (nothing written, the edits kept for another try). progress gets (done, total) now and then.
    using Progress = std::function<void(int done, int total)>;
    bool save(const Progress &progress = {});

private:
    void loadPage(int page) const;

    QList<Row> m_rows;
    QList<Row> m_stored; // as the database holds them
    static constexpr int kPageRows = 256;
    mutable QHash<int, QList<QStringList>> m_pages; // page -> rows -> read-only columns from Name on
};
