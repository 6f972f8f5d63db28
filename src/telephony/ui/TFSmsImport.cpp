/*
 * Drives the import dialog in three steps. Opening a workbook fills the sheet list and shows its
 * first sheet. Choosing a sheet rebuilds the preview, the column mapping and the record count. The
 * import button hands the mapped column and the category text to SmsLibrary::importColumn.
 * m_workbook and m_sheet hold the open file and the sheet read from it, and clearSheet empties
 * everything that depends on the sheet, so openFile and showSheet both start from it. The column
 * box starts with the "空" entry, so its index is the sheet column plus one.
 */
#include "TFSmsImport.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/SmsLibrary.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

QString notWorkbookText()
{
    return QStringLiteral("该文件不是Excel文件！");
}

QString tooSimpleText()
{
    return QStringLiteral("该Excel文件太简化，请打开重新保存一下。\r\n或者在系统中重新导出。");
}

// Text of the first entry of the column box, which means that no column is mapped; BB_importClick
// treats that index 0 as unmapped.
QString unmappedText()
{
    return QStringLiteral("空");
}

// Enough rows to recognise the file; the import reads them all.
constexpr int kPreviewRows = 200;

} // namespace

TFSmsImport::TFSmsImport(qint64 classId, QWidget *parent)
    : QDialog(parent)
    , m_file(new QLineEdit(this))
    , m_sheetBox(new QComboBox(this))
    , m_column(new QComboBox(this))
    , m_category(new QComboBox(this))
    , m_preview(new QTableWidget(this))
    , m_records(new QLabel(this))
{
    setObjectName(QStringLiteral("TFSmsImport"));
    setWindowTitle(QStringLiteral("导入短信库"));
    m_file->setObjectName(QStringLiteral("E_file"));
    m_sheetBox->setObjectName(QStringLiteral("CB_sheet"));
    m_column->setObjectName(QStringLiteral("CB_column"));
    m_category->setObjectName(QStringLiteral("CB_class"));
    // The box is editable but inserts nothing, so a typed name that matches no category stays as
    // plain text and is what importColumn receives as the category; its length is capped at the
    // library's limit.
    m_category->setEditable(true);
    m_category->setInsertPolicy(QComboBox::NoInsert);
    m_category->lineEdit()->setMaxLength(SmsLibrary::maxCategoryNameLength());
    m_preview->setObjectName(QStringLiteral("DBG_preview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_records->setObjectName(QStringLiteral("L_records"));
    // A database error while listing categories is reported and the dialog still opens, with the
    // box empty or holding the categories added before the error.
    try {
        for (const SmsLibrary::Category &c : SmsLibrary::categories())
            m_category->addItem(c.name, c.id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // findData gives -1 when classId matches no category (the default 0, for example), which
    // clears the selection; the next line then falls back to the first category if there is one.
    m_category->setCurrentIndex(m_category->findData(classId));
    if (m_category->currentIndex() < 0 && m_category->count() > 0)
        m_category->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("第一步：请选择要导入的Excel文件"), this));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    auto *browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setObjectName(QStringLiteral("BB_browse"));
    fileRow->addWidget(browse);
    layout->addLayout(fileRow);
    auto *sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("工作表名："), this));
    sheetRow->addWidget(m_sheetBox, 1);
    sheetRow->addWidget(m_records);
    layout->addLayout(sheetRow);
    layout->addWidget(m_preview, 1);
    layout->addWidget(new QLabel(QStringLiteral("第二步：请调整系统字段与Excel文件标题对应（映射）："), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("短信内容"), m_column);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("第三步：请选择短信类别，然后开始导入"), this));
    auto *form2 = new QFormLayout;
    form2->addRow(QStringLiteral("短信类别"), m_category);
    layout->addLayout(form2);
    auto *start = new QPushButton(QStringLiteral("开始导入"), this);
    start->setObjectName(QStringLiteral("BB_import"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(start, QDialogButtonBox::ActionRole);
    box->addButton(close, QDialogButtonBox::RejectRole);
    layout->addWidget(box);

    connect(browse, &QPushButton::clicked, this, &TFSmsImport::BB_browseClick);
    connect(start, &QPushButton::clicked, this, &TFSmsImport::BB_importClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The typed path is opened only when no workbook is open or the open workbook's path differs
    // from the trimmed text, so leaving the field unchanged does not reload the file.
    connect(m_file, &QLineEdit::editingFinished, this, [this] {
        const QString path = m_file->text().trimmed();
        if (!path.isEmpty() && (!m_workbook || m_workbook->path() != path))
            openFile(path);
    });
    connect(m_sheetBox, &QComboBox::activated, this, &TFSmsImport::showSheet);
    clearSheet();
    resize(640, 520);
}

// Drops the read sheet and resets the preview, the column box (back to the single "空" entry) and
// the record count; the workbook and the sheet list are left as they are.
void TFSmsImport::clearSheet()
{
    m_sheet.reset();
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    m_column->clear();
    m_column->addItem(unmappedText());
    m_records->clear();
}

// The previous workbook and sheet list are dropped before opening, so after a failed open nothing
// is selected and the import refuses to run. The error text from Workbook::open is not shown: any
// failure gives the same "not an Excel file" message.
bool TFSmsImport::openFile(const QString &path)
{
    m_file->setText(QDir::toNativeSeparators(path));
    m_workbook.reset();
    m_sheetBox->clear();
    clearSheet();
    QString error;
    m_workbook = Workbook::open(path, &error);
    if (!m_workbook) {
        Prompt::warning(notWorkbookText());
        return false;
    }
    m_sheetBox->addItems(m_workbook->sheetNames());
    return showSheet(0);
}

// Also connected to the sheet box's activated signal, so picking a sheet calls this with its
// index. Row 0 of the sheet supplies the titles and the rows below it are the records.
bool TFSmsImport::showSheet(int index)
{
    clearSheet();
    if (!m_workbook)
        return false;
    m_sheetBox->setCurrentIndex(index);
    QString error;
    m_sheet = m_workbook->readSheet(index, &error);
    if (!m_sheet) {
        // Only the workbook's too-large message is passed on; every other read failure is reported
        // as a file that is too simplified.
        Prompt::warning(error == Workbook::tooLargeText() ? error : tooSimpleText());
        return false;
    }
    const QStringList titles = SmsLibrary::columnTitles(*m_sheet);
    m_preview->setColumnCount(int(titles.size()));
    m_preview->setHorizontalHeaderLabels(titles);
    // Row 0 holds the titles, so a sheet of 501 rows has 500 records and previews sheet rows 1 to
    // 200 as table rows 0 to 199. An empty sheet gives -1, which qMax turns into 0 rows, and the
    // loop does not run.
    const int rows = qMin(m_sheet->rowCount() - 1, kPreviewRows);
    m_preview->setRowCount(qMax(rows, 0));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < titles.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(m_sheet->cell(r + 1, c)));
    m_records->setText(QStringLiteral("共%1条记录").arg(qMax(m_sheet->rowCount() - 1, 0)));
    m_column->addItems(titles);
    // A title that names the field maps by itself.
    const int same = int(titles.indexOf(QStringLiteral("短信内容")));
    // Because "空" sits at index 0, the title at position same is entry same+1; titles
    // {"编号","短信内容"} select entry 2. With no such title, a sheet of one column maps that column
    // (entry 1) and any other sheet stays at "空".
    m_column->setCurrentIndex(same >= 0 ? same + 1 : (titles.size() == 1 ? 1 : 0));
    return true;
}

void TFSmsImport::BB_browseClick()
{
    // Starts from the path currently in the field; cancelling returns an empty path and keeps the
    // file that is already open.
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("请选择要导入的Excel文件"), m_file->text().trimmed(),
                                     QStringLiteral("Excel文件 (*.xls *.xlsx);;文本文件 (*.csv *.txt);;所有文件 (*)"));
    if (!path.isEmpty())
        openFile(path);
}

// Checks, in order, that a sheet has been read, that it has a row below the titles and that a
// column is mapped. A problem text from importColumn (focus moves to the category box) or a
// DbError stops before the report and leaves the dialog open.
void TFSmsImport::BB_importClick()
{
    if (!m_workbook || !m_sheet) {
        Prompt::warning(QStringLiteral("请选择要导入的Excel文件！"));
        return;
    }
    if (m_sheet->rowCount() < 2) {
        Prompt::warning(QStringLiteral("该Excel文件没有数据。"));
        return;
    }
    const int column = m_column->currentIndex() - 1; // the first entry is "空"
    if (column < 0) {
        Prompt::warning(QStringLiteral("请选择Excel标题与系统字段的对应关系！"));
        m_column->setFocus();
        return;
    }
    SmsLibrary::ImportResult result;
    try {
        QString problem;
        result = SmsLibrary::importColumn(*m_sheet, column, m_category->currentText(), &problem);
        if (!problem.isEmpty()) {
            Prompt::warning(problem);
            m_category->setFocus();
            return;
        }
    } catch (const DbError &e) {
        Prompt::warning(QStringLiteral("保存出错！\r\n") + e.message(), QStringLiteral("警告"));
        return;
    }
    // The counts of empty and invalid records are added only when there are any; invalid records
    // go to writeErrorInfo, and its path is appended when it returns one.
    QStringList report{QStringLiteral("Excel文件共有记录%1条。").arg(result.records),
                       QStringLiteral("导入的有效记录%1条").arg(result.imported)};
    if (result.empty > 0)
        report << QStringLiteral("删除的空记录%1条").arg(result.empty);
    if (!result.invalid.isEmpty()) {
        const QString path = SmsLibrary::writeErrorInfo(result.invalid);
        report << QStringLiteral("有错误的记录%1条，没有导入%2")
                      .arg(result.invalid.size())
                      .arg(path.isEmpty() ? QString() : QStringLiteral("，详见：") + QDir::toNativeSeparators(path));
    }
    Prompt::info(report.join(QStringLiteral("\r\n\r\n")), QStringLiteral("保存完成"));
    // The dialog is accepted only here, after a completed import and its report.
    accept();
}
