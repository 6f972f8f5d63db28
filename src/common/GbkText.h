#pragma once

#include <QByteArray>
#include <QString>

// The one place where text meets the GBK family of code pages (ini and list files, GB2312 xml files,
// mail headers). Everything inside the program is QString.
namespace GbkText {

enum class Charset { Ascii, Gb2312, Gbk, Utf8 };

QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);
QByteArray encode(const QString &text, Charset charset);
QString decode(const QByteArray &bytes, Charset charset);

// Files written by older copies are GBK, newer tools write UTF-8: valid UTF-8 (or a UTF-8 BOM) wins.
QString decodeAuto(const QByteArray &bytes);

bool canEncode(const QString &text, Charset charset);
// The narrowest charset that holds the text: Ascii, then GB2312, then GBK, else UTF-8.
Charset narrowestCharset(const QString &text);
const char *charsetName(Charset charset);

} // namespace GbkText
