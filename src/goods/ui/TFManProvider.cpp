/*
 * Shows the suppliers in a table of the columns named in kColumns and adds, edits or deletes them
 * through TFEditProvider; in chooser mode it also picks one. Each cell stores its supplier's id in
 * UserRole data, while currentId and locate read column 0. activate is the single target of double
 * clicks and of Enter, choosing or editing by m_chooser. Edits set m_changed and rebuild the
 * table, and reject decides the result from m_changed and the mode.
 */
#include "TFManProvider.h"

#include "TFEditProvider.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "goods/GoodsProviders.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Pairs a field name of a supplier record with the header text of its column.
struct Column {
    const char *column;
    const char *title;
};
// The list shows what tells suppliers apart and how to reach them; the rest is in the editor.
const Column kColumns[] = {
    {"GProviderNo", "供应商编号"}, {"GProviderName", "供应商名称"}, {"GProviderLink", "联系人"}, {"GTel", "电话"},
    {"GMobileNo", "手机"},         {"GWhatSale", "主营产品"},       {"GProviderAdd", "地址"}};

} // namespace

TFManProvider::TFManProvider(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_chooser(args.value(QStringLiteral("chooser")).toBool())
    , m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("TFManProvider"));
    setWindowTitle(QStringLiteral("供应商信息维护"));
    m_grid->setColumnCount(int(std::size(kColumns)));
    QStringList titles;
    for (const Column &c : kColumns)
        titles << QString::fromUtf8(c.title);
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    auto *buttons = new QHBoxLayout;
    auto add = [&](const char *name, const QString &text, void (TFManProvider::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Enter belongs to the grid (choose or edit), not to whichever button is first.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    // Only the chooser gets the choose button, placed first in the row.
    if (m_chooser)
        add("BB_choose", QStringLiteral("选择(&O)"), &TFManProvider::BB_chooseClick);
    add("BB_append", QStringLiteral("新增(&A)"), &TFManProvider::BB_appendClick);
    add("BB_edit", QStringLiteral("修改(&E)"), &TFManProvider::BB_editClick);
    add("BB_delete", QStringLiteral("删除(&D)"), &TFManProvider::BB_deleteClick);
    buttons->addStretch();
    // Close goes through this class's reject, not QDialog's, so its result follows the chooser
    // rule there.
    add("BB_close", QStringLiteral("关闭(&C)"), &TFManProvider::reject);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TFManProvider::activate);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    reload();
    resize(760, 420);
}

void TFManProvider::reload()
{
    const QList<GoodsProviders::Provider> providers = GoodsProviders::all();
    m_grid->setRowCount(int(providers.size()));
    for (int r = 0; r < providers.size(); ++r) {
        for (int c = 0; c < int(std::size(kColumns)); ++c) {
            // The column name looks up the cell text in the supplier record; every cell of the row
            // gets the id, so it is there whichever column is current.
            auto *item = new QTableWidgetItem(providers.at(r).value(QLatin1String(kColumns[c].column)));
            item->setData(Qt::UserRole, providers.at(r).id);
            m_grid->setItem(r, c, item);
        }
    }
    // With rows but no current row, the first row is made current so Enter or choose has a target
    // straight away.
    if (m_grid->rowCount() > 0 && m_grid->currentRow() < 0)
        m_grid->setCurrentCell(0, 0);
}

void TFManProvider::locate(qint64 providerId)
{
    for (int r = 0; r < m_grid->rowCount(); ++r) {
        if (m_grid->item(r, 0)->data(Qt::UserRole).toLongLong() == providerId) {
            m_grid->setCurrentCell(r, 0);
            return;
        }
    }
}

qint64 TFManProvider::currentId() const
{
    const int r = m_grid->currentRow();
    return r >= 0 && m_grid->item(r, 0) ? m_grid->item(r, 0)->data(Qt::UserRole).toLongLong() : 0;
}

void TFManProvider::activate()
{
    if (m_chooser)
        BB_chooseClick();
    else
        BB_editClick();
}

void TFManProvider::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter go to activate instead of QDialog's default-button handling; every other
    // key, Escape included, goes on to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        activate();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFManProvider::BB_chooseClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    // The id is stored as a dynamic property before closing so the caller can read it after exec
    // returns; with no current row nothing is chosen and the window stays open.
    setProperty("chosenProviderId", id);
    done(Accepted);
}

void TFManProvider::BB_appendClick()
{
    TFEditProvider editor(0, this);
    if (editor.exec() == Accepted) {
        m_changed = true;
        reload();
        locate(editor.providerId());
    }
}

void TFManProvider::BB_editClick()
{
    const qint64 id = currentId();
    if (!id)
        return;
    TFEditProvider editor(id, this);
    if (editor.exec() == Accepted) {
        m_changed = true;
        reload();
        locate(id);
    }
}

void TFManProvider::BB_deleteClick()
{
    const qint64 id = currentId();
    if (!id || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        // Empty refusal text means the supplier was removed; otherwise the text is shown and the
        // table is left as it was.
        const QString refusal = GoodsProviders::removeRefusal(GoodsProviders::remove(id));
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

void TFManProvider::reject()
{
    // A chooser that was only closed chose nothing, even if a supplier was added on the way.
    done(m_changed && !m_chooser ? Accepted : Rejected);
}
