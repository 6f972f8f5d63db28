/*
 * Reads and writes small settings files of the form root, then MyNode, then one element per key.
 * read decodes the bytes by the encoding the declaration names, checks the two expected levels and
 * returns the children in file order; value looks one key up. write builds the same shape, labels
 * it GB2312 or GBK by what the text needs, and saves it through QSaveFile.
 */
#include "common/XmlSettings.h"

#include "common/GbkText.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace XmlSettings {
namespace {

QString decodeDocument(const QByteArray &bytes)
{
    // Only the first 200 bytes, read as Latin-1, are searched, which finds an ASCII declaration
    // whatever the rest is encoded in.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(bytes.left(200));
    const auto m = decl.match(head);
    const QString enc = m.hasMatch() ? m.captured(1).toLower() : QString();
    // Any label beginning with "gb", such as gb2312, gbk or gb18030, is decoded as GBK.
    if (enc.startsWith(QLatin1String("gb")))
        return GbkText::fromGbk(bytes); // GBK is a superset of GB2312
    // An absent label or utf-8 is left to decodeAuto; any other label is read as Latin-1.
    if (enc.isEmpty() || enc == QLatin1String("utf-8"))
        return GbkText::decodeAuto(bytes);
    return QString::fromLatin1(bytes);
}

} // namespace

std::optional<Values> read(const QString &path, const QString &rootName)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QXmlStreamReader xml(decodeDocument(f.readAll()));
    if (!xml.readNextStartElement() || xml.name() != rootName)
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("MyNode"))
        return std::nullopt;
    Values values;
    while (xml.readNextStartElement()) {
        const QString key = xml.name().toString();
        // With IncludeChildElements a nested element contributes its text too; the loop ends at
        // the end of MyNode.
        values.append({key, xml.readElementText(QXmlStreamReader::IncludeChildElements)});
    }
    // A truncated file keeps the values read up to the cut instead of failing.
    if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return std::nullopt;
    return values;
}

QString value(const Values &values, const QString &key, const QString &defaultValue)
{
    // With duplicate keys the first in file order wins.
    for (const auto &v : values)
        if (v.first == key)
            return v.second;
    return defaultValue;
}

bool write(const QString &path, const QString &rootName, const Values &values)
{
    QString body;
    QXmlStreamWriter xml(&body);
    xml.setAutoFormatting(true);
    xml.writeStartElement(rootName);
    xml.writeStartElement(QStringLiteral("MyNode"));
    for (const auto &v : values)
        xml.writeTextElement(v.first, v.second);
    xml.writeEndElement();
    xml.writeEndElement();

    // Label the bytes with what they really are: GB2312 when it holds every character, else GBK.
    const bool fitsGb2312 = GbkText::canEncode(body + rootName, GbkText::Charset::Gb2312);
    const QString label = fitsGb2312 ? QStringLiteral("GB2312") : QStringLiteral("GBK");
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(label) + body;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(GbkText::toGbk(doc));
    // The target file is replaced only if commit succeeds; otherwise the old file stays as it was.
    return f.commit();
}

} // namespace XmlSettings
