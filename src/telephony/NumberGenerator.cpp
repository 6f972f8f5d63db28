/*
 * Builds the number generator's lists. fieldProblem checks the settings, and generate walks the
 * suffix range, keeping the suffixes that passes accepts: the 4 filters first, then any ticked
 * pattern through matches. queue turns the valid lines of the window's list into SMS rows once
 * problem has found nothing to object to.
 */
#include "telephony/NumberGenerator.h"

#include "common/PhoneNumber.h"
#include "telephony/SmsLength.h"

namespace NumberGenerator {
namespace {

// Only ASCII digits count. An empty string counts as all digits, so the length check in isDigits
// is what rejects it.
bool allDigits(QStringView s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

bool isDigits(QStringView s, qsizetype length)
{
    return s.size() == length && allDigits(s);
}

// Each of the three digits from at is step more than the one before.
bool run(const int d[4], int at, int step)
{
    return d[at + 1] == d[at] + step && d[at + 2] == d[at + 1] + step;
}

} // namespace

QString patternName(Pattern pattern)
{
    // Indexed by the enum's value, so this order must follow the enum's.
    static const char *const names[kPatternCount] = {"AAAA", "ABCD", "DCBA", "ABAB", "AABB", "ABBA",
                                                     "AAA*", "*AAA", "ABC*", "*ABC", "CBA*", "*CBA"};
    return QLatin1String(names[int(pattern)]);
}

bool matches(Pattern pattern, QStringView suffix)
{
    if (!isDigits(suffix, 4))
        return false;
    int d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = suffix[i].unicode() - '0';
    switch (pattern) {
    case Pattern::AAAA:
        return d[0] == d[1] && d[1] == d[2] && d[2] == d[3];
    case Pattern::ABCD:
        // Digits do not wrap: 1234 matches, but 8901 does not, since 0 is not 9 + 1.
        return run(d, 0, 1) && d[3] == d[2] + 1;
    case Pattern::DCBA:
        return run(d, 0, -1) && d[3] == d[2] - 1;
    case Pattern::ABAB:
        return d[0] == d[2] && d[1] == d[3];
    case Pattern::AABB:
        return d[0] == d[1] && d[2] == d[3];
    case Pattern::ABBA:
        return d[0] == d[3] && d[1] == d[2];
    case Pattern::AAAx:
        return run(d, 0, 0);
    case Pattern::xAAA:
        return run(d, 1, 0);
    case Pattern::ABCx:
        return run(d, 0, 1);
    case Pattern::xABC:
        return run(d, 1, 1);
    case Pattern::CBAx:
        return run(d, 0, -1);
    case Pattern::xCBA:
        return run(d, 1, -1);
    }
    return false;
}

QString fieldProblem(const Settings &s)
{
    if (!isDigits(s.first, 3))
        return QStringLiteral("手机号码第一段必须为3位数字。");
    if (!isDigits(s.second, 4))
        return QStringLiteral("手机号码第二段必须为4位数字。");
    if (!isDigits(s.from, 4))
        return QStringLiteral("手机号码第三段起始必须为4位数字。");
    if (!isDigits(s.to, 4))
        return QStringLiteral("手机号码第三段终止必须为4位数字。");
    return {};
}

bool passes(const Settings &s, QStringView suffix)
{
    // The filters reject before any pattern is tried: with noFour set, 1234 fails even though it
    // matches ABCD.
    if (s.noFour && suffix.contains(QLatin1Char('4')))
        return false;
    if (s.noFourAtEnd && suffix.endsWith(QLatin1Char('4')))
        return false;
    if (s.patterns.isEmpty())
        return true;
    for (Pattern p : s.patterns)
        if (matches(p, suffix))
            return true;
    return false;
}

QStringList generate(const Settings &s)
{
    QStringList out;
    if (!fieldProblem(s).isEmpty())
        return out;
    const QString prefix = s.first + s.second;
    const int from = s.from.toInt(), to = s.to.toInt();
    for (int n = from; n <= to; ++n) {
        // Zero-padded to four digits, so 7 becomes "0007". A range of 0000 to 0010 with
        // noFourAtEnd set gives ten numbers, with 0004 left out.
        const QString suffix = QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (passes(s, suffix))
            out << prefix + suffix;
    }
    return out;
}

QString carrierOf(const QString &first, const QString &second)
{
    if (!isDigits(first, 3))
        return CarrierTable::unknown();
    // With a valid second segment, the carrier lookup gets seven digits, such as 1390532;
    // otherwise it gets just the three.
    return PhoneNumber::carrier(isDigits(second, 4) ? first + second : first);
}

QStringList numbersOf(const QStringList &lines)
{
    QStringList out;
    for (const QString &line : lines) {
        const QString n = line.trimmed();
        // Exactly eleven ASCII digits: a number with a leading plus or a country code is skipped.
        if (isDigits(n, 11))
            out << n;
    }
    return out;
}

QString problem(const QStringList &lines, const QString &text)
{
    const QStringList numbers = numbersOf(lines);
    if (numbers.isEmpty())
        return QStringLiteral("不能发送消息。\n\r\n\r请先生成号码。");
    if (numbers.size() > kMaxNumbers)
        return QStringLiteral("自动生成的号码请勿超过1000条。");
    if (text.isEmpty())
        return QStringLiteral("不能发送消息。\n\r\n\r必须填写短信内容。");
    // The length is checked, against a single part, only once the numbers and the text are
    // present.
    return SmsLength::singlePartProblem(text);
}

SmsQueue::EnqueueResult queue(const QStringList &lines, const QString &text)
{
    // Runs every check again, so a caller that skipped problem() still queues nothing on bad
    // input.
    if (!problem(lines, text).isEmpty())
        return {};
    QList<SmsQueue::NewSms> rows;
    for (const QString &n : numbersOf(lines)) {
        SmsQueue::NewSms m;
        m.smsInfo = text;
        m.mobileNo = n;
        m.mobileType = PhoneNumber::carrier(n);
        rows << m;
    }
    return SmsQueue::enqueue(rows);
}

QString doneMessage(int queued)
{
    return QStringLiteral("短信添加到待发送列表完成，共%1条记录。").arg(queued);
}

} // namespace NumberGenerator
