/*
 * Wraps a QTableView and a hidden-when-empty footer label into the list widget. Header clicks sort
 * through the model rather than the view. Header moves and resizes set a dirty flag that
 * loadLayout and saveLayout reset, while m_restoring keeps the program's own layout work from
 * setting it. The layout is stored as the Base64 of the header's saved state under the key
 * "State", in the chosen section of an ini file in the program home. Export and printing share one
 * row rule: selectedRows, emptied when it holds at most one row, so that GridExport takes every
 * row; columns come from shownColumns in visual order.
 */
#include "DataGrid.h"

#include "GridExport.h"

#include "common/AppHome.h"
#include "common/IniFile.h"
#include "common/Prompt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QSignalBlocker>
#include <QTextDocument>
#include <QVBoxLayout>

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
    , m_view(new QTableView(this))
    , m_footer(new QLabel(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);
    m_footer->hide();
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Sorting stays off in the view so that only the sectionClicked handler below calls the
    // model's sort, once per click.
    m_view->setSortingEnabled(false);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->setToolTip(QStringLiteral("按住CTRL键点击鼠标左键可以非连续批量选中记录"));
    QHeaderView *header = m_view->horizontalHeader();
    header->setSectionsMovable(true);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QHeaderView::customContextMenuRequested, this, &DataGrid::showColumnMenu);
    // A first click on a column sorts it ascending, a second click on the same column descending,
    // and a third ascending again. Clicking another column starts over at ascending. The sorting
    // itself is left to the model's sort.
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        if (!model())
            return;
        QHeaderView *h = m_view->horizontalHeader();
        const Qt::SortOrder order = h->sortIndicatorSection() == column && h->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        h->setSortIndicator(column, order);
        model()->sort(column, order);
    });
    // Any move or resize of a column marks the layout as changed, except while setModel or
    // loadLayout is applying one.
    auto changed = [this] {
        if (!m_restoring)
            m_layoutChanged = true;
    };
    connect(header, &QHeaderView::sectionMoved, this, changed);
    connect(header, &QHeaderView::sectionResized, this, changed);
    connect(m_view, &QTableView::doubleClicked, this,
            [this](const QModelIndex &index) { emit rowActivated(index.row()); });
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    // Setting a model can resize or move header sections; m_restoring keeps that from counting as
    // a user change.
    m_restoring = true;
    m_view->setModel(model);
    m_restoring = false;
}

QAbstractItemModel *DataGrid::model() const
{
    return m_view->model();
}

void DataGrid::setLayoutFile(const QString &fileName, const QString &section)
{
    m_layoutFile = fileName;
    m_layoutSection = section;
}

bool DataGrid::loadLayout()
{
    if (m_layoutFile.isEmpty())
        return false;
    IniFile ini(AppHome::filePath(m_layoutFile));
    // A missing key or section gives an empty string, hence an empty state and a false return,
    // with the header left as it is.
    const QByteArray state =
        QByteArray::fromBase64(ini.readString(m_layoutSection, QStringLiteral("State")).toLatin1());
    if (state.isEmpty())
        return false;
    m_restoring = true;
    const bool ok = m_view->horizontalHeader()->restoreState(state);
    m_restoring = false;
    // Cleared even when restoreState fails, so a rejected stored state does not by itself report a
    // changed layout.
    m_layoutChanged = false;
    return ok;
}

bool DataGrid::saveLayout()
{
    if (m_layoutFile.isEmpty())
        return false;
    IniFile ini(AppHome::filePath(m_layoutFile));
    const bool ok = ini.writeString(m_layoutSection, QStringLiteral("State"),
                                    QString::fromLatin1(m_view->horizontalHeader()->saveState().toBase64()));
    // The flag stays set when writing fails, so the layout still counts as unsaved.
    if (ok)
        m_layoutChanged = false;
    return ok;
}

void DataGrid::setColumnHidden(int column, bool hidden)
{
    m_view->setColumnHidden(column, hidden);
    if (!m_restoring)
        m_layoutChanged = true;
}

void DataGrid::hideColumns(const QList<int> &columns)
{
    // Blocking the header's signals keeps the move/resize handler from setting m_layoutChanged
    // while these program-chosen columns are hidden; negative indexes are skipped.
    const QSignalBlocker quiet(m_view->horizontalHeader());
    for (int column : columns)
        if (column >= 0)
            m_view->setColumnHidden(column, true);
}

void DataGrid::showColumnMenu(const QPoint &pos)
{
    // No menu appears without a model or when the chooser is switched off.
    if (!model() || !m_chooserEnabled)
        return;
    QMenu menu(this);
    for (int c = 0; c < model()->columnCount(); ++c) {
        QAction *a = menu.addAction(model()->headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        a->setChecked(!m_view->isColumnHidden(c));
        // Each check box goes through setColumnHidden, so unticking a column marks the layout as
        // changed.
        connect(a, &QAction::toggled, this, [this, c](bool on) { setColumnHidden(c, !on); });
    }
    menu.exec(m_view->horizontalHeader()->mapToGlobal(pos));
}

QList<int> DataGrid::selectedRows() const
{
    QList<int> rows;
    if (m_view->selectionModel()) {
        for (const QModelIndex &i : m_view->selectionModel()->selectedRows())
            rows << i.row();
    }
    // Sorted so callers get ascending rows whatever order they were picked in, e.g. rows 5 and 2
    // give [2, 5]. With nothing selected and current row 3, the result is [3].
    std::sort(rows.begin(), rows.end());
    if (rows.isEmpty() && currentRow() >= 0)
        rows << currentRow();
    return rows;
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

void DataGrid::setCurrentRow(int row)
{
    // Rows outside the model, or a call with no model, are ignored.
    if (!model() || row < 0 || row >= model()->rowCount())
        return;
    const QModelIndex i = model()->index(row, 0);
    // ClearAndSelect with Rows makes that row the only selected one.
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_view->scrollTo(i);
}

void DataGrid::selectAllRows()
{
    m_view->selectAll();
}

QList<int> DataGrid::shownColumns() const
{
    QList<int> cols;
    if (!model())
        return cols;
    QHeaderView *h = m_view->horizontalHeader();
    // Walks visual positions and maps each to its logical column. With sections moved to show 2,
    // 0, 1 and column 0 hidden, the result is [2, 1].
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            cols << logical;
    }
    return cols;
}

void DataGrid::setFooterText(const QString &text)
{
    m_footer->setText(text);
    m_footer->setVisible(!text.isEmpty());
}

bool DataGrid::exportTo(const QString &path, QString *error) const
{
    if (!model())
        return false;
    QList<int> rows = m_view->selectionModel() ? selectedRows() : QList<int>();
    // A single selected row exports the whole grid, as does an empty selection, and that single
    // row is often just the current row.
    if (rows.size() <= 1)
        rows.clear();
    return GridExport::write(path, *model(), shownColumns(), rows, error);
}

void DataGrid::exportWithDialog()
{
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("导出"), AppHome::path(),
        QStringLiteral("Excel 文件 (*.xlsx);;CSV 文件 (*.csv);;文本文件 (*.txt);;网页文件 (*.htm)"));
    if (path.isEmpty())
        return;
    QString error;
    // GridExport picks the format from the suffix; an unsupported one comes back as an error
    // message shown to the user.
    if (exportTo(path, &error))
        Prompt::info(QStringLiteral("导出完成。"));
    else
        Prompt::error(QStringLiteral("导出出错：") + error);
}

QString DataGrid::askExcelOrTextPath()
{
    const QString excel = QStringLiteral("Excel 文件 (*.xlsx)");
    QString chosen;
    QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), AppHome::path(),
                                                excel + QStringLiteral(";;文本文件 (*.txt)"), &chosen);
    // Only a name without a suffix is completed: "report" with the Excel filter becomes
    // "report.xlsx", while "report.csv" is kept and later written as CSV.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += chosen == excel ? QStringLiteral(".xlsx") : QStringLiteral(".txt");
    return path;
}

bool DataGrid::exportAndReport(const QString &path)
{
    QString error;
    if (!exportTo(path, &error)) {
        Prompt::error(QStringLiteral("导出出错：") + error);
        return false;
    }
    Prompt::info(QStringLiteral("导出完成"));
    return true;
}

void DataGrid::print(const QString &title)
{
    if (!model())
        return;
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    // Cancelling the print dialog returns before any document is built.
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<int> rows = selectedRows();
    if (rows.size() <= 1)
        rows.clear();
    QTextDocument doc;
    doc.setHtml(GridExport::toHtml(*model(), shownColumns(), rows, title));
    doc.print(&printer);
}
