#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// Text forms of mail headers and parts. Chinese text goes as GB2312 when it fits, else GBK, else UTF-8, and
// is always labelled with the charset its bytes really are.
namespace MimeText {

struct Encoded {
    QByteArray bytes;
    QByteArray charset; // "gb2312", "gbk" or "utf-8"
};

Encoded encode(const QString &text);

// True when the GBK bytes hold a byte that begins a double-byte character.
bool HasDoubleByteChar(const QByteArray &gbkBytes);
// True when the text needs more than ASCII.
bool HasDoubleByteChar(const QString &text);

// Header values never carry control characters: each becomes a blank, so no value can start a new header.
QString headerSafe(const QString &text);
// An address as written between angle brackets in a header: trimmed, without the characters MailAddress
// forbids. The envelope never gets a repaired address: the sender refuses an unsafe one.
QString addressSafe(const QString &address);
// A quoted string with quotes and backslashes escaped.
QByteArray quoted(const QByteArray &text);

// "=?charset?B?...?="
QByteArray encodedWord(const QByteArray &charset, const QByteArray &bytes);
// Pieces of the subject bytes for one encoded word each, keeping every character whole; none is empty.
QList<QByteArray> subjectChunks(const QByteArray &bytes, const QByteArray &charset);
// One or more encoded words separated by blanks (display names), each at most 75 characters.
QByteArray encodedPhrase(const QString &text);

// CR LF line ends throughout, and a final CR LF.
QString normaliseLineEnds(const QString &text);
// Base64 at 57 input bytes a line, each line ended by CR LF.
void appendBase64Lines(QByteArray &out, const QByteArray &data);
qsizetype base64LinesSize(qsizetype dataSize);

// "Thu, 5 Mar 2009 14:03:05 +0800"
QByteArray dateText(const QDateTime &localTime);

} // namespace MimeText

using MimeText::HasDoubleByteChar;
