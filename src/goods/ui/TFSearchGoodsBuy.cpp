/*
 * Lists every purchase bill line of the goods given as goodsId in a paged grid and opens the bill
 * of a double-clicked line in TFEditGoodsBuy. setupGoodsLinesModel prepares the model once, and
 * reread reloads it and refreshes the record count. The grid's column layout is loaded at start
 * and saved on closing only when it changed.
 */
#include "TFSearchGoodsBuy.h"

#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "goods/PurchaseBills.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFSearchGoodsBuy::TFSearchGoodsBuy(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_goodsId(args.value(QStringLiteral("goodsId")).toLongLong())
    , m_model(new PagedQueryModel(this))
    , m_grid(new DataGrid(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFSearchGoodsBuy"));
    setWindowTitle(QStringLiteral("商品入库明细查询"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(960, 520);

    m_grid->setObjectName(QStringLiteral("DBG_lines"));
    try {
        // A setup error is shown and the window still opens with the grid bound to the model.
        PurchaseBills::setupGoodsLinesModel(*m_model, m_goodsId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLSearchGoodsBuy.ini"), QStringLiteral("SecDefault"));
    m_grid->loadLayout();
    // Who may not see purchase prices sees the quantities only; the shared layout file stays as it is.
    if (DataModule::instance().isForbidden(QStringLiteral("L6"))) {
        m_grid->hideColumns(
            {m_model->columnOf(QStringLiteral("BuySlavePrice")), m_model->columnOf(QStringLiteral("BuySlaveMoney"))});
        m_grid->setColumnChooserEnabled(false);
    }
    connect(m_grid, &DataGrid::rowActivated, this, &TFSearchGoodsBuy::DBG_linesDblClick);

    m_count->setObjectName(QStringLiteral("L_count"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("双击一行查看该入库单"), this));
    status->addStretch();
    status->addWidget(m_count);
    status->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);
    reread();
}

void TFSearchGoodsBuy::reread()
{
    try {
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // The count is taken after the reload, also when the reload failed.
    m_count->setText(QStringLiteral("记录数：") + QString::number(m_model->rowCount()));
}

void TFSearchGoodsBuy::DBG_linesDblClick(int row)
{
    // Users without the L8 right see the lines but cannot open their bill.
    if (row < 0 || DataModule::instance().isForbidden(QStringLiteral("L8")))
        return;
    const QString number = m_model->value(row, QStringLiteral("BuyNo")).toString();
    if (number.isEmpty())
        return;
    // Only an accepted bill window means the bill may have changed, so only then is the list
    // reread.
    if (WindowRegistry::open(QStringLiteral("TFEditGoodsBuy"), {{QStringLiteral("buyNo"), number}}, this) ==
        QDialog::Accepted) {
        reread();
        // The same row number is selected again, clamped to the last row: row 7 of a list shrunk
        // to 5 rows becomes row 4.
        m_grid->setCurrentRow(qMin(row, m_model->rowCount() - 1));
    }
}

void TFSearchGoodsBuy::done(int result)
{
    // The layout file is written only when the columns were changed, so merely viewing leaves it
    // untouched.
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
    QDialog::done(result);
}
