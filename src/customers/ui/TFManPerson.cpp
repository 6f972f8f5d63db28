/*
 * Shows the customers of the chosen category and its descendants in a paged grid, with buttons and
 * a context menu for editing, deleting, moving and batch work. Selecting a category drives
 * openGrid, which builds the filter through CustomerListQuery and reloads only when it changed.
 * recount resets the colouring rules and restarts the whole-table count in RowRuleCounter, whose
 * result fills the red and green labels. Actions that change data clear m_lastFilter so openGrid
 * cannot skip the reload. Rights from DataModule hide or disable delete, export and the phone
 * columns.
 */
#include "TFManPerson.h"
#include "common/Clock.h"

#include "CategoryTreeWidget.h"
#include "CustomerMove.h"
#include "TFEditPerson.h"
#include "TFManContact.h"
#include "TFShowHideCol.h"

#include "app/ComSettings.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/CustomerListQuery.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerRowRules.h"
#include "customers/MyFields.h"
#include "customers/RowRuleCounter.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

TFManPerson::TFManPerson(QWidget *parent)
    : QDialog(parent)
    , m_tree(new CategoryTreeWidget(this))
    , m_grid(new DataGrid(this))
    , m_model(new PagedQueryModel(this))
    , m_sharedLabel(new QLabel(this))
    , m_notContactedLabel(new QLabel(this))
    , m_count(new QLabel(this))
    , m_days(new QLineEdit(this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("TFManPerson"));
    setWindowTitle(QStringLiteral("客户资料维护"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    auto *top = new QHBoxLayout;
    // addButton files every button in m_buttons under its object name; the toolbar below and the
    // rights checks look them up by that name.
    addButton("BB_append", QStringLiteral("新增(&A)"), &TFManPerson::BB_appendClick);
    addButton("BB_edit", QStringLiteral("修改(&E)"), &TFManPerson::BB_editClick);
    addButton("BB_delete", QStringLiteral("删除(&D)"), &TFManPerson::BB_deleteClick);
    addButton("BB_clear", QStringLiteral("清空(&C)"), &TFManPerson::BB_clearClick);
    addButton("BB_sms", QStringLiteral("发短信(&S)"), &TFManPerson::BB_smsClick);
    addButton("BB_repeat", QStringLiteral("查看重复行(&R)"), &TFManPerson::BB_repeatClick);
    addButton("BB_fillType", QStringLiteral("填充号码类型(&T)"), &TFManPerson::BB_fillTypeClick);
    addButton("BB_move", QStringLiteral("移入其它目录(&M)"), &TFManPerson::BB_moveClick);
    addButton("BB_export", QStringLiteral("导出(&X)"), &TFManPerson::BB_exportClick); // &E is 修改
    addButton("BB_batchEdit", QStringLiteral("批量修改(&B)"), &TFManPerson::BB_batchEditClick);
    addButton("BB_batchBirth", QStringLiteral("批量添加生日提醒(&N)"), &TFManPerson::BB_batchBirthClick);
    addButton("BB_manage", QStringLiteral("管理目录"), &TFManPerson::BB_manageClick);
    // This list sets the toolbar order, which differs from the order the buttons were created in.
    for (const char *name : {"BB_append", "BB_edit", "BB_delete", "BB_clear", "BB_sms", "BB_repeat", "BB_fillType",
                             "BB_move", "BB_batchEdit", "BB_batchBirth", "BB_export", "BB_manage"})
        top->addWidget(m_buttons.value(QLatin1String(name)));
    top->addStretch();
    // The context menu gets an action for every button except BB_manage and BB_export, in QHash
    // iteration order. Each action clicks its button, so a button disabled by rights or a missing
    // window does nothing from the menu either.
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it)
        if (it.key() != QLatin1String("BB_manage") && it.key() != QLatin1String("BB_export"))
            m_menu->addAction(it.value()->text(), it.value(), &QPushButton::click);
    m_menu->addSeparator();
    m_columnsAction =
        m_menu->addAction(QStringLiteral("显示/隐藏列(&H)"), this, [this] { TFShowHideCol::chooseFor(m_grid, this); });

    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("人数"), this));
    status->addWidget(m_count);
    status->addSpacing(20);
    status->addWidget(m_sharedLabel);
    status->addSpacing(20);
    auto *green = new QLabel(QStringLiteral("绿色标识为超过"), this);
    m_green = green;
    status->addWidget(green);
    m_days->setMaximumWidth(50);
    m_days->setObjectName(QStringLiteral("Edt_days"));
    status->addWidget(m_days);
    status->addWidget(m_notContactedLabel);
    status->addStretch();
    m_sharedLabel->setText(QStringLiteral("红色标识为手机号码重复的客户"));
    m_notContactedLabel->setText(QStringLiteral("天没联系的客户"));
    m_sharedLabel->setStyleSheet(QStringLiteral("color: red"));
    m_notContactedLabel->setStyleSheet(QStringLiteral("color: green"));
    m_sharedLabel->installEventFilter(this);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(top);
    rightLayout->addWidget(m_grid);
    rightLayout->addLayout(status);
    auto *split = new QSplitter(this);
    split->addWidget(m_tree);
    split->addWidget(right);
    split->setStretchFactor(1, 4);
    // Wide enough for category names; the user can still drag it.
    m_tree->setMinimumWidth(140);
    split->setCollapsible(0, false);
    split->setSizes({200, 900});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);

    // Tree commands.
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The tree's menu is built anew on each request, so the rename and delete entries follow the
    // current selection.
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        QMenu menu(this);
        const bool on = m_tree->selectedId() != 0;
        // With nothing selected the adds make a top-level category.
        menu.addAction(QStringLiteral("增加同级目录"), m_tree, &CategoryTreeWidget::addSibling);
        menu.addAction(QStringLiteral("增加子级目录"), m_tree, &CategoryTreeWidget::addChild);
        menu.addAction(QStringLiteral("修改所选目录"), m_tree, &CategoryTreeWidget::renameSelected)->setEnabled(on);
        menu.addAction(QStringLiteral("删除所选目录"), m_tree, &CategoryTreeWidget::deleteSelected)->setEnabled(on);
        menu.exec(m_tree->mapToGlobal(pos));
    });
    connect(m_tree, &CategoryTreeWidget::selectedChanged, this, [this] { openGrid(); });

    // The grid.
    CustomerListQuery::setup(*m_model);
    // The rules are attached with 0 and today's date; the first recount passes the stored limit
    // through setDays.
    m_rules = CustomerRowRules::attach(*m_model, 0, Clock::current().today());
    m_counter = new RowRuleCounter(this);
    // Both outcomes emit countsShown, so code waiting on countsPending is released even when the
    // count fails.
    connect(m_counter, &RowRuleCounter::counted, this, [this](const CustomerRowRules::Counts &counts) {
        m_sharedLabel->setText(QStringLiteral("红色标识为手机号码重复的客户(%1)").arg(counts.sharedMobile));
        m_notContactedLabel->setText(QStringLiteral("天没联系的客户(%1)").arg(counts.notContacted));
        emit countsShown();
    });
    connect(m_counter, &RowRuleCounter::failed, this, [this](const QString &message) {
        Prompt::error(message);
        emit countsShown();
    });
    // Column titles come from the custom field captions, so the grid shows the labels set for
    // those fields.
    for (const MyFields::Field &f : MyFields::all())
        m_model->setColumnTitle(f.column, f.caption);
    m_grid->setModel(m_model);
    // The column layout is read from this file and section; done offers to save it back when it
    // changed.
    m_grid->setLayoutFile(QStringLiteral("GLCustomInfo.ini"), QStringLiteral("Sec_qvb"));
    m_grid->loadLayout();
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // On an empty list only the column action and the append action stay enabled; the append
        // action is found by comparing its text with the button's.
        const bool rows = m_model->rowCount() > 0;
        for (QAction *a : m_menu->actions())
            if (a != m_columnsAction && a->text() != m_buttons.value(QStringLiteral("BB_append"))->text())
                a->setEnabled(rows);
        m_menu->exec(m_grid->view()->viewport()->mapToGlobal(pos));
    });
    connect(m_grid, &DataGrid::rowActivated, this, &TFManPerson::BB_editClick);
    connect(m_days, &QLineEdit::editingFinished, this, &TFManPerson::daysEdited);
    m_notContactedLabel->installEventFilter(this);
    green->installEventFilter(this);

    // Rights.
    const auto &dm = DataModule::instance();
    // Forbidding L1 hides delete and clear both on the toolbar and in the context menu, whose
    // actions are matched by their button texts; deleteIds checks L1 again.
    if (dm.isForbidden(QStringLiteral("L1"))) {
        m_buttons.value(QStringLiteral("BB_delete"))->setEnabled(false);
        m_buttons.value(QStringLiteral("BB_delete"))->hide();
        m_buttons.value(QStringLiteral("BB_clear"))->hide();
        for (QAction *a : m_menu->actions())
            if (a->text() == QStringLiteral("删除(&D)") || a->text() == QStringLiteral("清空(&C)"))
                a->setVisible(false);
    }
    m_buttons.value(QStringLiteral("BB_export"))->setEnabled(!dm.isForbidden(QStringLiteral("L3")));
    // Forbidding L14 hides both phone columns and closes both ways of showing them again: the
    // grid's column chooser and the menu's column action.
    if (dm.isForbidden(QStringLiteral("L14"))) {
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("ContactTel")), true);
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("mobileNo")), true);
        m_grid->setColumnChooserEnabled(false);
        m_columnsAction->setEnabled(false);
    }
    // Each of these buttons needs a window that WindowRegistry knows by name; without it the
    // button stays disabled.
    m_buttons.value(QStringLiteral("BB_sms"))->setEnabled(WindowRegistry::has(QStringLiteral("TFSendOneSms")));
    m_buttons.value(QStringLiteral("BB_repeat"))->setEnabled(WindowRegistry::has(QStringLiteral("TFViewRepeat")));
    m_buttons.value(QStringLiteral("BB_batchEdit"))->setEnabled(WindowRegistry::has(QStringLiteral("TFBatchEdit")));
    m_buttons.value(QStringLiteral("BB_batchBirth"))->setEnabled(WindowRegistry::has(QStringLiteral("TFBatchBirth")));

    // The limit is loaded before the first recount and openGrid, so the colouring, the counters
    // and the box all start from the stored value.
    m_daysLimit = ComSettings::fromDataModule().uncontactedDays;
    m_days->setText(QString::number(m_daysLimit));
    recount();
    openGrid();
    resize(1100, 700);
}

TFManPerson::~TFManPerson() = default;

QPushButton *TFManPerson::addButton(const char *name, const QString &text, void (TFManPerson::*slot)())
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    m_buttons.insert(QLatin1String(name), b);
    return b;
}

QPushButton *TFManPerson::button(const QString &objectName) const
{
    return m_buttons.value(objectName);
}

void TFManPerson::selectCategory(qint64 id)
{
    m_tree->select(id);
}

// Redoes everything that depends on the limit or the date: the rules get the current limit and
// today and are cleared, the visible rows are refreshed and the worker counts the whole table
// again.
void TFManPerson::recount()
{
    m_rules->setDays(m_daysLimit, Clock::current().today());
    m_rules->clear();
    m_model->refreshRows();
    startCounting();
}

bool TFManPerson::countsPending() const
{
    return m_counter->pending();
}

void TFManPerson::startCounting()
{
    m_counter->start(m_daysLimit, Clock::current().today());
}

void TFManPerson::openGrid(bool onlyNotContacted)
{
    const qint64 node = m_tree->selectedId();
    // With no category selected, ids stays empty and the filter is built from an empty list.
    const QList<qint64> ids = node ? m_tree->tree().withDescendants(node) : QList<qint64>();
    m_shownNotContactedDays = onlyNotContacted ? m_daysLimit : 0;
    CustomerListQuery::setFilter(*m_model, ids, m_shownNotContactedDays);
    // The reload is skipped when the filter text and values equal those of the last load and rows
    // are shown. Reselecting the same category therefore costs nothing, while an empty previous
    // result or the not-contacted view always reloads. Callers clear m_lastFilter to force a
    // reload.
    if (m_model->filter() == m_lastFilter && m_model->filterValues() == m_lastValues && m_model->rowCount() > 0 &&
        !onlyNotContacted)
        return;
    m_lastFilter = m_model->filter();
    m_lastValues = m_model->filterValues();
    // Each reload returns to the default sort order.
    m_model->setSortKeys(m_model->defaultSortKeys());
    try {
        m_model->reload();
    } catch (const DbError &e) {
        // A load error is shown, and the count label and the selection are still updated from
        // whatever the model holds.
        Prompt::error(e.message());
    }
    m_count->setText(QString::number(m_model->rowCount()));
    m_grid->view()->clearSelection();
}

QList<qint64> TFManPerson::selectedIds() const
{
    QList<qint64> ids;
    for (int r : m_grid->selectedRows())
        ids << m_model->keyAt(r).toLongLong();
    return ids;
}

void TFManPerson::locate(qint64 customId)
{
    // Clearing the last filter forces openGrid to reload, so a customer just added or changed is
    // in the model before rowOfKey looks for its row.
    m_lastFilter.clear();
    openGrid();
    m_grid->setCurrentRow(m_model->rowOfKey(customId));
}

void TFManPerson::BB_appendClick()
{
    // With no category chosen, the default category is used when the tree contains it, else the
    // single category of a one-node tree; otherwise the user must pick one. For example, a tree
    // holding only node 5, with a default that is not in it, gives node 5.
    qint64 node = m_tree->selectedId();
    if (!node) {
        // Nothing chosen: the default category, or the only one there is (a new database has just that).
        const CategoryTree &tree = m_tree->tree();
        const qint64 preferred = CategoryTree::defaultNode();
        if (tree.contains(preferred))
            node = preferred;
        else if (tree.nodes().size() == 1)
            node = tree.nodes().first().id;
    }
    if (!node) {
        Prompt::warning(QStringLiteral("请从左边树中选择目录。"));
        return;
    }
    TFEditPerson editor({{QStringLiteral("nodeId"), node},
                         {QStringLiteral("nodeName"), m_tree->tree().name(node)},
                         {QStringLiteral("title"), QStringLiteral("新增客户资料")}},
                        this);
    // The editor's saved signal reports the new customer's id, which locate selects after the
    // reload.
    qint64 saved = 0;
    connect(&editor, &TFEditPerson::saved, this, [&saved](qint64 id) { saved = id; });
    if (editor.exec() == QDialog::Accepted) {
        recount();
        locate(saved);
    }
}

void TFManPerson::BB_editClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const qint64 id = m_model->keyAt(row).toLongLong();
    TFEditPerson editor({{QStringLiteral("customId"), id}, {QStringLiteral("title"), QStringLiteral("编辑客户资料")}},
                        this);
    if (editor.exec() == QDialog::Accepted) {
        recount();
        locate(id);
    }
}

void TFManPerson::deleteIds(const QList<qint64> &ids)
{
    if (ids.isEmpty() || DataModule::instance().isForbidden(QStringLiteral("L1")))
        return;
    if (!Prompt::ask(QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告")))
        return;
    try {
        // Customers whose card still has a balance need a second confirmation, and the message
        // names at most the first 20. Declining returns before anything is deleted or reloaded.
        const QStringList withBalance = CustomerRepository::namesWithBalance(ids);
        if (!withBalance.isEmpty() &&
            !Prompt::ask(QStringLiteral("以下客户的会员卡还有余额：") +
                             withBalance.mid(0, 20).join(QStringLiteral("、")) + QStringLiteral("\n\r确定要删除吗？"),
                         QStringLiteral("警告")))
            return;
        const auto result = CustomerRepository::remove(ids);
        // Each customer that remove refuses for having sales records gets its own warning by name.
        for (const QString &name : result.refusedNames)
            Prompt::warning(QStringLiteral("客户：") + name + QStringLiteral(" 有销售记录，不能删除！"));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_lastFilter.clear();
    recount();
    openGrid();
}

void TFManPerson::BB_deleteClick()
{
    deleteIds(selectedIds());
}

void TFManPerson::BB_clearClick()
{
    // Clear deletes every key that m_model->allKeys() lists, not just the selection; selecting all
    // rows shows the user which rows are meant.
    m_grid->selectAllRows();
    QList<qint64> ids;
    for (const QVariant &k : m_model->allKeys())
        ids << k.toLongLong();
    deleteIds(ids);
}

void TFManPerson::BB_smsClick()
{
    QStringList numbers;
    // Only selected rows with a non-empty mobile number contribute; the window receives them as
    // one string joined by ';'.
    for (int r : m_grid->selectedRows()) {
        const QString m = m_model->value(r, QStringLiteral("mobileNo")).toString();
        if (!m.isEmpty())
            numbers << m;
    }
    WindowRegistry::open(QStringLiteral("TFSendOneSms"), {{QStringLiteral("mobileNo"), numbers.join(QLatin1Char(';'))}},
                         this);
}

void TFManPerson::BB_repeatClick()
{
    // An Accepted result from the duplicate view is taken as a data change, so the counters and
    // the grid reload.
    if (WindowRegistry::open(QStringLiteral("TFViewRepeat"), {}, this) == QDialog::Accepted) {
        m_lastFilter.clear();
        recount();
        openGrid();
    }
}

void TFManPerson::BB_fillTypeClick()
{
    if (!Prompt::ask(QStringLiteral(
            "确定要填充手机号码类型吗？\n\r例如，139开头的手机号码类型为移动，130开头的手机号码类型为联通，等等。")))
        return;
    // Every key in the model gets its carrier filled, whatever the selection; refreshRows then
    // updates the visible rows without reloading the list.
    QList<qint64> ids;
    for (const QVariant &k : m_model->allKeys())
        ids << k.toLongLong();
    try {
        CustomerRepository::fillCarrier(ids);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    m_model->refreshRows();
    Prompt::info(QStringLiteral("填充完成。"));
}

void TFManPerson::BB_moveClick()
{
    moveChosenCustomers(this, *m_grid, selectedIds(), [this] {
        m_lastFilter.clear();
        openGrid();
    });
}

void TFManPerson::BB_batchEditClick()
{
    QVariantList ids;
    for (qint64 id : selectedIds())
        ids << id;
    if (ids.isEmpty())
        return;
    if (WindowRegistry::open(QStringLiteral("TFBatchEdit"), {{QStringLiteral("customIds"), ids}}, this) ==
        QDialog::Accepted) {
        // A batch edit keeps the filter, so the rows are refreshed in place and only the rules and
        // counters are redone.
        m_rules->clear();
        m_model->refreshRows();
        startCounting();
    }
}

// The birthday window lists the customers of the shown list that have no birthday reminder yet.
void TFManPerson::BB_batchBirthClick()
{
    const qint64 node = m_tree->selectedId();
    QVariantList nodes;
    // Without a selected category the node list is empty; the not-contacted days tell the window
    // whether the grid shows only not-contacted customers.
    if (node)
        for (qint64 id : m_tree->tree().withDescendants(node))
            nodes << id;
    if (WindowRegistry::open(QStringLiteral("TFBatchBirth"),
                             {{QStringLiteral("nodeIds"), nodes},
                              {QStringLiteral("notContactedDays"), m_shownNotContactedDays},
                              {QStringLiteral("withoutReminder"), true}},
                             this) == QDialog::Accepted)
        m_model->refreshRows();
}

void TFManPerson::BB_manageClick()
{
    TFManContact manager(this);
    if (manager.exec() == QDialog::Accepted) {
        // After the manager reports a change, the tree is rebuilt and left without a current item,
        // and the grid is forced to reload.
        m_tree->reload();
        m_tree->setCurrentItem(nullptr);
        m_lastFilter.clear();
        openGrid();
    }
}

void TFManPerson::BB_exportClick()
{
    if (DataModule::instance().isForbidden(QStringLiteral("L3")))
        return;
    m_grid->exportWithDialog();
}

void TFManPerson::daysEdited()
{
    bool ok = false;
    // The box must hold a whole number of zero or more: "abc" or "-3" keeps the focus in the box
    // with a warning, and entering the current value again changes nothing.
    const int n = m_days->text().trimmed().toInt(&ok);
    if (!ok || n < 0) {
        Prompt::warning(QStringLiteral("请填写数值。"));
        m_days->setFocus();
        return;
    }
    if (n == m_daysLimit)
        return;
    try {
        ComSettings::saveUncontactedDays(n);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // The new limit is taken only after it was stored, so a DbError leaves the old limit in place.
    m_daysLimit = n;
    recount();
}

void TFManPerson::showNotContacted()
{
    if (m_daysLimit < 1)
        return; // with no limit there is nothing to show
    // openGrid(true) always reloads and records the limit in m_shownNotContactedDays for the
    // birthday window.
    openGrid(true);
}

void TFManPerson::done(int result)
{
    if (m_grid->layoutChanged() && Prompt::ask(QStringLiteral("客户列表布局已经改变，保存当前布局吗？")))
        m_grid->saveLayout();
    QDialog::done(result);
}

bool TFManPerson::eventFilter(QObject *watched, QEvent *event)
{
    // Mouse releases on the labels act as links; the event still goes on to the base filter, so
    // the labels otherwise behave as usual.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == m_sharedLabel)
            BB_repeatClick();
        else if (watched == m_notContactedLabel || watched == m_green)
            showNotContacted();
    }
    return QDialog::eventFilter(watched, event);
}
