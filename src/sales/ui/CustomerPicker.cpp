/*
 * A modal dialog that finds customers by number, name, company or phone and returns the chosen
 * customer's id. The constructor builds a search row, a five-column table and the buttons, then
 * runs a first search with the text it was given. Every cell stores the customer id under
 * Qt::UserRole. Choosing a row by OK or double click stores that id in m_chosen and accepts.
 * Adding a customer through the TFEditPerson editor accepts with the new id at once. pickCustomer
 * wraps exec and returns the id only on acceptance with a positive id.
 */
#include "CustomerPicker.h"

#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/CustomerPicks.h"
#include "data/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>

CustomerPicker::CustomerPicker(const QString &text, QWidget *parent)
    : QDialog(parent)
    , m_search(new QLineEdit(text, this))
    , m_list(new QTableWidget(this))
{
    setObjectName(QStringLiteral("CustomerPicker"));
    setWindowTitle(QStringLiteral("选择客户"));
    resize(720, 460);
    m_search->setObjectName(QStringLiteral("E_search"));
    m_search->setPlaceholderText(QStringLiteral("客户编号、姓名、单位或电话"));
    auto *search = namedButton(this, "BB_search", QStringLiteral("查找(&F)"));
    auto *ok = namedButton(this, "BB_ok", QStringLiteral("确定(&O)"));
    auto *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消"));
    // A shop's first sale often is to a customer not yet on file: adding one here takes it at once.
    auto *add = namedButton(this, "BB_add", QStringLiteral("新增客户(&N)"));
    // The add button stays disabled when no TFEditPerson window is registered, since BB_addClick
    // could not create one.
    add->setEnabled(WindowRegistry::has(QStringLiteral("TFEditPerson")));
    connect(add, &QPushButton::clicked, this, &CustomerPicker::BB_addClick);
    // With no button auto-default, Enter in the search box runs only the search and does not
    // trigger OK or add.
    for (QPushButton *b : {search, ok, cancel, add})
        b->setAutoDefault(false);
    connect(m_search, &QLineEdit::returnPressed, this, &CustomerPicker::BB_searchClick);
    connect(search, &QPushButton::clicked, this, &CustomerPicker::BB_searchClick);
    connect(ok, &QPushButton::clicked, this, &CustomerPicker::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_list->setObjectName(QStringLiteral("DBG_customers"));
    m_list->setColumnCount(5);
    m_list->setHorizontalHeaderLabels({QStringLiteral("客户编号"), QStringLiteral("姓名"), QStringLiteral("单位名称"),
                                       QStringLiteral("手机"), QStringLiteral("电话")});
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->horizontalHeader()->resizeSection(2, 200);
    connect(m_list, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找"), this));
    top->addWidget(m_search, 1);
    top->addWidget(search);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(add);
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);
    // The list is filled straight away, so text handed in by the caller already shows its matches.
    BB_searchClick();
}

// When the query throws, the error is shown and picks stays empty, so the table is cleared to zero
// rows. After a search that finds rows, the first row is made current so OK works without a click.
void CustomerPicker::BB_searchClick()
{
    QList<CustomerPicks::Pick> picks;
    try {
        picks = CustomerPicks::find(m_search->text());
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_list->setRowCount(int(picks.size()));
    for (int row = 0; row < picks.size(); ++row) {
        const CustomerPicks::Pick &p = picks.at(row);
        const QStringList cells{p.customNo, p.name, p.company, p.mobile, p.telephone};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // The id goes on every cell, although choose reads it only from column 0.
            item->setData(Qt::UserRole, p.id);
            m_list->setItem(row, c, item);
        }
    }
    if (!picks.isEmpty())
        m_list->setCurrentCell(0, 1);
}

// The editor is deleted when this returns; a window that is not a QDialog does nothing. m_added is
// reset so an id from an earlier addition is not reused. The string-based connect is resolved at
// run time because the editor is known here only as a QDialog. When nothing was saved, the list is
// searched again.
void CustomerPicker::BB_addClick()
{
    std::unique_ptr<QWidget> editor(WindowRegistry::create(QStringLiteral("TFEditPerson"), {}, this));
    auto *dialog = qobject_cast<QDialog *>(editor.get());
    if (!dialog)
        return;
    m_added = 0;
    // The editor tells the id of each customer it saved; the last one is the one the user just added.
    connect(dialog, SIGNAL(saved(qint64)), this, SLOT(customerSaved(qint64)));
    dialog->exec();
    if (m_added > 0) {
        m_chosen = m_added;
        accept();
        return;
    }
    BB_searchClick();
}

void CustomerPicker::customerSaved(qint64 customId)
{
    m_added = customId;
}

void CustomerPicker::BB_okClick()
{
    // With no current row, OK only warns and the dialog stays open.
    if (m_list->currentRow() < 0) {
        Prompt::warning(QStringLiteral("请选择客户！"));
        return;
    }
    choose(m_list->currentRow());
}

void CustomerPicker::choose(int row)
{
    // A row without an item in column 0 is ignored, and the dialog stays open.
    const QTableWidgetItem *item = m_list->item(row, 0);
    if (!item)
        return;
    m_chosen = item->data(Qt::UserRole).toLongLong();
    accept();
}

std::optional<qint64> pickCustomer(QWidget *owner, const QString &text)
{
    CustomerPicker picker(text, owner);
    // Cancel, or an accepted dialog without a positive id, both give nullopt.
    if (picker.exec() != QDialog::Accepted || picker.chosenId() <= 0)
        return std::nullopt;
    return picker.chosenId();
}
