/*
 * Holds the customer editor's checks and look-ups as functions over texts and drafts that return
 * questions, offers or outcomes for the caller to show, rather than showing anything themselves.
 * The identity number can set the birthday, a known city or area code offers values for the
 * related boxes, a chat account becomes a link, and the card kind decides which balance boxes take
 * input. firstBadValue walks the same CustomerFields table as CustomerDraft::saveRequest and is
 * the check that must pass before that request is built.
 */
#include "CustomerEditRules.h"

#include "common/CityTable.h"
#include "common/Dates.h"
#include "common/IdentityNumber.h"
#include "common/LunarCalendar.h"
#include "common/Money.h"
#include "customers/CustomerFields.h"
#include "customers/CustomerRules.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace CustomerEditRules {

QString mobileQuestion(const QString &mobile)
{
    // No question for an empty number or one of eleven digits.
    if (mobile.isEmpty() || CustomerRules::isElevenDigits(mobile))
        return {};
    return QStringLiteral("手机号码通常为11位数字，是否需要再检查一下？");
}

bool checksMobileDuplicates(bool adding, const QString &mobile)
{
    // Duplicates are searched only when adding and the number is longer than 5 characters: "12345"
    // is skipped, "123456" is checked.
    return adding && mobile.size() > 5;
}

bool checksNameDuplicates(bool adding, const QString &name, const QString &loadedName)
{
    // A name is checked only when adding, when it is longer than 2 characters and differs from the
    // loaded name.
    return adding && name.size() > 2 && name != loadedName;
}

bool checksTelephoneDuplicates(bool adding, const QString &telephone)
{
    return adding && telephone.size() > 5;
}

IdentityOutcome identityLeft(const QString &number, const QString &typedBirthday)
{
    using Action = IdentityOutcome::Action;
    IdentityOutcome out;
    const IdentityNumber::Result r = IdentityNumber::parse(number);
    // A wrong length only asks, and leaves remember false.
    if (r.status == IdentityNumber::Status::WrongLength) {
        out.action = Action::AskToCheck;
        out.message = QStringLiteral("身份证号码必须是15位或者18位数字，是否需要再检查一下？");
        return out;
    }
    // Every outcome from here on sets remember, the invalid one included.
    out.remember = true;
    if (r.status != IdentityNumber::Status::Ok) {
        out.action = Action::Invalid;
        out.message = QStringLiteral("身份证号码输入有误！");
        return out;
    }
    const QString typed = typedBirthday.trimmed();
    // An empty or unreadable typed birthday parses to an invalid date, which never equals a valid
    // birthday, so the number's birthday is set.
    if (Dates::parseDate(typed) == r.birthday)
        return out;
    out.action = Action::SetBirthday;
    out.birthday = r.birthday;
    // The birthday is set silently when none was typed; a message only comes when a typed one is
    // overridden.
    if (!typed.isEmpty())
        out.message = QStringLiteral("根据身份证号码自动计算的生日是：") + Dates::display(r.birthday) +
                      QStringLiteral("\n\r您已经录入的生日是：") + typed +
                      QStringLiteral("\n\r系统将以身份证生日为准。");
    return out;
}

Lunar lunarOf(const QString &solarText)
{
    const QDate birth = Dates::parseDate(solarText);
    // An unreadable solar date yields a default LunarDate, which the validity check turns into an
    // empty result.
    const LunarDate l = birth.isValid() ? LunarCalendar::fromSolar(birth) : LunarDate();
    if (!l.isValid())
        return {};
    return {l.year, l.month, l.day};
}

SolarOutcome solarOf(int year, int month, int day)
{
    SolarOutcome out;
    // A date that does not exist in the lunar calendar gives an invalid solar date and a warning
    // carrying the three numbers as typed.
    out.solar = LunarCalendar::toSolar(year, month, day);
    if (!out.solar.isValid())
        out.warning =
            QStringLiteral("该日期不是个合法的农历日期：") + QStringLiteral("%1-%2-%3").arg(year).arg(month).arg(day);
    return out;
}

namespace {

void offer(QList<Offer> &out, const CustomerDraft &draft, const char *column, const QString &value,
           const QString &question)
{
    // An empty box is filled without asking, a different value asks, and an equal one needs no
    // offer.
    const QString typed = draft.text(QLatin1String(column));
    if (typed.trimmed().isEmpty())
        out.append({QLatin1String(column), value, QString()});
    else if (typed != value)
        out.append(
            {QLatin1String(column), value,
             question + value + QStringLiteral("\n\r您填写的是：") + typed + QStringLiteral("\n\r使用系统读取的吗？")});
}

} // namespace

std::optional<QList<Offer>> cityOffers(const CustomerDraft &draft)
{
    QList<Offer> out;
    const auto found = CityTable::shipped().byName(draft.city);
    // An unknown city gives nullopt, unlike an empty list, which means every box already agrees.
    if (!found)
        return std::nullopt;
    // Every 市 is removed from the city name used in the questions.
    const QString shown = QString(draft.city).remove(QStringLiteral("市"));
    offer(out, draft, "userDefField3", found->areaCode, shown + QStringLiteral("的区号从系统中读取的是："));
    offer(out, draft, "CustomProvince", found->province, shown + QStringLiteral("所属的省份从系统中读取的是："));
    offer(out, draft, "postCode", found->postcode, shown + QStringLiteral("的邮政编码从系统中读取的是："));
    return out;
}

std::optional<QList<Offer>> areaCodeOffers(const CustomerDraft &draft)
{
    QList<Offer> out;
    // The area code is trimmed both for the look-up and for the questions.
    const QString code = draft.areaCode.trimmed();
    const auto found = CityTable::shipped().byAreaCode(code);
    if (!found)
        return std::nullopt;
    offer(out, draft, "CustomCity", found->name, code + QStringLiteral("所属的城市从系统中读取的是："));
    offer(out, draft, "CustomProvince", found->province, code + QStringLiteral("所属的省份从系统中读取的是："));
    offer(out, draft, "postCode", found->postcode, code + QStringLiteral("所属的城市邮政编码从系统中读取的是："));
    return out;
}

QUrl chatAddress(const QString &column, const QString &value)
{
    const QString account = value.trimmed();
    // The first account must be 5 to 12 digits not starting with 0; the second must hold one '@'
    // with no spaces and text on both sides.
    static const QRegularExpression qq(QStringLiteral("^[1-9][0-9]{4,11}$"));
    static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    QUrl url;
    if (column == QLatin1String("userDefField1") && qq.match(account).hasMatch()) {
        url = QUrl(QStringLiteral("tencent://message/"));
        url.setQuery(QStringLiteral("uin=") + account);
    } else if (column == QLatin1String("userDefField2") && mail.match(account).hasMatch()) {
        url = QUrl(QStringLiteral("msnim:chat"));
        QUrlQuery q;
        // The account is percent-encoded before it goes into the query.
        q.addQueryItem(QStringLiteral("contact"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
        url.setQuery(q);
    } else if (column == QLatin1String("StrDef3") && !account.isEmpty()) {
        url = QUrl(QStringLiteral("aliim:sendmsg"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("touid"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
        url.setQuery(q);
    }
    // An empty URL when the column is none of the three or the account fails its pattern.
    return url;
}

QString expiryPrompt(const QString &endDate)
{
    const QDate end = Dates::parseDate(endDate);
    // An unreadable end date gives no prompt.
    return end.isValid() ? QStringLiteral("系统将于") + Dates::display(end) + QStringLiteral("到期提醒") : QString();
}

const QStringList &balanceColumns()
{
    static const QStringList columns{QStringLiteral("RemainMoney"), QStringLiteral("RemainCount"),
                                     QStringLiteral("NowPoint"),    QStringLiteral("totalPoint"),
                                     QStringLiteral("realDef1"),    QStringLiteral("intDef")};
    return columns;
}

CardBoxes cardBoxes(const QString &cardKind)
{
    CardBoxes out;
    const int kind = CustomerRules::cardKindCode(cardKind);
    // Kinds 1 to 3 allow a top-up; kinds other than 2 and 4 enable no balance box.
    out.topUp = kind == 1 || kind == 2 || kind == 3;
    // A card read by the reader keeps its balance on the card; only the per-use charge is typed. Without a
    // card the balance itself is typed.
    if (kind == 2)
        out.enabled = {QStringLiteral("realDef1"), QStringLiteral("intDef")};
    else if (kind == 4)
        out.enabled = {QStringLiteral("RemainMoney"), QStringLiteral("RemainCount")};
    return out;
}

std::optional<Problem> firstBadValue(const CustomerDraft &draft)
{
    using CustomerFields::Kind;
    for (const CustomerFields::Field &f : CustomerFields::all()) {
        const QString t = (draft.*f.member).trimmed();
        // Blank fields are not checked; the first bad field in table order is returned.
        if (t.isEmpty())
            continue;
        bool bad = false;
        if (f.kind == Kind::Date) {
            bad = !Dates::parseDate(t).isValid();
        } else if (f.kind == Kind::Money) {
            bad = !Money::parse(t).has_value();
        } else if (f.kind == Kind::Number) {
            bool ok = false;
            // Number fields must be whole numbers, so "3.5" fails.
            t.toLongLong(&ok);
            bad = !ok;
        }
        if (bad)
            return Problem{f.column, f.label + QStringLiteral("：") +
                                         (f.kind == Kind::Date ? QStringLiteral("日期格式不正确。")
                                                               : QStringLiteral("请填写数值。"))};
    }
    return std::nullopt;
}

QString emailQuestion(const QString &email)
{
    const QString e = email.trimmed();
    // An empty address raises no question.
    if (e.isEmpty() || CustomerRules::isValidEmail(e))
        return {};
    return QStringLiteral("您输入的Email地址可能有误，现在核对吗？");
}

} // namespace CustomerEditRules
