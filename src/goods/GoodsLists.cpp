/*
 * Paths and editing rules for the goods editor's unit and position list files in the program home.
 * memoText() turns a list into memo text, one entry per line, and save() turns an edited memo back
 * into trimmed, non-empty entries.
 */
#include "GoodsLists.h"

#include "common/AppHome.h"
#include "common/ListFile.h"

namespace GoodsLists {

QString unitFile()
{
    return AppHome::filePath(QStringLiteral("GoodsUnit.ini"));
}

QString positionFile()
{
    return AppHome::filePath(QStringLiteral("GoodsWhere.ini"));
}

QString memoText(const QString &path)
{
    return ListFile::read(path).join(QLatin1Char('\n'));
}

Result save(const QString &path, const QString &original, const QString &edited, int maxLength)
{
    // The raw memo texts are compared, so a whitespace-only edit still counts as a change.
    if (edited == original)
        return {Result::Unchanged, QStringLiteral("没有改动")};
    QStringList entries;
    for (const QString &line : edited.split(QLatin1Char('\n'))) {
        const QString entry = line.trimmed();
        // The first over-long line refuses the whole save and nothing is written; for example,
        // with the default 20, a 21-character entry is refused.
        if (entry.size() > maxLength)
            return {Result::TooLong, entry + QStringLiteral("超过了%1个字符，请检查。").arg(maxLength)};
        if (!entry.isEmpty())
            entries << entry;
    }
    if (!ListFile::write(path, entries))
        return {Result::Failed, QStringLiteral("无法保存数据。\n\r\n\r保存出错。")};
    return {Result::Saved, QStringLiteral("保存完成！")};
}

} // namespace GoodsLists
