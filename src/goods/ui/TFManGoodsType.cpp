/*
 * Lists every goods category in a three-column table and lets the user add, edit or delete one
 * through TFEditGoodsType. Each row keeps the category id in the UserRole data of its number cell,
 * and currentId and locate read it back from there. Every successful add, edit or delete sets
 * m_changed and rebuilds the whole table with reload, and reject turns that flag into the dialog's
 * result.
 */
#include "TFManGoodsType.h"

#include "TFEditGoodsType.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "goods/GoodsTypes.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFManGoodsType::TFManGoodsType(QWidget *parent)
    : QDialog(parent)
    , m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("TFManGoodsType"));
    setWindowTitle(QStringLiteral("商品类别管理"));
    m_grid->setColumnCount(3);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("类别编号"), QStringLiteral("类别名称"), QStringLiteral("备注")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_grid->setColumnWidth(0, 100);
    m_grid->setColumnWidth(1, 180);
    auto *buttons = new QHBoxLayout;
    // Makes a named button in the row under the grid and wires its click to the given member slot.
    auto add = [&](const char *name, const QString &text, void (TFManGoodsType::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add("BB_append", QStringLiteral("新增(&A)"), &TFManGoodsType::BB_appendClick);
    add("BB_edit", QStringLiteral("修改(&E)"), &TFManGoodsType::BB_editClick);
    add("BB_delete", QStringLiteral("删除(&D)"), &TFManGoodsType::BB_deleteClick);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double click makes its row current first, so BB_editClick edits the row just clicked; the
    // cell coordinates are dropped.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TFManGoodsType::BB_editClick);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    reload();
    resize(520, 380);
}

void TFManGoodsType::reload()
{
    const QList<GoodsTypes::Type> types = GoodsTypes::all();
    // Every cell is replaced after the row count is matched to the list, so an empty list leaves
    // an empty table.
    m_grid->setRowCount(int(types.size()));
    for (int r = 0; r < types.size(); ++r) {
        auto *number = new QTableWidgetItem(types.at(r).number);
        number->setData(Qt::UserRole, types.at(r).id);
        m_grid->setItem(r, 0, number);
        m_grid->setItem(r, 1, new QTableWidgetItem(types.at(r).name));
        m_grid->setItem(r, 2, new QTableWidgetItem(types.at(r).remark));
    }
}

void TFManGoodsType::locate(qint64 typeId)
{
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        // Stops at the first row whose stored id matches; an unknown id leaves the current row as
        // it was.
        if (m_grid->item(r, 0)->data(Qt::UserRole).toLongLong() == typeId) {
            m_grid->setCurrentCell(r, 0);
            return;
        }
    }
}

qint64 TFManGoodsType::currentId() const
{
    const int r = m_grid->currentRow();
    // 0 stands for no selection, which the edit and delete slots treat as nothing to do.
    return r >= 0 && m_grid->item(r, 0) ? m_grid->item(r, 0)->data(Qt::UserRole).toLongLong() : 0;
}

void TFManGoodsType::BB_appendClick()
{
    TFEditGoodsType editor(0, this);
    if (editor.exec() == Accepted) {
        m_changed = true;
        reload();
        // The new category's id comes from the editor, so its fresh row is selected after the
        // rebuild.
        locate(editor.typeId());
    }
}

void TFManGoodsType::BB_editClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    TFEditGoodsType editor(id, this);
    if (editor.exec() == Accepted) {
        m_changed = true;
        reload();
        locate(id);
    }
}

void TFManGoodsType::BB_deleteClick()
{
    const qint64 id = currentId();
    if (!id || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        // removeRefusal turns the outcome of remove into text; empty text means the category is
        // gone, and any other text is shown with nothing changed.
        const QString refusal = GoodsTypes::removeRefusal(GoodsTypes::remove(id));
        if (!refusal.isEmpty()) {
            Prompt::warning(refusal);
            return;
        }
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    m_changed = true;
    reload();
}

void TFManGoodsType::reject()
{
    // Close, Escape and the window's close box all end here, so one change during the session
    // makes the result Accepted.
    done(m_changed ? Accepted : Rejected);
}
