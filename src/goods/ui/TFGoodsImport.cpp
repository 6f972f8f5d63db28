/*
 * Drives a three-step import of goods from a spreadsheet into a chosen goods category, with a
 * GoodsImport object doing the reading, matching and saving. openFile loads the file and its first
 * sheet. showSheet reloads a different sheet when needed, fills the preview with up to
 * kPreviewRows data rows, and fills one match box per GoodsImport::fields() entry, preset from
 * GoodsImport::match(). BB_startClick turns the boxes' choices back into column indices, lets
 * GoodsImport check them, asks the user to confirm and runs the import under a wait cursor.
 * m_loaded and m_sheetIndex track whether the shown sheet is the one m_import holds.
 */
#include "TFGoodsImport.h"

#include "app/CounterRefresh.h"
#include "common/AppHome.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "goods/GoodsTypes.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Caption of entry 0 in every match box, standing for an unmatched field. The plus-one and
// minus-one index arithmetic in showSheet and BB_startClick depends on this entry coming first.
QString unmatchedText()
{
    return QStringLiteral("空");
}

// The captions of the match boxes, in GoodsImport::fields() order.
const QStringList &fieldCaptions()
{
    // The constructor indexes this list by each field's position, so it needs as many entries as
    // GoodsImport::fields(), in the same order.
    static const QStringList list{QStringLiteral("产品名称"), QStringLiteral("货号"),     QStringLiteral("单位"),
                                  QStringLiteral("零售单价"), QStringLiteral("条码"),     QStringLiteral("积分"),
                                  QStringLiteral("目前库存"), QStringLiteral("预警库存"), QStringLiteral("上架日期"),
                                  QStringLiteral("备注"),     QStringLiteral("进货单价"), QStringLiteral("规格型号"),
                                  QStringLiteral("成本单价")};
    return list;
}

// Enough rows to recognise the file; the import reads them all.
constexpr int kPreviewRows = 100;

// Sets the wait cursor for as long as it lives.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Copying is deleted so that each override is followed by exactly one restore.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// m_openFile starts out handing the file to the desktop's associated program; setFileOpener
// replaces it.
TFGoodsImport::TFGoodsImport(QWidget *parent)
    : QDialog(parent)
    , m_file(new QLineEdit(this))
    , m_sheetBox(new QComboBox(this))
    , m_records(new QLabel(this))
    , m_type(new QComboBox(this))
    , m_preview(new QTableWidget(this))
    , m_openFile([](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
    setObjectName(QStringLiteral("TFGoodsImport"));
    setWindowTitle(QStringLiteral("导入商品资料"));
    m_file->setObjectName(QStringLiteral("E_file"));
    m_sheetBox->setObjectName(QStringLiteral("CB_sheet"));
    m_sheetBox->setMinimumWidth(160);
    m_records->setObjectName(QStringLiteral("L_records"));
    m_type->setObjectName(QStringLiteral("CB_goodsType"));
    m_type->setMinimumWidth(200);
    m_preview->setObjectName(QStringLiteral("DBG_preview"));
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A failing category query is reported, but the dialog still opens, with an empty category
    // box.
    try {
        for (const GoodsTypes::Type &t : GoodsTypes::all())
            m_type->addItem(t.name, t.id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // No category is preselected, so BB_startClick refuses to import until the user picks one. The
    // item data holds the category id.
    m_type->setCurrentIndex(-1);

    auto *layout = new QVBoxLayout(this);
    auto *step1 = new QGroupBox(QStringLiteral("第一步：请选择要导入的Excel文件"), this);
    auto *step1Layout = new QVBoxLayout(step1);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    auto *browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setObjectName(QStringLiteral("BB_browse"));
    browse->setAutoDefault(false);
    fileRow->addWidget(browse);
    step1Layout->addLayout(fileRow);
    auto *sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("工作表名："), this));
    sheetRow->addWidget(m_sheetBox);
    sheetRow->addSpacing(20);
    sheetRow->addWidget(m_records);
    sheetRow->addStretch();
    step1Layout->addLayout(sheetRow);
    step1Layout->addWidget(m_preview, 1);
    layout->addWidget(step1, 1);

    auto *step2 = new QGroupBox(QStringLiteral("第二步：请调整系统字段与Excel文件标题对应（映射）"), this);
    auto *grid = new QGridLayout(step2);
    const auto &fields = GoodsImport::fields();
    // Fields are laid out four per row, each taking a label column and a box column. For example,
    // field 5 goes to row 1, with its label in column 2 and its box in column 3.
    for (int f = 0; f < fields.size(); ++f) {
        auto *box = new QComboBox(step2);
        box->setObjectName(QStringLiteral("CB_") + fields.at(f).column);
        box->setMinimumWidth(120);
        m_match << box;
        // A field whose missingText is set gets " *" after its caption.
        const QString caption =
            fieldCaptions().at(f) + (fields.at(f).missingText.isEmpty() ? QString() : QStringLiteral(" *"));
        grid->addWidget(new QLabel(caption, step2), f / 4, (f % 4) * 2);
        grid->addWidget(box, f / 4, (f % 4) * 2 + 1);
    }
    // The boxes sit in the odd grid columns, so columns 1, 3, 5 and 7 take the spare width.
    for (int c = 1; c < 8; c += 2)
        grid->setColumnStretch(c, 1);
    layout->addWidget(step2);

    auto *step3 = new QGroupBox(QStringLiteral("第三步：请选择要导入的商品类别，然后开始导入"), this);
    auto *step3Layout = new QHBoxLayout(step3);
    step3Layout->addWidget(new QLabel(QStringLiteral("商品类别："), step3));
    step3Layout->addWidget(m_type);
    step3Layout->addStretch();
    layout->addWidget(step3);

    auto *start = new QPushButton(QStringLiteral("开始导入"), this);
    start->setObjectName(QStringLiteral("BB_start"));
    start->setAutoDefault(false);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(start, QDialogButtonBox::ActionRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    connect(browse, &QPushButton::clicked, this, &TFGoodsImport::BB_browseClick);
    connect(start, &QPushButton::clicked, this, &TFGoodsImport::BB_startClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Typing a path and leaving the box opens the file only when the path differs from the loaded
    // one, so moving focus alone does not reload.
    connect(m_file, &QLineEdit::editingFinished, this, [this] {
        const QString path = m_file->text().trimmed();
        if (!path.isEmpty() && QDir::fromNativeSeparators(path) != m_path)
            openFile(path);
    });
    // activated fires only on a user's choice, so the setCurrentIndex call inside showSheet does
    // not re-enter this slot.
    connect(m_sheetBox, &QComboBox::activated, this, &TFGoodsImport::showSheet);
    // Gives each match box its "空" entry before any file is loaded.
    clearSheet();
    resize(820, 640);
}

// Also runs at the start of openFile and showSheet. A failed load therefore leaves an empty
// preview, match boxes holding only "空", and m_loaded false, which BB_startClick checks.
void TFGoodsImport::clearSheet()
{
    m_loaded = false;
    m_preview->clear();
    m_preview->setRowCount(0);
    m_preview->setColumnCount(0);
    for (QComboBox *box : std::as_const(m_match)) {
        box->clear();
        box->addItem(unmatchedText());
    }
    m_records->clear();
}

bool TFGoodsImport::openFile(const QString &path)
{
    // m_path keeps forward slashes, so the comparison in the editingFinished handler matches
    // whichever separators the user typed.
    m_path = QDir::fromNativeSeparators(path);
    m_file->setText(QDir::toNativeSeparators(path));
    m_sheetBox->clear();
    clearSheet();
    QString error;
    WaitCursor wait;
    // Sheet 0 is read first. The sheet list is filled from sheetNames() even when load fails,
    // since a failed load may still have listed sheets.
    const bool ok = m_import.load(m_path, &error, 0);
    // After a failure m_sheetIndex is -1, so showSheet reloads instead of relying on what m_import
    // holds.
    m_sheetIndex = ok ? 0 : -1;
    m_sheetBox->addItems(m_import.sheetNames());
    // An empty sheet list means the file was not read as a workbook; the fixed message is used
    // when load gave no error text.
    if (m_import.sheetNames().isEmpty()) {
        Prompt::warning(error.isEmpty() ? QStringLiteral("该文件不是Excel文件！") : error);
        return false;
    }
    if (!ok) {
        Prompt::warning(error);
        return false;
    }
    return showSheet(0);
}

// Reloads only when a different sheet is asked for or m_import holds none. For example, after
// openFile loaded sheet 0, showSheet(0) reuses it, while choosing sheet 2 calls load with index 2.
// The wait cursor ends with the inner block, before any prompt or preview filling.
bool TFGoodsImport::showSheet(int index)
{
    clearSheet();
    m_sheetBox->setCurrentIndex(index);
    QString error;
    {
        WaitCursor wait;
        if ((index != m_sheetIndex || !m_import.sheet()) && !m_import.load(m_path, &error, index)) {
            m_sheetIndex = -1;
            Prompt::warning(error);
            return false;
        }
        m_sheetIndex = index;
    }
    const Workbook::Sheet *sheet = m_import.sheet();
    if (!sheet)
        return false;
    const QStringList titles = m_import.titles();
    m_preview->setColumnCount(int(titles.size()));
    m_preview->setHorizontalHeaderLabels(titles);
    // The preview stops at kPreviewRows, while the label reports the full dataRowCount. Data start
    // at sheet row 1, so preview row r shows sheet row r + 1.
    const int rows = qMin(m_import.dataRowCount(), kPreviewRows);
    m_preview->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < titles.size(); ++c)
            m_preview->setItem(r, c, new QTableWidgetItem(sheet->cell(r + 1, c)));
    m_records->setText(QStringLiteral("共") + QString::number(m_import.dataRowCount()) + QStringLiteral("条记录"));
    // match holds one sheet column index per field, with -1 for none. Adding 1 skips "空", so -1
    // selects "空" and column 0 selects the first title. For fields past the end of the list,
    // value() gives -1.
    const QList<int> match = m_import.match();
    for (int f = 0; f < m_match.size(); ++f) {
        m_match.at(f)->addItems(titles);
        m_match.at(f)->setCurrentIndex(match.value(f, -1) + 1); // entry 0 is "空"
    }
    m_loaded = true;
    return true;
}

void TFGoodsImport::BB_browseClick()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("请选择要导入的Excel文件"), m_file->text().trimmed(),
                                     QStringLiteral("Excel文件 (*.xls *.xlsx);;文本文件 (*.csv *.txt);;所有文件 (*)"));
    if (!path.isEmpty())
        openFile(path);
}

void TFGoodsImport::BB_startClick()
{
    // Each check returns before anything is written, leaving the dialog open for another try.
    if (!m_loaded) {
        Prompt::warning(QStringLiteral("请选择要导入的Excel文件！"));
        return;
    }
    if (m_import.dataRowCount() < 1) {
        Prompt::warning(QStringLiteral("该Excel文件没有数据。"));
        return;
    }
    if (m_type->currentIndex() < 0) {
        Prompt::warning(QStringLiteral("请选择要导入的目录！"));
        m_type->setFocus();
        return;
    }
    QList<int> match;
    for (QComboBox *box : std::as_const(m_match))
        match << box->currentIndex() - 1; // "空" and nothing chosen are -1
    // The choices are stored in m_import before checkMatch judges them; an empty string from
    // checkMatch means they pass.
    m_import.setMatch(match);
    const QString refusal = m_import.checkMatch();
    if (!refusal.isEmpty()) {
        Prompt::warning(refusal);
        return;
    }
    // The user must confirm when the sheet's column count differs from the matched count. For
    // example, 15 columns with 12 matched asks first, while 12 of 12 goes straight to the final
    // question.
    const int columns = m_import.columnCount();
    const int matched = m_import.matchedCount();
    if (columns != matched &&
        !Prompt::ask(QStringLiteral("Excel文件共") + QString::number(columns) + QStringLiteral("列，而您选择与系统对") +
                     QStringLiteral("\r\n\r\n") + QStringLiteral("应的字段是") + QString::number(matched) +
                     QStringLiteral("个，继续吗？")))
        return;
    if (!Prompt::ask(QStringLiteral("确实要将Excel文件中的") + QString::number(matched) +
                     QStringLiteral("列导入到目录") + QStringLiteral("\"") + m_type->currentText() +
                     QStringLiteral("\"") + QStringLiteral("中去吗？")))
        return;

    GoodsImport::Result result;
    try {
        WaitCursor wait;
        // The category id is the item data added in the constructor. The wait cursor is released
        // when the try block ends or unwinds, before any prompt.
        result = m_import.run(m_type->currentData().toLongLong());
    } catch (const DbError &e) {
        Prompt::warning(QStringLiteral("保存出错！\r\n") + e.message(), QStringLiteral("警告"));
        return;
    }
    // A nonempty report means some rows were refused. The message is shown, the error file under
    // AppHome is passed to m_openFile, and the dialog stays open.
    if (!result.report.isEmpty()) {
        Prompt::warning(result.message);
        m_openFile(AppHome::filePath(GoodsImport::errorFileName()));
        return;
    }
    // When nothing was imported and there is no report, only the message is shown and the dialog
    // stays open.
    if (!result.imported) {
        Prompt::warning(result.message);
        return;
    }
    Prompt::info(result.message);
    // After a successful import, the totals counter is asked to refresh and other views are told
    // the data changed; then the dialog is accepted.
    CounterRefresh::request(CounterRefresh::Totals);
    CounterRefresh::dataChanged();
    accept();
}
