/*
 * Keeps a pick list as one entry per text line: read decodes the whole file and keeps its trimmed
 * non-empty lines, write joins the entries with CRLF and saves them as GBK, and append reads the
 * file, checks for the entry and rewrites the whole file.
 */
#include "common/ListFile.h"

#include "common/GbkText.h"

#include <QFile>
#include <QSaveFile>

namespace ListFile {

QStringList read(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList entries;
    const QStringList lines = GbkText::decodeAuto(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // Trimming also drops the \r left by the CRLF endings that write puts on each line.
        const QString entry = line.trimmed();
        if (!entry.isEmpty())
            entries << entry;
    }
    return entries;
}

bool write(const QString &path, const QStringList &entries)
{
    QString text;
    for (const QString &e : entries) {
        QString clean = e;
        // A line break inside an entry would turn it into two entries on the next read.
        clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += clean + QStringLiteral("\r\n");
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(GbkText::toGbk(text));
    return f.commit();
}

bool append(const QString &path, const QString &entry)
{
    const QString clean = entry.trimmed();
    QStringList entries = read(path);
    if (clean.isEmpty() || entries.contains(clean))
        return true;
    entries << clean;
    return write(path, entries);
}

} // namespace ListFile
