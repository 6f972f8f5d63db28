/*
 * Two grids, each over a PagedQueryModel: the companies, filtered by the company box, and the
 * customers of the current company. A change of the current company row calls showMembers, which
 * re-filters and reloads the customer model. reloadGroups refreshes both grids and can return to a
 * company by its key. Add and edit open TFEditPerson through WindowRegistry, then reload both
 * grids and select the company and the customer again.
 */
#include "TFCompanyUser.h"

#include "TFEditPerson.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerListQuery.h"
#include "customers/MyFields.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

TFCompanyUser::TFCompanyUser(QWidget *parent)
    : QDialog(parent)
    , m_company(new QLineEdit(this))
    , m_groupGrid(new DataGrid(this))
    , m_memberGrid(new DataGrid(this))
    , m_groups(new PagedQueryModel(this))
    , m_members(new PagedQueryModel(this))
    , m_total(new QLabel(this))
{
    setObjectName(QStringLiteral("TFCompanyUser"));
    setWindowTitle(QStringLiteral("按企业管理客户"));
    m_company->setObjectName(QStringLiteral("Edt_company"));
    m_total->setObjectName(QStringLiteral("lblTotal"));

    CustomerCompanies::setupGroups(*m_groups);
    m_groupGrid->setModel(m_groups);
    m_groupGrid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_groupGrid->view()->horizontalHeader()->setStretchLastSection(true);
    m_groupGrid->setColumnChooserEnabled(false);

    CustomerListQuery::setup(*m_members);
    // Each user-defined field gets its caption from MyFields as its column title.
    for (const MyFields::Field &f : MyFields::all())
        m_members->setColumnTitle(f.column, f.caption);
    m_memberGrid->setModel(m_members);
    // The numbers stay hidden from a user who may not see them, as in every customer grid.
    if (DataModule::instance().isForbidden(QStringLiteral("L14"))) {
        m_memberGrid->hideColumns(
            {m_members->columnOf(QStringLiteral("ContactTel")), m_members->columnOf(QStringLiteral("mobileNo"))});
        // The column chooser is turned off as well, so the hidden number columns cannot be shown
        // again from this grid.
        m_memberGrid->setColumnChooserEnabled(false);
    }
    connect(m_groupGrid->view()->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { showMembers(); });
    connect(m_memberGrid, &DataGrid::rowActivated, this, &TFCompanyUser::BB_editClick);

    QPushButton *search = namedButton(this, "BB_search", QStringLiteral("查询"));
    QPushButton *clear = namedButton(this, "BB_clear", QStringLiteral("清除"));
    QPushButton *append = namedButton(this, "BB_append", QStringLiteral("新增(&A)"));
    QPushButton *edit = namedButton(this, "BB_edit", QStringLiteral("修改(&E)"));
    QPushButton *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(search, &QPushButton::clicked, this, &TFCompanyUser::BB_searchClick);
    connect(clear, &QPushButton::clicked, this, &TFCompanyUser::BB_clearClick);
    connect(append, &QPushButton::clicked, this, &TFCompanyUser::BB_appendClick);
    connect(edit, &QPushButton::clicked, this, &TFCompanyUser::BB_editClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_company, &QLineEdit::returnPressed, this, &TFCompanyUser::BB_searchClick);
    // Add and edit are enabled only when a TFEditPerson window is registered.
    append->setEnabled(WindowRegistry::has(QStringLiteral("TFEditPerson")));
    edit->setEnabled(WindowRegistry::has(QStringLiteral("TFEditPerson")));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("公司名称"), this));
    top->addWidget(m_company, 1);
    top->addWidget(search);
    top->addWidget(clear);
    top->addSpacing(20);
    top->addWidget(m_total);
    top->addStretch();
    auto *commands = new QHBoxLayout;
    commands->addWidget(append);
    commands->addWidget(edit);
    commands->addStretch();
    commands->addWidget(close);
    auto *lower = new QWidget(this);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(m_memberGrid);
    lowerLayout->addLayout(commands);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_groupGrid);
    split->addWidget(lower);
    split->setSizes({260, 380});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split);
    resize(1000, 680);

    reloadGroups();
}

CustomerCompanies::Group TFCompanyUser::currentGroup() const
{
    return CustomerCompanies::groupAt(*m_groups, m_groupGrid->currentRow());
}

void TFCompanyUser::reloadGroups(const QString &groupKey)
{
    // If the reload fails, the error is shown, but the count and the selection are still set from
    // whatever the model holds.
    CustomerCompanies::setGroupsFilter(*m_groups, m_company->text());
    try {
        m_groups->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
    m_total->setText(QStringLiteral("公司总数：") + QString::number(m_groups->rowCount()));
    int row = 0;
    if (!groupKey.isEmpty()) {
        try {
            // rowOfKey returns a negative row for a key that is no longer there. qMax turns it
            // into the first row, so -1 becomes row 0. A failed lookup also gives row 0.
            row = qMax(0, m_groups->rowOfKey(groupKey));
        } catch (const DbError &) {
            row = 0;
        }
    }
    m_groupGrid->setCurrentRow(row);
    // Called directly, so the customers are refreshed even when the current row stayed the same.
    showMembers();
}

void TFCompanyUser::showMembers()
{
    const CustomerCompanies::Group g = currentGroup();
    // A group whose nodeId is 0 gets a filter that matches no rows.
    if (g.nodeId == 0)
        m_members->setFilter(QStringLiteral("1 = 0")); // no company: no customers
    else
        CustomerCompanies::setMembersFilter(*m_members, g);
    try {
        m_members->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
    m_memberGrid->setCurrentRow(0);
}

void TFCompanyUser::BB_searchClick()
{
    reloadGroups();
}

void TFCompanyUser::BB_clearClick()
{
    m_company->clear();
    reloadGroups();
}

void TFCompanyUser::BB_appendClick()
{
    // The new customer's category is chosen here. Without a company, it is the default node if the
    // tree holds it, else the only node when exactly one exists, else none. For example, a default
    // of 3 that is absent and a tree holding only node 5 give node 5. With a company, the customer
    // takes the company's node and copies fields from the current customer, or from the first one
    // when none is current.
    const CustomerCompanies::Group g = currentGroup();
    QVariantMap args{{QStringLiteral("title"), QStringLiteral("新增客户资料")}};
    QList<QPair<QString, QString>> inherited;
    if (g.nodeId == 0) {
        // No company yet: the default category, or the only one there is (a new database gets its first here).
        try {
            const CategoryTree tree;
            qint64 node = CategoryTree::defaultNode();
            if (!tree.contains(node))
                node = tree.nodes().size() == 1 ? tree.nodes().first().id : 0;
            if (node)
                args.insert(QStringLiteral("nodeId"), node);
        } catch (const DbError &e) {
            Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
            return;
        }
    } else {
        args.insert(QStringLiteral("nodeId"), g.nodeId);
        args.insert(QStringLiteral("nodeName"), g.nodeName);
        int row = m_memberGrid->currentRow();
        if (row < 0 && m_members->rowCount() > 0)
            row = 0;
        try {
            if (row >= 0)
                inherited = CustomerCompanies::inheritedFields(m_members->keyAt(row).toLongLong());
        } catch (const DbError &e) {
            Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
            return;
        }
    }
    // The unique_ptr owns the window and deletes it on every return. A window that is not a
    // TFEditPerson is dropped without opening.
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TFEditPerson"), args, this));
    auto *editor = qobject_cast<TFEditPerson *>(w.get());
    if (!editor)
        return;
    // Filled after the editor took its new-record snapshot: the values count as typed and are saved.
    for (const auto &[column, value] : inherited)
        if (!value.isEmpty())
            editor->setText(column, value);
    qint64 saved = 0;
    connect(editor, &TFEditPerson::saved, this, [&saved](qint64 id) { saved = id; });
    if (editor->exec() != QDialog::Accepted)
        return;
    // The company key is read before the reload changes the rows. Without a company there is no
    // key, so the first company becomes current.
    const QString key = g.nodeId != 0 ? m_groups->keyAt(m_groupGrid->currentRow()).toString() : QString();
    reloadGroups(key);
    if (saved)
        m_memberGrid->setCurrentRow(m_members->rowOfKey(saved));
}

void TFCompanyUser::BB_editClick()
{
    // Warns and stops when no customer is current. After an accepted edit, both grids reload, the
    // same company stays current and the edited customer is selected again by its id.
    const int row = m_memberGrid->currentRow();
    if (row < 0) {
        Prompt::warning(QStringLiteral("请选择要修改的客户。"));
        return;
    }
    const QVariant id = m_members->keyAt(row);
    if (WindowRegistry::open(
            QStringLiteral("TFEditPerson"),
            {{QStringLiteral("customId"), id}, {QStringLiteral("title"), QStringLiteral("编辑客户资料")}},
            this) != QDialog::Accepted)
        return;
    reloadGroups(m_groups->keyAt(m_groupGrid->currentRow()).toString());
    m_memberGrid->setCurrentRow(m_members->rowOfKey(id));
}
