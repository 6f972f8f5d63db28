/*
 * A dialog for editing many goods at once. It loads the goods query into a PagedQueryModel, wraps
 * that in a GoodsBatchModel that collects the edited cells, and shows it in a DataGrid whose
 * column layout is kept in an ini file. Save first commits any open cell editor and hands the
 * model's changes to GoodsCatalogue::updateAll. On success it clears the changes, refreshes the
 * rows and accepts. A refusal or a database error keeps the dialog open with the changes still
 * held. Every close goes through done, which offers to save a changed layout.
 */
#include "TFBatchGoodsLib.h"

#include "GoodsBatchModel.h"

#include "app/ui/DataGrid.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"
#include "goods/GoodsCatalogue.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFBatchGoodsLib::TFBatchGoodsLib(QWidget *parent)
    : QDialog(parent)
    , m_source(new PagedQueryModel(this))
    , m_model(nullptr)
    , m_grid(new DataGrid(this))
    , m_count(new QLabel(this))
    , m_save(new QPushButton(QStringLiteral("保存(&S)"), this))
{
    setObjectName(QStringLiteral("TFBatchGoodsLib"));
    setWindowTitle(QStringLiteral("批量修改商品信息"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // The L6 right decides what the batch model is told, which cost columns are hidden, and
    // whether the column chooser stays available.
    const bool guarded = DataModule::instance().isForbidden(QStringLiteral("L6"));

    // The source is set up before the batch model is built over it and before columnOf is asked
    // for the fields to hide.
    GoodsCatalogue::setupBatchModel(*m_source);
    m_model = new GoodsBatchModel(m_source, guarded, this);
    connect(m_model, &GoodsBatchModel::refused, this, [](const QString &text) { Prompt::warning(text); });
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLBatchGoods.ini"), QStringLiteral("Sec_qvb"));
    m_grid->loadLayout();
    m_grid->view()->setObjectName(QStringLiteral("DBG_goods"));
    // AnyKeyPressed lets typing start an edit at once; with SelectItems the grid works cell by
    // cell, not row by row.
    m_grid->view()->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed);
    m_grid->view()->setSelectionBehavior(QAbstractItemView::SelectItems);
    if (guarded) {
        // Hiding alone would not hold while the column chooser could show these columns again, so
        // the chooser is turned off as well.
        for (const char *field : {"LastPrice", "BuyNowPrice", "StockMoney"})
            m_grid->view()->setColumnHidden(m_source->columnOf(QLatin1String(field)), true);
        m_grid->setColumnChooserEnabled(false);
    }

    m_save->setObjectName(QStringLiteral("BB_save"));
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &TFBatchGoodsLib::BB_saveClick);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    m_count->setObjectName(QStringLiteral("L_count"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_count);
    bottom->addSpacing(20);
    bottom->addWidget(new QLabel(QStringLiteral("双击单元格可以修改，灰色的列不能修改"), this));
    bottom->addStretch();
    bottom->addWidget(m_save);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);

    // Connected before the first reload so that load also sets the count; a DbError from it is
    // shown, and the dialog still opens.
    connect(m_source, &PagedQueryModel::reloaded, this,
            [this] { m_count->setText(QStringLiteral("记录数：") + QString::number(m_source->rowCount())); });
    try {
        m_source->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    resize(1150, 680);
}

bool TFBatchGoodsLib::BB_saveClick()
{
    // An entry still open in the grid counts.
    if (QWidget *editor = QApplication::focusWidget(); editor && m_grid->view()->viewport()->isAncestorOf(editor)) {
        emit m_grid->view()->itemDelegate()->commitData(editor);
        emit m_grid->view()->itemDelegate()->closeEditor(editor);
    }
    try {
        // A refusal and a DbError both return false without clearing the changes, so the user can
        // correct them and save again.
        if (const auto refusal = GoodsCatalogue::updateAll(m_model->changes())) {
            Prompt::error(QStringLiteral("无法保存。\n\r\n\r") + refusal->text);
            return false;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r") + e.message());
        return false;
    }
    // Changes are cleared only after a successful write; the rows are then read again so the grid
    // shows what was stored.
    m_model->clearChanges();
    m_source->refreshRows();
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
    return true;
}

void TFBatchGoodsLib::done(int result)
{
    // Accept, reject and closing the window all end here, so the layout question is asked once per
    // close, and only when the grid reports a changed layout.
    if (m_grid->layoutChanged() && Prompt::ask(QStringLiteral("商品列表布局已经改变，保存当前布局吗？")))
        m_grid->saveLayout();
    QDialog::done(result);
}
