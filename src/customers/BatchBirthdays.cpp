/*
 * Edits the birthday data of a filtered customer list shown as a grid. The constructor loads each
 * customer's birthday fields into m_stored, copies them to m_rows, and at once stores whatever
 * opened() derives from the identity number. Grid edits go through setValue to the static edit
 * functions, which return an Outcome (applied flag, resulting row, message) and change nothing
 * themselves; only applied rows replace m_rows. The read-only columns come from the database one
 * page at a time. save writes every row that differs from m_stored and then the birthday reminders
 * in one transaction, and afterwards m_stored equals m_rows.
 */
#include "customers/BatchBirthdays.h"

#include "common/Clock.h"
#include "common/Dates.h"
#include "common/IdentityNumber.h"
#include "common/LunarCalendar.h"
#include "customers/CustomerEditRules.h"
#include "customers/CustomerListQuery.h"
#include "customers/CustomerReminders.h"
#include "customers/ReminderSink.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <iterator>

namespace {

// These three texts are both the choices offered and the values stored in userDefField5.
const QString kNone = QStringLiteral("不提醒");
const QString kSolar = QStringLiteral("公历提醒");
const QString kLunar = QStringLiteral("农历提醒");

// The stored columns of the read-only grid columns, from Sex on (the name comes with the row).
const char *const kShownColumns[] = {"CustomSex",  "CustomPosition", "CustomAge",      "customType",
                                     "CustomNo",   "CustomCompany",  "CompanyAddress", "mobileNo",
                                     "ContactTel", "CustomProvince", "CustomCity",     "curDate"};
// value reads a shown column at index column − kFirstShown, so kShownColumns must follow the enum
// order from Sex on: Sex gives 0, CustomSex.
constexpr int kFirstShown = BatchBirthdays::Sex;

// Reminders go to the store in slices, so that a long save can report how far it got.
constexpr int kReminderSlice = 2000;

bool forbidden(const char *code)
{
    // True when the current user lacks the permission with this code.
    return DataModule::instance().isForbidden(QLatin1String(code));
}

bool remindsOnBirthday(const QString &kind)
{
    return kind == kSolar || kind == kLunar;
}

QVariant textOrNull(const QString &text)
{
    return text.isEmpty() ? Sql::nullText() : QVariant(text);
}

QVariant numberOrNull(int n)
{
    // Zero or a negative number stores a typed null, so an unset lunar part is written as NULL and
    // never as 0.
    return n > 0 ? QVariant(n) : QVariant(QMetaType::fromType<int>());
}

// The lunar fields follow the solar birthday; a birthday outside the calendar leaves them empty.
void followBirthday(BatchBirthdays::Row &row)
{
    // Without a valid birthday, or when the conversion gives no lunar date, all three lunar parts
    // become 0.
    const LunarDate l = row.birthday.isValid() ? LunarCalendar::fromSolar(row.birthday) : LunarDate();
    row.lunarYear = l.isValid() ? l.year : 0;
    row.lunarMonth = l.isValid() ? l.month : 0;
    row.lunarDay = l.isValid() ? l.day : 0;
}

BatchBirthdays::Outcome refused(const BatchBirthdays::Row &row, const QString &message = QString())
{
    // The row is returned unchanged with applied false.
    return {false, row, message};
}

// The one statement that writes a row's birthday columns, prepared once for the whole list.
class RowWriter
{
public:
    RowWriter()
        : m_query(Db::connection())
    {
        m_query.setForwardOnly(true);
        // Prepared once per writer and bound again for each row; a failed prepare throws DbError.
        if (!m_query.prepare(kSql))
            throw DbError(m_query.lastError().text(), kSql);
    }
    // Returns whether the customer is still there.
    bool write(const BatchBirthdays::Row &row)
    {
        // Releases the previous execution before the values are bound again.
        m_query.finish();
        // The order follows the placeholders in kSql, with customId last for the WHERE clause.
        const QVariantList values{textOrNull(row.personId),
                                  row.birthday.isValid() ? QVariant(Dates::toStorage(row.birthday)) : Sql::nullText(),
                                  numberOrNull(row.lunarYear),
                                  numberOrNull(row.lunarMonth),
                                  numberOrNull(row.lunarDay),
                                  textOrNull(row.daysAhead),
                                  textOrNull(row.reminder),
                                  row.customId};
        for (int i = 0; i < values.size(); ++i)
            m_query.bindValue(i, values.at(i));
        if (!m_query.exec())
            throw DbError(m_query.lastError().text(), kSql);
        // No affected row means the customer is gone; save uses this to skip its reminder.
        return m_query.numRowsAffected() > 0;
    }

private:
    static inline const QString kSql =
        QStringLiteral("UPDATE S_CustomInfo SET PersonId = ?, CustomBirth = ?, CnBirthYear = ?, CnBirthMonth = ?, "
                       "CnBirthDay = ?, userDefField4 = ?, userDefField5 = ? WHERE CustomId = ?");
    QSqlQuery m_query;
};

} // namespace

QString BatchBirthdays::title(Column column)
{
    static const char *const titles[] = {"生日提醒",   "提前几天提醒", "身份证号码", "公历生日", "农历生日年",
                                         "农历生日月", "农历生日日",   "姓名",       "性别",     "职务",
                                         "年龄",       "客户类型",     "客户编号",   "单位名称", "单位地址",
                                         "手机号码",   "联系电话",     "省份",       "城市",     "登记日期"};
    static_assert(std::size(titles) == ColumnCount);
    // A column outside the enum gets an empty title.
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QString();
}

QStringList BatchBirthdays::reminderKinds()
{
    return {kNone, kSolar, kLunar};
}

BatchBirthdays::Row BatchBirthdays::opened(const Row &row)
{
    Row out = row;
    const QString number = row.personId.trimmed();
    const IdentityNumber::Result id = IdentityNumber::parse(number);
    // A parsed identity number fills only an empty birthday; a birthday already there is kept.
    const bool numberGivesBirthday = !number.isEmpty() && id.status == IdentityNumber::Status::Ok;
    if (numberGivesBirthday && !out.birthday.isValid())
        out.birthday = id.birthday;
    // Lunar parts are recomputed only when there is no number or the number parses; with a bad
    // number the stored lunar parts stay untouched.
    if ((number.isEmpty() || numberGivesBirthday) && out.birthday.isValid())
        followBirthday(out);
    return out;
}

BatchBirthdays::Outcome BatchBirthdays::personIdEdited(const Row &row, const QString &number)
{
    const QString n = number.trimmed();
    Outcome out{true, row, QString()};
    out.row.personId = n;
    // Clearing the number is accepted and leaves the birthday as it is.
    if (n.isEmpty())
        return out;
    const IdentityNumber::Result id = IdentityNumber::parse(n);
    // A number that carries no birthday would be stored for nothing; the user is told and corrects it.
    if (id.status != IdentityNumber::Status::Ok)
        return refused(row, IdentityNumber::message(id.status));
    // The message is only a notice: the edit is applied and the number's birthday replaces the one
    // entered.
    if (row.birthday.isValid() && row.birthday != id.birthday)
        out.message = QStringLiteral("根据身份证号码自动计算的生日是：") + Dates::display(id.birthday) +
                      QStringLiteral("\n\r您已经录入的生日是：") + Dates::display(row.birthday) +
                      QStringLiteral("\n\r系统将以身份证生日为准。");
    out.row.birthday = id.birthday;
    followBirthday(out.row);
    return out;
}

BatchBirthdays::Outcome BatchBirthdays::birthdayEdited(const Row &row, const QString &text)
{
    const QString t = text.trimmed();
    const QDate birthday = Dates::parseDate(t);
    // Empty text is accepted and clears the birthday, and with it all lunar parts.
    if (!t.isEmpty() && !birthday.isValid())
        return refused(row, title(Birthday) + QStringLiteral("：日期格式不正确。"));
    Outcome out{true, row, QString()};
    out.row.birthday = birthday;
    followBirthday(out.row);
    return out;
}

BatchBirthdays::Outcome BatchBirthdays::lunarEdited(const Row &row, int year, int month, int day)
{
    Outcome out{true, row, QString()};
    // Negative values are clamped to 0, which means unset.
    out.row.lunarYear = qMax(year, 0);
    out.row.lunarMonth = qMax(month, 0);
    out.row.lunarDay = qMax(day, 0);
    // While any lunar part is unset the solar birthday is left alone.
    if (out.row.lunarYear == 0 || out.row.lunarMonth == 0 || out.row.lunarDay == 0)
        return out;
    // A lunar date that does not exist would leave the two birthdays disagreeing: it is refused.
    const CustomerEditRules::SolarOutcome solar =
        CustomerEditRules::solarOf(out.row.lunarYear, out.row.lunarMonth, out.row.lunarDay);
    if (!solar.solar.isValid())
        return refused(row, solar.warning);
    out.row.birthday = solar.solar;
    return out;
}

BatchBirthdays::Outcome BatchBirthdays::reminderEdited(const Row &row, const QString &kind)
{
    // An empty kind is accepted, as well as the three known ones.
    if (!kind.isEmpty() && !reminderKinds().contains(kind))
        return refused(row);
    Outcome out{true, row, QString()};
    out.row.reminder = kind;
    return out;
}

std::optional<int> BatchBirthdays::daysAheadOf(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Trimmed whole numbers from 0 to kMaxDaysAhead pass: " 7 " gives 7, while "-1" or "abc" gives
    // nothing.
    if (!ok || n < 0 || n > kMaxDaysAhead)
        return std::nullopt;
    return n;
}

BatchBirthdays::Outcome BatchBirthdays::daysAheadEdited(const Row &row, const QString &text)
{
    Outcome out{true, row, QString()};
    if (text.trimmed().isEmpty()) {
        out.row.daysAhead.clear();
        return out;
    }
    const std::optional<int> days = daysAheadOf(text);
    if (!days)
        return refused(row, QStringLiteral("请输入0-18之间的数字！"));
    // Stored in normalized form, so "07" becomes "7".
    out.row.daysAhead = QString::number(*days);
    return out;
}

BatchBirthdays::BatchBirthdays(const Scope &scope)
{
    const CustomerListQuery::Filter list = CustomerListQuery::filter(scope.nodeIds, scope.notContactedDays);
    QString sql = QStringLiteral("SELECT c.CustomId, c.CustomName, c.PersonId, c.CustomBirth, c.CnBirthYear, "
                                 "c.CnBirthMonth, c.CnBirthDay, c.userDefField4, c.userDefField5 FROM S_CustomInfo c "
                                 "WHERE (c.userDefField5 IS NULL OR c.userDefField5 = '' OR c.userDefField5 = ?)");
    if (!list.where.isEmpty())
        sql += QStringLiteral(" AND (%1)").arg(list.where);
    sql += QStringLiteral(" ORDER BY c.CustomId");
    // kNone fills the first placeholder, and the filter's values follow in the order of its WHERE
    // text.
    QSqlQuery q = Sql::exec(sql, QVariantList{kNone} + list.values);
    while (q.next()) {
        Row r;
        r.customId = q.value(0).toLongLong();
        r.name = q.value(1).toString();
        r.personId = q.value(2).toString();
        r.birthday = Dates::parseDate(q.value(3).toString());
        r.lunarYear = q.value(4).toInt();
        r.lunarMonth = q.value(5).toInt();
        r.lunarDay = q.value(6).toInt();
        r.daysAhead = q.value(7).toString();
        r.reminder = q.value(8).toString();
        m_stored << r;
    }
    q.finish();
    m_rows = m_stored;
    // Without save permission the rows stay exactly as stored.
    if (!canSave())
        return;
    // What opening fills in is stored at once, so that the lunar birthdays are there even when nothing is saved.
    Transaction tx;
    RowWriter writer;
    // Rows that opened() leaves unchanged are not written; the rest are committed together.
    for (Row &r : m_rows) {
        const Row filled = opened(r);
        if (filled == r)
            continue;
        writer.write(filled);
        r = filled;
    }
    tx.commit();
    // The stored copy is brought level, so these fills do not count as changes of the user.
    m_stored = m_rows;
}

void BatchBirthdays::loadPage(int page) const
{
    // Bounded: a long list scrolled from end to end does not pile up in memory.
    if (m_pages.size() >= 32)
        m_pages.clear();
    QList<QStringList> &rows = m_pages[page];
    const int first = page * kPageRows;
    const int last = qMin(first + kPageRows, rowCount());
    // Every row of the page gets a slot first; a customer missing from the result keeps an empty
    // list, whose values read as empty.
    rows = QList<QStringList>(last - first);
    QVariantList keys;
    QHash<qint64, int> at;
    for (int i = first; i < last; ++i) {
        keys << m_rows.at(i).customId;
        // IN returns rows in any order, so each customer id is mapped to its position within the
        // page.
        at.insert(m_rows.at(i).customId, i - first);
    }
    if (keys.isEmpty())
        return;
    QStringList columns;
    for (const char *c : kShownColumns)
        columns << QLatin1String(c);
    try {
        QSqlQuery q = Sql::exec(
            QStringLiteral("SELECT CustomId, %1 FROM S_CustomInfo WHERE CustomId IN (%2)")
                .arg(columns.join(QStringLiteral(", ")), QStringLiteral("?,").repeated(keys.size()).chopped(1)),
            keys);
        while (q.next()) {
            QStringList values;
            for (int c = 0; c < columns.size(); ++c)
                values << q.value(c + 1).toString();
            // Stored dates are shown in the short form.
            values.last() = Dates::display(Dates::parseDate(values.last()));
            rows[at.value(q.value(0).toLongLong())] = values;
        }
    } catch (const DbError &e) {
        // The grid paints what it has; the cells stay empty rather than the view failing.
        qWarning("batch birthdays: %s", qPrintable(e.message()));
    }
}

QVariant BatchBirthdays::value(int row, Column column) const
{
    // Hidden phone columns return nothing, just like positions outside the grid.
    if (row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount || isHidden(column))
        return {};
    const Row &r = m_rows.at(row);
    // A lunar part of 0 shows as an empty cell.
    const auto number = [](int n) { return n > 0 ? QVariant(n) : QVariant(); };
    switch (column) {
    case Reminder:
        return r.reminder;
    case DaysAhead:
        return r.daysAhead;
    case PersonId:
        return r.personId;
    case Birthday:
        return r.birthday.isValid() ? Dates::display(r.birthday) : QString();
    case LunarYear:
        return number(r.lunarYear);
    case LunarMonth:
        return number(r.lunarMonth);
    case LunarDay:
        return number(r.lunarDay);
    case Name:
        return r.name;
    default:
        break;
    }
    // A row's other columns sit in page row / kPageRows at offset row % kPageRows, loaded on first
    // use.
    const int page = row / kPageRows;
    if (!m_pages.contains(page))
        loadPage(page);
    const QStringList values = m_pages.value(page).value(row % kPageRows);
    return values.value(column - kFirstShown);
}

bool BatchBirthdays::isHidden(Column column) const
{
    return (column == Mobile || column == Telephone) && forbidden("L14");
}

bool BatchBirthdays::isEditable(Column column) const
{
    // The editable columns are those from Reminder to LunarDay in enum order, and only while
    // saving is allowed.
    return column >= Reminder && column <= LunarDay && canSave();
}

bool BatchBirthdays::canSave() const
{
    return !forbidden("L2");
}

BatchBirthdays::Outcome BatchBirthdays::setValue(int row, Column column, const QVariant &value)
{
    if (row < 0 || row >= rowCount() || !isEditable(column))
        return refused(row >= 0 && row < rowCount() ? m_rows.at(row) : Row());
    const Row &r = m_rows.at(row);
    // A QDate is turned into display text so that birthdayEdited parses it like typed text.
    const QString text = value.typeId() == QMetaType::QDate ? Dates::display(value.toDate()) : value.toString();
    Outcome out;
    switch (column) {
    case Reminder:
        out = reminderEdited(r, text);
        break;
    case DaysAhead:
        out = daysAheadEdited(r, text);
        break;
    case PersonId:
        out = personIdEdited(r, text);
        break;
    case Birthday:
        out = birthdayEdited(r, text);
        break;
    default: {
        bool ok = true;
        // Empty text clears that lunar part to 0; text that is not a number is refused with no
        // message.
        const int n = text.trimmed().isEmpty() ? 0 : text.trimmed().toInt(&ok);
        if (!ok)
            return refused(r);
        // Only the edited part is replaced; the other two keep the row's values.
        out = lunarEdited(r, column == LunarYear ? n : r.lunarYear, column == LunarMonth ? n : r.lunarMonth,
                          column == LunarDay ? n : r.lunarDay);
        break;
    }
    }
    // Only m_rows changes; nothing reaches the database before save.
    if (out.applied)
        m_rows[row] = out.row;
    return out;
}

int BatchBirthdays::setAllReminders(const QString &kind)
{
    if (!canSave() || !reminderKinds().contains(kind))
        return 0;
    int changed = 0;
    for (Row &r : m_rows)
        if (r.birthday.isValid() && r.reminder != kind) {
            r.reminder = kind;
            ++changed;
        }
    return changed;
}

QString BatchBirthdays::setAllDaysAhead(const QString &text, int *changed)
{
    if (changed)
        *changed = 0;
    // The text is validated before permission is checked, so bad input gets its message even for a
    // user who cannot save.
    const std::optional<int> days = daysAheadOf(text);
    if (!days)
        return QStringLiteral("请输入0-18之间的数字！");
    if (!canSave())
        return {};
    const QString stored = QString::number(*days);
    for (Row &r : m_rows)
        if (r.birthday.isValid() && r.daysAhead != stored) {
            r.daysAhead = stored;
            if (changed)
                ++*changed;
        }
    return {};
}

bool BatchBirthdays::hasChanges() const
{
    return m_rows != m_stored;
}

int BatchBirthdays::changedRowCount() const
{
    int n = 0;
    for (int i = 0; i < rowCount(); ++i)
        n += m_rows.at(i) != m_stored.at(i);
    return n;
}

bool BatchBirthdays::save(const Progress &progress)
{
    if (!canSave())
        return false;
    QList<int> changed;
    int reminders = 0;
    // total counts the changed rows plus their reminders: 3 changed rows, 2 of them with a solar
    // or lunar reminder, give 5.
    for (int i = 0; i < rowCount(); ++i)
        if (m_rows.at(i) != m_stored.at(i)) {
            changed << i;
            reminders += remindsOnBirthday(m_rows.at(i).reminder);
        }
    const int total = int(changed.size()) + reminders;
    int done = 0;
    const auto report = [&] {
        if (progress)
            progress(done, total);
    };
    report();
    const QDate today = Clock::current().today();
    {
        Transaction tx;
        // The rows first, then their reminders: a reminder is written only for a customer that is still there.
        QList<int> written;
        RowWriter writer;
        for (int i : std::as_const(changed)) {
            // Only rows whose customer is still there go on to the reminder pass.
            if (writer.write(m_rows.at(i)))
                written << i;
            // Progress is reported every 1000 rows so that a long save is not slowed by reporting.
            if (++done % 1000 == 0)
                report();
        }
        // done counts every changed row, written or not, so it matches the first part of total.
        done = int(changed.size());
        report();
        QList<ReminderEvent> slice;
        const auto flush = [&] {
            // Each slice goes to the reminder sink in one call, and progress advances by its size.
            ReminderSink::current().DoMyEvents(slice);
            done += int(slice.size());
            slice.clear();
            report();
        };
        for (int i : std::as_const(written)) {
            const Row &r = m_rows.at(i);
            if (!remindsOnBirthday(r.reminder))
                continue;
            const QVariantMap columns{{QStringLiteral("CustomName"), r.name},
                                      {QStringLiteral("CustomBirth"), Dates::toStorage(r.birthday)},
                                      {QStringLiteral("userDefField4"), r.daysAhead},
                                      {QStringLiteral("userDefField5"), r.reminder}};
            // The reminder is built from the row's edited values, given under the column names,
            // and today's date.
            slice << CustomerReminders::birthday(r.customId, columns, today);
            if (slice.size() >= kReminderSlice)
                flush();
        }
        if (!slice.isEmpty())
            flush();
        // Rows and reminders are committed together; a DbError thrown before this leaves the
        // function before m_stored is updated, so the edits stay pending.
        tx.commit();
    }
    m_stored = m_rows;
    // Reminders of rows that were not written were counted in total but never sent, so done is
    // raised to total for the final report.
    done = total;
    report();
    return true;
}
