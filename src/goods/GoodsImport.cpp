/*
 * Imports goods rows from one workbook sheet into S_GoodsLib. load() resets the importer, reads
 * the sheet, trims the first row into titles and matches fields to columns by title; setMatch()
 * lets the window replace that match, and checkMatch() refuses it while a required field is
 * unmatched. run() needs a successful load(): it checks every data row before writing anything,
 * and any error writes the report to ErrorInfo.txt and stops the import. Only when every row is
 * good does it insert them all in one transaction, each with the category, pinyin initials and
 * IntDef2 0.
 */
#include "GoodsImport.h"

#include "GoodsCatalogue.h"

#include "common/AppHome.h"
#include "common/Pinyin.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

#include <QDateTime>
#include <QFile>
#include <QSqlError>

namespace {

using Kind = GoodsImport::Kind;

// Normalises a spreadsheet date text: the first format that parses wins. A date with a time comes
// back as "yyyy-MM-dd HH:mm:ss", a bare date as "yyyy-MM-dd". An unparsed text gives nothing, and
// run() reports it.
std::optional<QString> isoDate(const QString &text)
{
    for (const char *format :
         {"yyyy-MM-dd HH:mm:ss", "yyyy-M-d H:mm:ss", "yyyy/M/d H:mm:ss", "yyyy-M-d H:mm", "yyyy/M/d H:mm"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // A text with no time part fails every format above and is tried here; its result carries no
    // time.
    for (const char *format : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d"}) {
        const QDate d = QDate::fromString(text, QLatin1String(format));
        if (d.isValid())
            return d.toString(Qt::ISODate);
    }
    return std::nullopt;
}

} // namespace

// The order is a contract. matchByTitle() returns its indexes in this order, run() takes index 0
// as the name for GOODSPY, and the fields with a missingText (name, number, unit, retail price)
// are the required ones.
const QList<GoodsImport::Field> &GoodsImport::fields()
{
    static const QList<Field> list{
        {QStringLiteral("GoodsName"), Kind::Text, 125, QStringLiteral("Excel文件必须有产品名称列。")},
        {QStringLiteral("GoodsNo"), Kind::Text, 40, QStringLiteral("Excel文件必须有货号列。")},
        {QStringLiteral("GoodsUnit"), Kind::Text, 10, QStringLiteral("Excel文件必须有单位列。")},
        {QStringLiteral("GoodsPrice"), Kind::Number, 0, QStringLiteral("Excel文件必须有零售单价列。")},
        {QStringLiteral("GoodsBar"), Kind::Text, 100, QString()},
        {QStringLiteral("GoodsPoint"), Kind::Number, 0, QString()},
        {QStringLiteral("GoodsStock"), Kind::Number, 0, QString()},
        {QStringLiteral("riskyStock"), Kind::Number, 0, QString()},
        {QStringLiteral("BeginUpDate"), Kind::Date, 0, QString()},
        {QStringLiteral("GoodsRemark"), Kind::Text, 250, QString()},
        {QStringLiteral("LastPrice"), Kind::Number, 0, QString()},
        {QStringLiteral("StrDef1"), Kind::Text, 100, QString()},
        {QStringLiteral("BuyNowPrice"), Kind::Number, 0, QString()},
    };
    return list;
}

bool GoodsImport::load(const QString &path, QString *error, int sheetIndex)
{
    // Everything is cleared first, so a failed load leaves no earlier sheet behind; the sheet
    // names survive when the file opened but the sheet could not be used.
    m_sheet.reset();
    m_sheetNames.clear();
    m_titles.clear();
    m_match.clear();
    const std::optional<Workbook> book = Workbook::open(path, error);
    if (!book)
        return false;
    m_sheetNames = book->sheetNames();
    // A sheet index outside the book is reported as a sheet without data.
    if (sheetIndex < 0 || sheetIndex >= m_sheetNames.size()) {
        if (error)
            *error = QStringLiteral("该Excel文件没有数据。");
        return false;
    }
    std::optional<Workbook::Sheet> sheet = book->readSheet(sheetIndex, error);
    if (!sheet)
        return false;
    // At least the title row and one data row are needed.
    if (sheet->rowCount() < 2 || sheet->columnCount() == 0) {
        if (error)
            *error = QStringLiteral("该Excel文件没有数据。");
        return false;
    }
    m_sheet = std::move(sheet);
    for (int c = 0; c < m_sheet->columnCount(); ++c)
        m_titles << m_sheet->cell(0, c).trimmed();
    m_match = matchByTitle(m_titles);
    return true;
}

int GoodsImport::dataRowCount() const
{
    // The title row is not counted; 0 before a successful load().
    return m_sheet ? m_sheet->rowCount() - 1 : 0;
}

void GoodsImport::setMatch(const QList<int> &match)
{
    m_match = match;
    // The match is padded with -1 or cut to the field count, and any column outside the titles
    // becomes unmatched. This keeps m_match.at(f) and m_titles.at(c) in run() within range.
    m_match.resize(fields().size(), -1);
    for (int &m : m_match) {
        if (m < 0 || m >= columnCount())
            m = -1;
    }
}

int GoodsImport::matchedCount() const
{
    return int(std::count_if(m_match.cbegin(), m_match.cend(), [](int m) { return m >= 0; }));
}

// Titles are compared exactly, and load() has already trimmed them; the first column with that
// title wins. The fallback title is tried only when the first is absent.
QList<int> GoodsImport::matchByTitle(const QStringList &titles)
{
    const auto find = [&](const char *title, const char *fallback = nullptr) {
        int at = int(titles.indexOf(QString::fromUtf8(title)));
        if (at < 0 && fallback)
            at = int(titles.indexOf(QString::fromUtf8(fallback)));
        return at;
    };
    return {find("品名规格", "产品名称"),
            find("货号"),
            find("单位"),
            find("零售单价"),
            find("条码"),
            find("积分"),
            find("目前库存"),
            find("预警库存"),
            find("上架日期"),
            find("备注"),
            find("进货单价", "库存单价"),
            find("规格型号"),
            find("成本单价")};
}

QString GoodsImport::checkMatch() const
{
    if (!m_sheet)
        return QStringLiteral("请选择要导入的Excel文件！");
    // Fields are checked in fields() order, so an unmatched name is reported before an unmatched
    // number.
    for (int f = 0; f < fields().size(); ++f) {
        if (m_match.value(f, -1) < 0 && !fields().at(f).missingText.isEmpty())
            return fields().at(f).missingText;
    }
    return QString();
}

GoodsImport::Result GoodsImport::run(qint64 typeId)
{
    Result result;
    result.message = checkMatch();
    if (!result.message.isEmpty())
        return result;

    // Every row checked before anything is written: one bad row and nothing is imported.
    struct Row {
        QVariantList values; // per field, bound as stored
    };
    QList<Row> rows;
    QString report;
    // Row 0 holds the titles, so data starts at 1.
    for (int r = 1; r < m_sheet->rowCount(); ++r) {
        Row row;
        QString errors;
        bool empty = true;
        for (int f = 0; f < fields().size(); ++f) {
            const Field &field = fields().at(f);
            const int c = m_match.at(f);
            // An unmatched field still takes a slot, so row.values stays indexed by field.
            if (c < 0) {
                row.values << QVariant();
                continue;
            }
            const QString title = m_titles.at(c);
            const QString text = m_sheet->cell(r, c).trimmed();
            // A damaged cell counts as content, so its row is reported rather than dropped as
            // empty.
            if (const Workbook::DamagedCell *damaged = m_sheet->damagedAt(r, c)) {
                errors += title + QStringLiteral("(") + damaged->cellName() + QStringLiteral(")") + damaged->reason +
                          QStringLiteral("\r\n");
                empty = false;
                row.values << QVariant();
                continue;
            }
            if (!text.isEmpty())
                empty = false;
            // An empty cell stays an invalid QVariant; at insert time it becomes 0 for stock and
            // Sql::nullText() otherwise.
            QVariant value = text.isEmpty() ? QVariant() : QVariant(text);
            switch (field.kind) {
            case Kind::Text:
                // The length is counted in QString characters after trimming; for example, a
                // 126-character name exceeds GoodsName's 125.
                if (text.size() > field.maxLength)
                    errors += title + QStringLiteral("超过长度：") + text + QStringLiteral("\r\n");
                break;
            case Kind::Number:
                if (!text.isEmpty()) {
                    bool ok = false;
                    const double d = text.toDouble(&ok);
                    // Texts that parse to infinity or NaN are refused like non-numbers.
                    if (ok && std::isfinite(d))
                        value = d;
                    else
                        errors += title + QStringLiteral("不是数字:") + text + QStringLiteral("\r\n");
                }
                break;
            case Kind::Date:
                if (!text.isEmpty()) {
                    if (const auto iso = isoDate(text))
                        value = *iso;
                    else
                        errors += title + QStringLiteral("日期格式错误:") + text + QStringLiteral("\r\n");
                }
                break;
            }
            row.values << value;
        }
        // A row whose matched cells are all empty is only counted; it never reaches the report.
        if (empty) {
            ++result.emptyRows;
            continue;
        }
        if (!errors.isEmpty()) {
            // The row number as the spreadsheet shows it (the titles are row 1), so the user finds it at once.
            report += QStringLiteral("第%1行：").arg(r + 1) + QStringLiteral("\r\n") + errors;
            continue;
        }
        rows << row;
    }

    // A single bad row imports nothing. The file is truncated, so it holds only this run's errors.
    if (!report.isEmpty()) {
        result.report = report;
        QFile file(AppHome::filePath(errorFileName()));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(report.toUtf8());
        result.message = QStringLiteral("EXCEL数据有错误！请检查。");
        return result;
    }

    // Imported stock and sold quantities come from outside the bills: their history is not complete (IntDef2 0).
    QStringList cols{QStringLiteral("GoodsTypeId"), QStringLiteral("GOODSPY"), QStringLiteral("IntDef2")};
    QStringList marks{QStringLiteral("?"), QStringLiteral("?"), QStringLiteral("?")};
    QList<int> used;
    for (int f = 0; f < fields().size(); ++f) {
        if (m_match.at(f) < 0)
            continue;
        used << f;
        cols << fields().at(f).column;
        marks << QStringLiteral("?");
    }
    // Every insert runs on the transaction's connection; a throw leaves before commit().
    Transaction tx;
    QSqlQuery insert(tx.database());
    if (!insert.prepare(QStringLiteral("INSERT INTO S_GoodsLib(") + cols.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES(") + marks.join(QStringLiteral(", ")) + QStringLiteral(")")))
        throw DbError(insert.lastError().text(), insert.lastQuery());
    for (const Row &row : std::as_const(rows)) {
        insert.addBindValue(typeId);
        // GOODSPY is built from field 0, the name, and cut to 100 characters.
        insert.addBindValue(Pinyin::initials(row.values.at(0).toString()).left(100));
        insert.addBindValue(0);
        for (const int f : std::as_const(used)) {
            const QVariant &v = row.values.at(f);
            // An empty stock cell is stored as 0 rather than null.
            if (!v.isValid() && fields().at(f).column == QLatin1String("GoodsStock"))
                insert.addBindValue(0.0); // an empty stock cell: none in stock
            else
                insert.addBindValue(v.isValid() ? v : Sql::nullText());
        }
        if (!insert.exec())
            throw DbError(insert.lastError().text(), insert.lastQuery());
    }
    // Runs on the import's own connection before commit(), so any stock or sold quantity left null
    // by these inserts becomes 0 in the same transaction.
    GoodsCatalogue::zeroMissingCounters(tx.database());
    tx.commit();

    result.imported = true;
    result.rows = int(rows.size());
    result.message = QStringLiteral("Excel文件共有记录%1条。").arg(result.rows) + QStringLiteral("\r\n\r\n") +
                     QStringLiteral("导入的有效记录%1条。").arg(result.rows);
    if (result.emptyRows > 0)
        result.message += QStringLiteral("\r\n\r\n") + QStringLiteral("删除的空记录%1条。").arg(result.emptyRows);
    return result;
}
