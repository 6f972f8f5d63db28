/*
 * Shows, in a modal grid, the customers whose ids the caller passes in, read through the shared
 * customer list query. The constructor builds an id filter, loads the model and attaches it to the
 * grid. Activating a row opens the customer editor on that row's key through the window registry.
 */
#include "TFRepeatList.h"

#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/CustomerListQuery.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFRepeatList::TFRepeatList(const QList<qint64> &customIds, QWidget *parent)
    : QDialog(parent)
    , m_grid(new DataGrid(this))
    , m_model(new PagedQueryModel(this))
{
    setObjectName(QStringLiteral("TFRepeatList"));
    setWindowTitle(QStringLiteral("重复客户列表"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    CustomerListQuery::setup(*m_model);
    QStringList marks;
    QVariantList values;
    // Only the first 500 ids are used. Each id gets one placeholder and one bound value in the
    // same order, so three ids give "c.CustomId IN (?,?,?)" with those three values.
    for (qint64 id : customIds.mid(0, 500)) {
        marks << QStringLiteral("?");
        values << id;
    }
    // With no ids the filter becomes "1 = 0", which matches no row. This avoids an "IN ()" clause,
    // which is not valid SQL.
    m_model->setFilter(marks.isEmpty() ? QStringLiteral("1 = 0")
                                       : QStringLiteral("c.CustomId IN (%1)").arg(marks.join(QLatin1Char(','))),
                       values);
    // A failed read only shows the message. The dialog still opens and the grid is attached to
    // whatever the model holds.
    try {
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_grid->setModel(m_model);
    // Under right L14 both phone columns are hidden. The column chooser is also turned off.
    if (DataModule::instance().isForbidden(QStringLiteral("L14"))) {
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("ContactTel")), true);
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("mobileNo")), true);
        m_grid->setColumnChooserEnabled(false);
    }
    connect(m_grid, &DataGrid::rowActivated, this, &TFRepeatList::viewCurrent);
    resize(900, 400);
}

void TFRepeatList::viewCurrent()
{
    const int row = m_grid->currentRow();
    // Activation with no current row opens nothing.
    if (row < 0)
        return;
    WindowRegistry::open(
        QStringLiteral("TFEditPerson"),
        {{QStringLiteral("customId"), m_model->keyAt(row)}, {QStringLiteral("title"), QStringLiteral("查看客户资料")}},
        this);
}
