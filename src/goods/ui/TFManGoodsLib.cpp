/*
 * Runs the goods catalogue window: a category tree on the left, and on the right a quick-search
 * box and a paged grid of goods whose filter comes from either the tree or the search boxes. Every
 * grid load goes through openGrid, which stores the criteria so that reopen can repeat them after
 * an edit, import or delete and then move to a given goods id. With {"chooser": true} the window
 * serves a bill: activating a row stores the goods id in the "chosenGoodsId" property and accepts,
 * and an "ids" argument limits every load to those goods. An application-wide event filter feeds
 * key presses to a BarcodeScanBuffer, so a scanner's code can be told apart from typing, erased
 * from the control it landed in, and searched as a barcode.
 */
#include "TFManGoodsLib.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "goods/GoodsTypes.h"

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// Item role that holds only the pinyin of a completer entry, while the display text also shows
// name and size; the completer inserts this role and the activation handler reads it back.
constexpr int kPinyinRole = Qt::UserRole + 1;
// Upper bound passed to findByPinyin on each keystroke, so the popup never holds more than this
// many goods.
constexpr int kPinyinListSize = 30;

// The grid reads and writes its column layout in this file, and restoreLayoutClick deletes the
// same file through AppHome::filePath.
const char kLayoutFile[] = "GLGoodsLib.ini";

// Menu texts for the four category actions, indexed 0 add, 1 edit, 2 delete, 3 manage; any other
// index fails in QStringList::at.
QString typeMenuText(int which)
{
    static const QStringList texts{QStringLiteral("增加商品类别"), QStringLiteral("修改商品类别"),
                                   QStringLiteral("删除商品类别"), QStringLiteral("管理商品类别")};
    return texts.at(which);
}

// True only when child is a strict descendant of maybeParent: the walk starts at child's parent,
// so an object never holds itself, and a null child gives false.
bool holds(const QObject *maybeParent, const QObject *child)
{
    for (const QObject *o = child ? child->parent() : nullptr; o; o = o->parent())
        if (o == maybeParent)
            return true;
    return false;
}

} // namespace

// The "chooser" argument decides the chooser mode before any widget is built, because the choose
// button's visibility and the initial search depend on it.
TFManGoodsLib::TFManGoodsLib(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_chooser(args.value(QStringLiteral("chooser")).toBool())
    , m_tree(new QTreeWidget(this))
    , m_grid(new DataGrid(this))
    , m_model(new PagedQueryModel(this))
    , m_count(new QLabel(this))
    , m_name(new QLineEdit(this))
    , m_number(new QLineEdit(this))
    , m_pinyin(new QLineEdit(this))
    , m_size(new QLineEdit(this))
    , m_barcode(new QLineEdit(this))
    , m_lowStock(new QCheckBox(QStringLiteral("只显示低于预警库存的商品"), this))
    , m_inStock(new QCheckBox(QStringLiteral("只显示库存大于0的商品"), this))
    , m_completer(new QCompleter(this))
    , m_pinyinList(new QStandardItemModel(this))
    , m_treeMenu(new QMenu(this))
    , m_gridMenu(new QMenu(this))
{
    setObjectName(QStringLiteral("TFManGoodsLib"));
    setWindowTitle(QStringLiteral("商品库管理"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The key's presence alone turns the limit on, so an empty "ids" list shows no goods rather
    // than all of them.
    if (args.contains(QStringLiteral("ids"))) {
        m_onlyIdsGiven = true;
        for (const QVariant &v : args.value(QStringLiteral("ids")).toList())
            m_onlyIds << v.toLongLong();
    }

    // Buttons.
    auto *top = new QHBoxLayout;
    addButton("BB_append", QStringLiteral("新增(&A)"), &TFManGoodsLib::BB_appendClick);
    addButton("BB_edit", QStringLiteral("修改(&E)"), &TFManGoodsLib::BB_editClick);
    addButton("BB_delete", QStringLiteral("删除(&D)"), &TFManGoodsLib::BB_deleteClick);
    addButton("BB_export", QStringLiteral("导出(&X)"), &TFManGoodsLib::BB_exportClick);
    addButton("BB_import", QStringLiteral("导入(&I)"), &TFManGoodsLib::BB_importClick);
    addButton("BB_batch", QStringLiteral("批量修改(&B)"), &TFManGoodsLib::BB_batchClick);
    addButton("BB_choose", QStringLiteral("选择(&O)"), &TFManGoodsLib::BB_chooseClick);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The buttons are laid out in this order rather than the order they were created, with choose
    // first.
    for (const char *name : {"BB_choose", "BB_append", "BB_edit", "BB_delete", "BB_export", "BB_import", "BB_batch"})
        top->addWidget(m_buttons.value(QLatin1String(name)));
    top->addStretch();
    top->addWidget(close);
    m_buttons.value(QStringLiteral("BB_choose"))->setVisible(m_chooser);

    // Quick search.
    auto *search = new QGroupBox(QStringLiteral("快速查找"), this);
    auto *grid = new QGridLayout(search);
    // Places a labelled search box on the grid: the label in column 2*column and the edit in the
    // next one, so column 2 gives label 4 and edit 5. Enter in any box runs the search.
    const auto box = [&](QLineEdit *edit, const char *name, const QString &label, int row, int column) {
        edit->setObjectName(QLatin1String(name));
        edit->setClearButtonEnabled(true);
        grid->addWidget(new QLabel(label, search), row, column * 2);
        grid->addWidget(edit, row, column * 2 + 1);
        connect(edit, &QLineEdit::returnPressed, this, &TFManGoodsLib::BB_searchClick);
    };
    box(m_name, "E_goodsName", QStringLiteral("产品名称"), 0, 0);
    box(m_number, "E_goodsNo", QStringLiteral("货号"), 0, 1);
    box(m_pinyin, "CB_goodsPY", QStringLiteral("拼音简称"), 0, 2);
    box(m_size, "E_strDef1", QStringLiteral("规格型号"), 1, 0);
    box(m_barcode, "E_goodsBar", QStringLiteral("条码"), 1, 1);
    addButton("BB_search", QStringLiteral("查找(&F)"), &TFManGoodsLib::BB_searchClick);
    addButton("BB_reset", QStringLiteral("重新查找"), &TFManGoodsLib::BB_resetClick);
    addButton("BB_green", QStringLiteral("只显示绿色标识的记录"), &TFManGoodsLib::BB_greenClick);
    auto *searchButtons = new QHBoxLayout;
    searchButtons->addWidget(m_buttons.value(QStringLiteral("BB_search")));
    searchButtons->addWidget(m_buttons.value(QStringLiteral("BB_reset")));
    // The search and reset buttons fill columns 4 and 5 of the second row, under the pinyin box.
    grid->addLayout(searchButtons, 1, 4, 1, 2);
    m_lowStock->setObjectName(QStringLiteral("CK_lowStock"));
    m_inStock->setObjectName(QStringLiteral("CK_inStock"));
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_lowStock);
    checks->addWidget(m_inStock);
    checks->addWidget(m_buttons.value(QStringLiteral("BB_green")));
    checks->addStretch();
    grid->addLayout(checks, 2, 0, 1, 6);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);

    // The pinyin box offers the goods whose initials start with what was typed; with a large catalogue only a
    // few are looked up at a time.
    m_pinyin->setPlaceholderText(QStringLiteral("输入拼音首字母"));
    m_completer->setModel(m_pinyinList);
    // The list is already filtered by the database in fillPinyinList, so the completer shows it as
    // it is instead of filtering again by prefix.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setCompletionRole(kPinyinRole);
    m_completer->setMaxVisibleItems(12);
    m_pinyin->setCompleter(m_completer);
    // textEdited fires only on user typing, so the setText in the activation handler below does
    // not refill the list.
    connect(m_pinyin, &QLineEdit::textEdited, this, &TFManGoodsLib::fillPinyinList);
    connect(
        m_completer, qOverload<const QModelIndex &>(&QCompleter::activated), this,
        [this](const QModelIndex &index) {
            // A goods chosen from the list is what the user looks for: boxes left from an earlier search go.
            for (QLineEdit *e : {m_name, m_number, m_size, m_barcode})
                e->clear();
            // Replaces the box with the bare pinyin of the entry; the connection is queued so this
            // runs after the completer has finished its own handling of the activation, and the
            // search sees this text.
            m_pinyin->setText(index.data(kPinyinRole).toString());
            BB_searchClick();
        },
        Qt::QueuedConnection);

    // The tree.
    m_tree->setObjectName(QStringLiteral("TV_goodsType"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(150);
    m_tree->setToolTip(QStringLiteral("右击可以增加、修改、删除商品类别"));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_actions.insert(QStringLiteral("typeAdd"),
                     m_treeMenu->addAction(typeMenuText(0), this, &TFManGoodsLib::typeAddClick));
    m_actions.insert(QStringLiteral("typeEdit"),
                     m_treeMenu->addAction(typeMenuText(1), this, &TFManGoodsLib::typeEditClick));
    m_actions.insert(QStringLiteral("typeDelete"),
                     m_treeMenu->addAction(typeMenuText(2), this, &TFManGoodsLib::typeDeleteClick));
    m_treeMenu->addSeparator();
    m_actions.insert(QStringLiteral("typeManage"),
                     m_treeMenu->addAction(typeMenuText(3), this, &TFManGoodsLib::typeManageClick));
    // The item under the cursor becomes current before the menu opens, so the menu acts on it, and
    // updateMenus enables edit and delete only for a real category.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QTreeWidgetItem *item = m_tree->itemAt(pos))
            m_tree->setCurrentItem(item);
        updateMenus();
        m_treeMenu->exec(m_tree->viewport()->mapToGlobal(pos));
    });
    // Choosing a category shows its goods alone; the search boxes are not used here. The root
    // carries id 0, which stands for all categories. A null current item is ignored.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        if (!current)
            return;
        GoodsCatalogue::Criteria c;
        c.typeId = current->data(0, Qt::UserRole).toLongLong();
        openGrid(c);
    });

    // The grid and its menu.
    GoodsCatalogue::setupModel(*m_model);
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QLatin1String(kLayoutFile), QStringLiteral("SecDefault"));
    m_grid->loadLayout();
    m_grid->view()->setObjectName(QStringLiteral("DBG_goods"));
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // Each grid action is kept under its key in m_actions so updateMenus can enable or disable it
    // later.
    const auto gridAction = [this](const char *key, const QString &text, auto slot) {
        m_actions.insert(QLatin1String(key), m_gridMenu->addAction(text, this, slot));
    };
    gridAction("append", QStringLiteral("新增"), &TFManGoodsLib::BB_appendClick);
    gridAction("edit", QStringLiteral("修改"), &TFManGoodsLib::BB_editClick);
    gridAction("delete", QStringLiteral("删除"), &TFManGoodsLib::BB_deleteClick);
    m_gridMenu->addSeparator();
    // These three actions are stored under the registry name of the window they open, so
    // updateMenus can test WindowRegistry::has with the same key.
    m_actions.insert(QStringLiteral("TFSearchGoodsSale"),
                     m_gridMenu->addAction(QStringLiteral("查看销售明细"), this,
                                           [this] { openForGoods(QStringLiteral("TFSearchGoodsSale")); }));
    m_actions.insert(QStringLiteral("TFSearchGoodsBuy"),
                     m_gridMenu->addAction(QStringLiteral("查看进货明细"), this,
                                           [this] { openForGoods(QStringLiteral("TFSearchGoodsBuy")); }));
    m_actions.insert(QStringLiteral("TFStatSaleMonth"),
                     m_gridMenu->addAction(QStringLiteral("月份销售统计"), this,
                                           [this] { openForGoods(QStringLiteral("TFStatSaleMonth")); }));
    m_gridMenu->addSeparator();
    gridAction("export", QStringLiteral("导出"), &TFManGoodsLib::BB_exportClick);
    gridAction("restoreLayout", QStringLiteral("恢复默认排列顺序"), &TFManGoodsLib::restoreLayoutClick);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        updateMenus();
        m_gridMenu->exec(m_grid->view()->viewport()->mapToGlobal(pos));
    });
    // An activated row is chosen in chooser mode and edited otherwise; see rowActivated.
    connect(m_grid, &DataGrid::rowActivated, this, &TFManGoodsLib::rowActivated);

    // Under the grid: the count and the legend of the colours.
    auto *status = new QHBoxLayout;
    m_count->setObjectName(QStringLiteral("L_count"));
    status->addWidget(m_count);
    status->addSpacing(30);
    auto *red = new QLabel(QStringLiteral("库存低于预警库存的商品以红色显示"), this);
    red->setStyleSheet(QStringLiteral("color: red"));
    auto *green = new QLabel(QStringLiteral("成本单价没有填写的商品以绿色显示"), this);
    green->setStyleSheet(QStringLiteral("color: green"));
    status->addWidget(red);
    status->addSpacing(20);
    status->addWidget(green);
    status->addStretch();

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(search);
    rightLayout->addWidget(m_grid, 1);
    rightLayout->addLayout(status);
    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    split->setCollapsible(0, false);
    split->setSizes({190, 910});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);

    // Rights: L6 keeps purchase prices and the stock value from the user (the layout restored above may have
    // shown them, so this comes after it).
    if (DataModule::instance().isForbidden(QStringLiteral("L6"))) {
        m_grid->hideColumns({m_model->columnOf(QStringLiteral("LastPrice")),
                             m_model->columnOf(QStringLiteral("BuyNowPrice")),
                             m_model->columnOf(QStringLiteral("StockMoney"))});
        m_grid->setColumnChooserEnabled(false);
    }
    // Import and batch editing stay disabled unless their windows are registered.
    m_buttons.value(QStringLiteral("BB_import"))->setEnabled(WindowRegistry::has(QStringLiteral("TFGoodsImport")));
    m_buttons.value(QStringLiteral("BB_batch"))->setEnabled(WindowRegistry::has(QStringLiteral("TFBatchGoodsLib")));

    // The scanner's keys reach whichever control has the focus: the window looks at every key first.
    qApp->installEventFilter(this);

    // fillTree selects the root with the tree's signals blocked, so no grid load happens here; the
    // grid is opened explicitly below.
    fillTree(0);
    if (m_chooser) {
        // A bill hands over what the user typed on its line; the matching box is filled and searched.
        bool searched = false;
        // Every non-empty argument fills its own box, so several may be filled and are searched
        // together in one search.
        for (const auto &[key, edit] : {std::pair{"number", m_number}, std::pair{"name", m_name},
                                        std::pair{"pinyin", m_pinyin}, std::pair{"barcode", m_barcode}}) {
            const QString text = args.value(QLatin1String(key)).toString().trimmed();
            if (text.isEmpty())
                continue;
            edit->setText(text);
            searched = true;
        }
        // With nothing handed over, the grid shows all goods, or only the given ids.
        if (searched)
            BB_searchClick();
        else
            openGrid({});
    } else {
        openGrid({});
    }

    // A database error while building the missing-cost warning is reported and does not stop the
    // window from opening.
    try {
        const QString warning = GoodsCatalogue::missingCostWarning();
        if (!warning.isEmpty())
            Prompt::warning(warning);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    resize(1150, 700);
}

TFManGoodsLib::~TFManGoodsLib() = default;

// Creates the named button, connects its clicked signal to the member slot, and registers it under
// its object name so later code can reach it through m_buttons.
QPushButton *TFManGoodsLib::addButton(const char *name, const QString &text, void (TFManGoodsLib::*slot)())
{
    QPushButton *b = namedButton(this, name, text);
    connect(b, &QPushButton::clicked, this, slot);
    m_buttons.insert(QLatin1String(name), b);
    return b;
}

// The buffer is rebuilt around the new clock, so any keys already buffered are dropped.
void TFManGoodsLib::setScanClock(BarcodeScanBuffer::MsecClock clock)
{
    m_scan = BarcodeScanBuffer(std::move(clock));
}

// Rebuilds the tree from the database and selects the category with selectId, or the root when
// none matches. Signals are blocked, so currentItemChanged does not fire and the grid is not
// reloaded; callers that need a fresh grid follow with selectType. If the query fails, the tree
// holds only the root.
void TFManGoodsLib::fillTree(qint64 selectId)
{
    QSignalBlocker block(m_tree);
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有商品类别")});
    root->setData(0, Qt::UserRole, qint64(0));
    QTreeWidgetItem *chosen = root;
    try {
        for (const GoodsTypes::Type &t : GoodsTypes::all()) {
            auto *item = new QTreeWidgetItem(root, {t.name});
            item->setData(0, Qt::UserRole, t.id);
            if (t.id == selectId)
                chosen = item;
        }
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(chosen);
}

// Gives 0 both for the root and when no item is current.
qint64 TFManGoodsLib::selectedTypeId() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    return item ? item->data(0, Qt::UserRole).toLongLong() : 0;
}

// Selecting the item that is already current emits no currentItemChanged, so that case loads the
// grid directly; any other target loads it through the signal. An unknown id picks the root.
void TFManGoodsLib::selectType(qint64 typeId)
{
    QTreeWidgetItem *root = m_tree->topLevelItem(0);
    if (!root)
        return;
    QTreeWidgetItem *target = root;
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->data(0, Qt::UserRole).toLongLong() == typeId)
            target = root->child(i);
    if (m_tree->currentItem() == target) {
        GoodsCatalogue::Criteria c;
        c.typeId = typeId;
        openGrid(c);
    } else {
        m_tree->setCurrentItem(target);
    }
}

// All grid loads pass through here. The criteria are stored before the reload, so reopen repeats
// them even if the reload failed. The count shows the model's rows after the attempt, the first
// row becomes current, and the menus follow the new row count.
void TFManGoodsLib::openGrid(GoodsCatalogue::Criteria criteria)
{
    if (m_onlyIdsGiven)
        criteria.ids = m_onlyIds.isEmpty() ? QList<qint64>{0} : m_onlyIds; // no goods has id 0
    m_criteria = criteria;
    try {
        GoodsCatalogue::setFilter(*m_model, criteria);
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
    m_grid->view()->clearSelection();
    if (m_model->rowCount() > 0)
        m_grid->setCurrentRow(0);
    updateMenus();
}

// Repeats the last load and moves to the goods with key locateId; with 0, or an id no longer in
// the result, the first row stays current.
void TFManGoodsLib::reopen(qint64 locateId)
{
    openGrid(m_criteria);
    if (locateId == 0)
        return;
    try {
        const int row = m_model->rowOfKey(locateId);
        if (row >= 0)
            m_grid->setCurrentRow(row);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

// Builds criteria from the search boxes and check boxes only; typeId is not set, so the tree's
// category does not narrow a search.
GoodsCatalogue::Criteria TFManGoodsLib::searchCriteria() const
{
    GoodsCatalogue::Criteria c;
    c.name = m_name->text().trimmed();
    c.number = m_number->text().trimmed();
    c.pinyin = m_pinyin->text().trimmed();
    c.size = m_size->text().trimmed();
    c.barcode = m_barcode->text().trimmed();
    c.lowStock = m_lowStock->isChecked();
    c.inStock = m_inStock->isChecked();
    return c;
}

// Keys of the selected rows, in the order selectedRows returns them.
QList<qint64> TFManGoodsLib::selectedIds() const
{
    QList<qint64> ids;
    for (int r : m_grid->selectedRows())
        ids << m_model->keyAt(r).toLongLong();
    return ids;
}

// Grid actions need at least one row; the window actions also need their window registered.
// Category edit and delete need a category other than the root. Of the buttons, only edit, delete
// and choose follow the row count here.
void TFManGoodsLib::updateMenus()
{
    const bool rows = m_model->rowCount() > 0;
    for (const char *key : {"append", "edit", "delete", "export"})
        m_actions.value(QLatin1String(key))->setEnabled(rows);
    // The sales and purchase windows register themselves when their subsystems are built.
    for (const char *window : {"TFSearchGoodsSale", "TFSearchGoodsBuy", "TFStatSaleMonth"})
        m_actions.value(QLatin1String(window))->setEnabled(rows && WindowRegistry::has(QLatin1String(window)));
    const bool category = selectedTypeId() != 0;
    m_actions.value(QStringLiteral("typeEdit"))->setEnabled(category);
    m_actions.value(QStringLiteral("typeDelete"))->setEnabled(category);
    m_buttons.value(QStringLiteral("BB_edit"))->setEnabled(rows);
    m_buttons.value(QStringLiteral("BB_delete"))->setEnabled(rows);
    m_buttons.value(QStringLiteral("BB_choose"))->setEnabled(rows);
}

void TFManGoodsLib::BB_searchClick()
{
    // The search button pressed right after a burst of keys is the scanner ending its code with a click.
    if (m_scan.searchPressed()) {
        // The scan is handled later through the event loop, and this click runs no search of its
        // own.
        QMetaObject::invokeMethod(this, &TFManGoodsLib::scanned, Qt::QueuedConnection);
        return;
    }
    openGrid(searchCriteria());
}

// Clears the boxes and ticks without searching; the grid keeps its rows until the next search.
void TFManGoodsLib::BB_resetClick()
{
    for (QLineEdit *e : {m_name, m_number, m_pinyin, m_size, m_barcode})
        e->clear();
    m_lowStock->setChecked(false);
    m_inStock->setChecked(false);
    m_name->setFocus();
}

// Shows only goods without a cost price; the search boxes are ignored but left as they are.
void TFManGoodsLib::BB_greenClick()
{
    GoodsCatalogue::Criteria c;
    c.missingCost = true;
    openGrid(c);
}

// The list is emptied first so no old entries remain; blank text leaves it empty and opens no
// popup.
void TFManGoodsLib::fillPinyinList(const QString &text)
{
    m_pinyinList->clear();
    if (text.trimmed().isEmpty())
        return;
    try {
        for (const GoodsCatalogue::Found &f : GoodsCatalogue::findByPinyin(text, kPinyinListSize)) {
            // Display text is pinyin, name and, when present, size, separated by four spaces:
            // pinyin "BJB", name "笔记本", size "A5" give "BJB    笔记本    A5".
            auto *item = new QStandardItem(f.pinyin + QStringLiteral("    ") + f.name +
                                           (f.size.isEmpty() ? QString() : QStringLiteral("    ") + f.size));
            item->setData(f.pinyin, kPinyinRole);
            m_pinyinList->appendRow(item);
        }
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // complete() opens the popup at once, since no filtering by the completer would open it.
    if (m_pinyinList->rowCount() > 0)
        m_completer->complete();
}

// A new goods needs a category, which is passed to the editor; after an accepted edit the grid
// reloads from the first row.
void TFManGoodsLib::BB_appendClick()
{
    const qint64 typeId = selectedTypeId();
    if (typeId == 0) {
        Prompt::warning(QStringLiteral("请先选择商品类别"));
        m_tree->setFocus();
        return;
    }
    if (WindowRegistry::open(QStringLiteral("TFEditGoodsLib"), {{QStringLiteral("typeId"), typeId}}, this) ==
        QDialog::Accepted)
        reopen();
}

// Edits the current row's goods and, when accepted, reloads and returns to that same goods.
void TFManGoodsLib::BB_editClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const qint64 id = m_model->keyAt(row).toLongLong();
    if (WindowRegistry::open(
            QStringLiteral("TFEditGoodsLib"),
            {{QStringLiteral("goodsId"), id}, {QStringLiteral("title"), QStringLiteral("编辑商品资料")}},
            this) == QDialog::Accepted)
        reopen(id);
}

// GoodsCatalogue::remove reports the goods it would not delete as text lines, shown together in
// one warning. The grid is reloaded whether or not an error occurred.
void TFManGoodsLib::BB_deleteClick()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty())
        return;
    if (!Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        const GoodsCatalogue::RemoveReport report = GoodsCatalogue::remove(ids);
        if (!report.refusals.isEmpty())
            Prompt::warning(report.refusals.join(QStringLiteral("\n")));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    reopen();
}

// Out-of-range rows, including -1 when no row is current, do nothing. In chooser mode the id is
// left in the "chosenGoodsId" property for the opener and the dialog accepts; otherwise the row is
// edited.
void TFManGoodsLib::rowActivated(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    const qint64 id = m_model->keyAt(row).toLongLong();
    if (m_chooser) {
        setProperty("chosenGoodsId", id);
        accept();
        return;
    }
    m_grid->setCurrentRow(row);
    BB_editClick();
}

void TFManGoodsLib::BB_chooseClick()
{
    rowActivated(m_grid->currentRow());
}

void TFManGoodsLib::BB_exportClick()
{
    m_grid->exportWithDialog();
}

void TFManGoodsLib::BB_importClick()
{
    // After an accepted import, zeroMissingCounters runs before the reload; an error from it is
    // reported and the grid is still reloaded.
    if (WindowRegistry::open(QStringLiteral("TFGoodsImport"), {}, this) == QDialog::Accepted) {
        try {
            GoodsCatalogue::zeroMissingCounters();
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
        reopen();
    }
}

void TFManGoodsLib::BB_batchClick()
{
    const int row = m_grid->currentRow();
    // The current goods id is taken before the batch window opens, so the grid can return to it
    // afterwards; with no current row, 0 leaves the first row current.
    const qint64 id = row >= 0 ? m_model->keyAt(row).toLongLong() : 0;
    if (WindowRegistry::open(QStringLiteral("TFBatchGoodsLib"), {}, this) == QDialog::Accepted)
        reopen(id);
}

// Opens a sales or purchase window for the current goods; nothing happens without a current row or
// without that window registered.
void TFManGoodsLib::openForGoods(const QString &window)
{
    const int row = m_grid->currentRow();
    if (row < 0 || !WindowRegistry::has(window))
        return;
    WindowRegistry::open(window, {{QStringLiteral("goodsId"), m_model->keyAt(row).toLongLong()}}, this);
}

// The category ids are recorded before the editor opens and compared afterwards to find the new
// one. If several are new, the last one listed wins; if none is new, the earlier selection is
// kept. fillTree blocks signals, so selectType then loads that category's goods.
void TFManGoodsLib::typeAddClick()
{
    QSet<qint64> before;
    try {
        for (const GoodsTypes::Type &t : GoodsTypes::all())
            before.insert(t.id);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    if (WindowRegistry::open(QStringLiteral("TFEditGoodsType"), {}, this) != QDialog::Accepted)
        return;
    // The new category is selected, so that goods can be added to it at once.
    qint64 added = selectedTypeId();
    try {
        for (const GoodsTypes::Type &t : GoodsTypes::all())
            if (!before.contains(t.id))
                added = t.id;
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    fillTree(added);
    selectType(added);
}

void TFManGoodsLib::typeEditClick()
{
    const qint64 id = selectedTypeId();
    if (id == 0)
        return;
    // The tree is rebuilt to show the new name, with the same category selected.
    if (WindowRegistry::open(QStringLiteral("TFEditGoodsType"), {{QStringLiteral("typeId"), id}}, this) ==
        QDialog::Accepted)
        fillTree(id);
}

void TFManGoodsLib::typeDeleteClick()
{
    const qint64 id = selectedTypeId();
    if (id == 0)
        return;
    const QString name = m_tree->currentItem()->text(0);
    if (!Prompt::ask(QStringLiteral("确定要删除类别：") + name + QStringLiteral("　吗？")))
        return;
    try {
        const GoodsTypes::RemoveResult result = GoodsTypes::remove(id);
        // Only a HasGoods result is refused with its message; any other result is reported as done
        // and the tree is rebuilt on the root.
        if (result == GoodsTypes::RemoveResult::HasGoods) {
            Prompt::warning(GoodsTypes::removeRefusal(result));
            return;
        }
        Prompt::info(QStringLiteral("删除完成。"));
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    fillTree(0);
    selectType(0);
}

void TFManGoodsLib::typeManageClick()
{
    const qint64 id = selectedTypeId();
    // The tree is rebuilt whatever the manage window returns.
    WindowRegistry::open(QStringLiteral("TFManGoodsType"), {}, this);
    // Names may have changed and categories gone: the tree is rebuilt and the same category (by id) selected.
    fillTree(id);
    // After fillTree the current item is the old category, or the root if it is gone, and
    // selectType loads its goods.
    selectType(selectedTypeId());
}

void TFManGoodsLib::restoreLayoutClick()
{
    const QString path = AppHome::filePath(QLatin1String(kLayoutFile));
    if (QFile::exists(path))
        QFile::remove(path);
    // Closing must not write the old layout back.
    m_layoutReset = true;
    // The default layout only appears after reopening, since the grid keeps its current columns.
    Prompt::info(QStringLiteral("操作完成，请关闭该窗口重新打开！"));
}

// take() empties the buffer, so a second queued call finds no code and returns. One Backspace per
// character goes to the control that got the first key of the code; m_erasing lets these synthetic
// keys pass the filter without being fed to the buffer. The code is then searched as a barcode
// alone.
void TFManGoodsLib::scanned()
{
    const QString code = m_scan.take();
    if (code.isEmpty())
        return;
    // Erase what the scanner typed into the focused control before its Enter arrived.
    if (QWidget *target = m_scanTarget.data()) {
        m_erasing = true;
        for (int i = 0; i < code.size(); ++i) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Backspace, Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QCoreApplication::sendEvent(target, &release);
        }
        m_erasing = false;
    }
    for (QLineEdit *e : {m_name, m_number, m_pinyin, m_size})
        e->clear();
    m_barcode->setText(code);
    openGrid(searchCriteria());
    const int rows = m_model->rowCount();
    if (rows == 0)
        Prompt::warning(QStringLiteral("记录不存在！"));
    else if (rows > 1)
        Prompt::warning(QStringLiteral("存在多条记录！"));
    // scanHandled is emitted before a single hit is activated, which in chooser mode accepts and
    // closes the dialog.
    emit scanHandled(code);
    if (rows == 1)
        rowActivated(0);
}

// Only key presses to widgets inside this window are fed to the scan buffer, and never the
// Backspaces sent by scanned.
bool TFManGoodsLib::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || m_erasing || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    if (widget->window() != this)
        return QDialog::eventFilter(watched, event);
    // A key a control ignored travels on to its parents; the filter sees it again there.
    if (event == m_lastKey && m_lastKeyReceiver && holds(watched, m_lastKeyReceiver.data()))
        return QDialog::eventFilter(watched, event);
    m_lastKey = event;
    m_lastKeyReceiver = watched;
    auto *key = static_cast<QKeyEvent *>(event);
    // A completed code consumes the key that ended it and is handled later in the event loop; the
    // first buffered key marks the control that received the scanner's text, for scanned to erase
    // it.
    switch (m_scan.feed(key->key(), key->text())) {
    case BarcodeScanBuffer::Result::Scanned:
        QMetaObject::invokeMethod(this, &TFManGoodsLib::scanned, Qt::QueuedConnection);
        return true;
    case BarcodeScanBuffer::Result::Appended:
        if (m_scan.buffer().size() == 1)
            m_scanTarget = widget;
        break;
    case BarcodeScanBuffer::Result::PassOn:
        break;
    }
    // Enter in the grid chooses or opens the current goods.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && watched == m_grid->view()) {
        rowActivated(m_grid->currentRow());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// After restoreLayoutClick the layout is never saved, so the deleted file stays deleted; otherwise
// a changed layout is saved only if the user agrees.
void TFManGoodsLib::done(int result)
{
    if (!m_layoutReset && m_grid->layoutChanged() &&
        Prompt::ask(QStringLiteral("商品列表布局已经改变，保存当前布局吗？")))
        m_grid->saveLayout();
    QDialog::done(result);
}
