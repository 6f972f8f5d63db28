/*
 * Checks resident identity numbers by length and digits, reads the birthday from them and computes
 * the check character of the 18-character form; message turns a status into the user's text.
 */
#include "common/IdentityNumber.h"

namespace IdentityNumber {
namespace {

bool allDigits(QStringView text)
{
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace

QChar checkCharacter(const QString &first17)
{
    if (first17.size() != 17 || !allDigits(first17))
        return {};
    // The weighted sum mod 11 indexes checks: a sum of 23 gives 1, so the check character is '0'.
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    static const char checks[] = "10X98765432";
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (first17.at(i).unicode() - '0') * weights[i];
    return QLatin1Char(checks[sum % 11]);
}

Result parse(const QString &number)
{
    const QString n = number.trimmed();
    Result r;
    if (n.size() != 15 && n.size() != 18)
        return r;
    // Once the length is right, every remaining failure is BadNumber.
    r.status = Status::BadNumber;
    QString date;
    if (n.size() == 15) {
        if (!allDigits(n))
            return r;
        date = QStringLiteral("19") + n.mid(6, 6);
    } else {
        const QChar last = n.at(17);
        if (!allDigits(QStringView(n).left(17)) ||
            !(allDigits(QStringView(n).right(1)) || last == QLatin1Char('X') || last == QLatin1Char('x')))
            return r;
        date = n.mid(6, 8);
        // Upper-casing accepts a lower-case x; this is set before the date check, so a bad date
        // can still carry a valid checksum.
        r.checksumValid = checkCharacter(n.left(17)) == last.toUpper();
    }
    // fromString rejects impossible dates such as month 13, which leaves status at BadNumber.
    r.birthday = QDate::fromString(date, QStringLiteral("yyyyMMdd"));
    if (!r.birthday.isValid())
        return r;
    r.status = Status::Ok;
    return r;
}

QString message(Status status)
{
    switch (status) {
    case Status::Ok:
        return {};
    case Status::WrongLength:
        return QStringLiteral("身份证号码必须是15位或者18位数字，请检查！");
    case Status::BadNumber:
        return QStringLiteral("身份证号码输入有误！");
    }
    return {};
}

} // namespace IdentityNumber
