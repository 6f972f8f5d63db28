#pragma once

#include "telephony/SmsQueue.h"

#include <QString>
#include <QStringList>

// The number generator: numbers made of a 3-digit first segment, a 4-digit second segment and every
// last-four suffix of a range that passes the ticked patterns and the "4" filters, queued with one text.
namespace NumberGenerator {

// The suffix patterns over its digits d1 d2 d3 d4, in the window's order.
enum class Pattern {
    AAAA, // all equal
    ABCD, // each digit one more than the one before
    DCBA, // each one less
    ABAB, // d1 = d3 and d2 = d4
    AABB, // d1 = d2 and d3 = d4
    ABBA, // d1 = d4 and d2 = d3
    AAAx, // d1 = d2 = d3
    xAAA, // d2 = d3 = d4
    ABCx, // d1, d2, d3 rising by one
    xABC, // d2, d3, d4 rising by one
    CBAx, // d1, d2, d3 falling by one
    xCBA, // d2, d3, d4 falling by one
};
constexpr int kPatternCount = 12;
QString patternName(Pattern pattern); // "AAAA", "AAA*", ...

// suffix: four ASCII digits.
bool matches(Pattern pattern, QStringView suffix);

struct Settings {
    QString first = QStringLiteral("139");
    QString second = QStringLiteral("0532");
    QString from = QStringLiteral("0000");
    QString to = QStringLiteral("9999");
    QList<Pattern> patterns;  // none: every suffix passes; several: a suffix passes when it matches any
    bool noFour = false;      // 去掉末尾四位有4的号码
    bool noFourAtEnd = false; // 去掉尾数为4的号码
};

// The first wrong field's message; empty when every field is right.
QString fieldProblem(const Settings &settings);
// Whether a suffix passes the filters and patterns.
bool passes(const Settings &settings, QStringView suffix);
// The numbers, first + second + suffix, from the start of the range to its end (none when the start is past
// the end, or when a field is wrong).
QStringList generate(const Settings &settings);

// The carrier shown for the two segments (the carrier table knows 4-digit prefixes too).
QString carrierOf(const QString &first, const QString &second);

constexpr int kMaxNumbers = 1000;
// The lines of the list that are numbers to send: 11 digits once trimmed.
QStringList numbersOf(const QStringList &lines);
// The checks before queuing, in the window's order; empty when the numbers may be queued.
QString problem(const QStringList &lines, const QString &text);
// Queues one row per number in one transaction (nothing when problem() has something to say).
// Throws DbError.
SmsQueue::EnqueueResult queue(const QStringList &lines, const QString &text);
// "短信添加到待发送列表完成，共<n>条记录。"
QString doneMessage(int queued);

} // namespace NumberGenerator
