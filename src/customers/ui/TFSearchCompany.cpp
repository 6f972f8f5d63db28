/*
 * Lets the user pick a company name from the names query that CustomerCompanies sets up on a paged
 * model. Each look-up goes through showNames: it builds a where clause and its values with
 * namesFilter, in either Similar or Contains mode. It then reloads the model and moves to the
 * first row. The constructor runs the first look-up on the name passed in; the search button and
 * Enter run later look-ups. OK, or activating a row, reads the current row's "company" value into
 * the dialog's "company" property and accepts.
 */
#include "TFSearchCompany.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "common/Prompt.h"
#include "customers/CustomerCompanies.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>

TFSearchCompany::TFSearchCompany(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_text(new QLineEdit(this))
    , m_grid(new DataGrid(this))
    , m_model(new PagedQueryModel(this))
{
    setObjectName(QStringLiteral("TFSearchCompany"));
    setWindowTitle(QStringLiteral("单位名称查询"));
    m_text->setObjectName(QStringLiteral("Edt_company"));
    // A missing "company" argument leaves the box empty, and the first look-up runs on empty text.
    m_text->setText(args.value(QStringLiteral("company")).toString());

    CustomerCompanies::setupNames(*m_model);
    m_grid->setModel(m_model);
    // Single selection means OK always refers to exactly one row.
    m_grid->view()->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->view()->horizontalHeader()->setStretchLastSection(true);
    m_grid->setColumnChooserEnabled(false);
    // A double-clicked row is taken exactly as if OK were pressed.
    connect(m_grid, &DataGrid::rowActivated, this, &TFSearchCompany::BB_okClick);

    QPushButton *search = namedButton(this, "BB_search", QStringLiteral("查询"));
    QPushButton *ok = namedButton(this, "BB_ok", QStringLiteral("确定(&O)"));
    QPushButton *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));
    connect(search, &QPushButton::clicked, this, &TFSearchCompany::BB_searchClick);
    connect(ok, &QPushButton::clicked, this, &TFSearchCompany::BB_okClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_text, &QLineEdit::returnPressed, this, &TFSearchCompany::BB_searchClick);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("单位名称"), this));
    top->addWidget(m_text, 1);
    top->addWidget(search);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    layout->addLayout(bottom);
    resize(420, 460);

    // The editor opens it on a typed name to offer the companies like it; its button opens a search.
    showNames(m_text->text(), !args.value(QStringLiteral("search")).toBool());
}

// Similar is used only for the opening look-up when no "search" flag is given. Every later search
// uses Contains.
void TFSearchCompany::showNames(const QString &text, bool similar)
{
    const CustomerCompanies::Filter f = CustomerCompanies::namesFilter(
        text, similar ? CustomerCompanies::Match::Similar : CustomerCompanies::Match::Contains);
    m_model->setFilter(f.where, f.values);
    try {
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
        return;
    }
    // Making the first row current lets OK take the top match without a click. This step is
    // skipped after a failed read, which leaves the current row as it was.
    m_grid->setCurrentRow(0);
}

void TFSearchCompany::BB_searchClick()
{
    // The search button and Enter always use Contains mode, whatever mode the dialog was opened
    // in.
    showNames(m_text->text(), false);
}

void TFSearchCompany::BB_okClick()
{
    const int row = m_grid->currentRow();
    // With no current row, or a row whose company is empty, the name is empty. The warning then
    // keeps the dialog open.
    const QString name = row >= 0 ? m_model->value(row, QStringLiteral("company")).toString() : QString();
    if (name.isEmpty()) {
        Prompt::warning(QStringLiteral("请选择单位名称。"));
        return;
    }
    // The opener reads this property back through chosen().
    setProperty("company", name);
    accept();
}
