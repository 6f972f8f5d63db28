/*
 * Formats a reply for display and looks up EHLO keyword lines.
 */
#include "mail/SmtpReply.h"

QString SmtpReply::text() const
{
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i)
            out += QStringLiteral("\r\n");
        out += QString::number(code) + QLatin1Char(' ') + QString::fromUtf8(lines.at(i));
    }
    // A reply with no lines, such as a default one with code 0, prints as its code alone.
    return lines.isEmpty() ? QString::number(code) : out;
}

bool SmtpReply::hasKeyword(const QByteArray &word) const
{
    for (const QByteArray &line : lines) {
        // Only the first word is compared, so "AUTH LOGIN PLAIN" matches "auth", but "8BITMIME"
        // does not match "8BIT".
        const QByteArray first = line.trimmed().split(' ').value(0).toUpper();
        if (first == word.toUpper())
            return true;
    }
    return false;
}

QList<QByteArray> SmtpReply::keywordParameters(const QByteArray &word) const
{
    for (const QByteArray &line : lines) {
        QList<QByteArray> words = line.simplified().toUpper().split(' ');
        if (!words.isEmpty() && words.first() == word.toUpper()) {
            words.removeFirst();
            return words;
        }
    }
    return {};
}
