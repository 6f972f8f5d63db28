#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// One complete server reply: a three-digit code and every line's text (multi-line replies keep all lines).
struct SmtpReply {
    int code = 0;
    QList<QByteArray> lines; // each line without its code, separator and line end

    bool isValid() const { return code >= 100 && code <= 599; }
    bool isPositive() const { return code >= 200 && code < 300; }
    // "250 first line" followed by further lines joined with CR LF, for memo lines and message boxes.
    QString text() const;
    // True when one of the lines (an EHLO keyword line) starts with the word, any case.
    bool hasKeyword(const QByteArray &word) const;
    // The words after a keyword ("AUTH LOGIN PLAIN" -> {LOGIN, PLAIN}), upper case.
    QList<QByteArray> keywordParameters(const QByteArray &word) const;
};
