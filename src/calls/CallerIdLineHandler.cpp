/*
 * Turns each line from the caller-ID device into signals: memo for link and ring notices,
 * onHook/offHook, and numberDetected for numbers taken from NUM=, ATD, ATF or NMBR lines. Both
 * callbacks return false until they are set. In test mode, found numbers go to testLine instead
 * and no digit is dropped.
 */
#include "CallerIdLineHandler.h"

#include "CallerNumber.h"

#include <QRegularExpression>

CallerIdLineHandler::CallerIdLineHandler(QObject *parent)
    : QObject(parent)
    , m_testMode([] { return false; })
    , m_dropFirstDigit([] { return false; })
{
}

void CallerIdLineHandler::onLine(int, const QString &rawLine)
{
    // Upper-casing lets replies in lower case match the same patterns.
    const QString line = rawLine.trimmed().toUpper();
    if (line.contains(QLatin1String("ATLINKOK"))) {
        emit memo(QStringLiteral("专用猫连接OK."));
        return;
    }
    if (line == QLatin1String("ONHOOK")) {
        emit onHook();
        return;
    }
    if (line == QLatin1String("OFFHOOK")) {
        emit offHook();
        return;
    }
    // This runs after the exact ONHOOK/OFFHOOK tests. Any line containing RING counts as ringing.
    if (line.contains(QLatin1String("RING"))) {
        emit memo(QStringLiteral("振铃。。。。。。"));
        if (m_testMode())
            emit testLine(QStringLiteral("振铃中......"));
        return;
    }
    static const QRegularExpression num(QStringLiteral("^NUM=(\\d+)$"));
    // The dot after ATD or ATF accepts any one separator character.
    static const QRegularExpression atd(QStringLiteral("^ATD.(\\d+)$"));
    static const QRegularExpression atf(QStringLiteral("^ATF.(\\d+)$"));
    static const QRegularExpression nmbr(QStringLiteral("^NMBR\\D*(\\d+)"));
    QRegularExpressionMatch m;
    if ((m = num.match(line)).hasMatch()) {
        // Only NUM= numbers may lose a leading line digit.
        report(m.captured(1), CallerNumber::landlineCall(), true);
    } else if ((m = atd.match(line)).hasMatch()) {
        report(m.captured(1), QString(), false);
    } else if ((m = atf.match(line)).hasMatch()) {
        // The box reports eight digits of its own before the number.
        QString number = m.captured(1);
        // For example, a capture of "1234567855501234" becomes "55501234". Captures of 8 digits or
        // fewer are kept whole.
        if (number.size() > 8)
            number.remove(0, 8);
        report(number, QString(), false);
    } else if ((m = nmbr.match(line)).hasMatch()) {
        report(m.captured(1), CallerNumber::landlineCall(), false);
    }
}

void CallerIdLineHandler::report(QString number, const QString &callKind, bool dropFirst)
{
    if (m_testMode()) {
        emit testLine(QStringLiteral("侦测到号码:") + number);
        return;
    }
    // Test mode has already returned above, so a test shows the number as received.
    if (dropFirst && m_dropFirstDigit() && !number.isEmpty())
        number.remove(0, 1);
    // A number left empty is not reported; for example, "NUM=5" with digit dropping on gives "".
    if (!number.isEmpty())
        emit numberDetected(number, callKind);
}
