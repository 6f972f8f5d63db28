/*
 * A dialog listing card log entries from CardLogQuery. It filters by optional start and end dates
 * and by one customer unless all members is checked. The grid model holds display text only; each
 * row's log id is kept on its first cell, where delete reads it back. Delete needs the L18 right
 * to be absent from the forbidden list, and export writes every column through GridExport.
 */
#include "TFCardLogQuery.h"
#include "common/Clock.h"

#include "app/ui/DataGrid.h"
#include "app/ui/GridExport.h"
#include "cards/CardLedger.h"
#include "cards/CardLogQuery.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "customers/CustomerRules.h"
#include "data/DataModule.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {
// A code outside the card-kind list shows as an empty cell.
QString kindText(int code)
{
    const QStringList &kinds = CustomerRules::cardKinds();
    return code >= 0 && code < kinds.size() ? kinds[code] : QString();
}
// A stored value that does not parse as a date is shown as stored.
QString dateText(const QString &stored)
{
    const QDate d = Dates::parseDate(stored);
    return d.isValid() ? Dates::display(d) : stored;
}
} // namespace

TFCardLogQuery::TFCardLogQuery(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFCardLogQuery"));
    setWindowTitle(QStringLiteral("会员日志查询"));
    // With no customId the id is 0, and the all-members box below starts checked.
    m_customId = args.value(QStringLiteral("customId")).toLongLong();
    m_useFrom = new QCheckBox(QStringLiteral("从"), this);
    // The default range is the last month up to today, but a date is applied only when its
    // checkbox is checked.
    m_from = new QDateEdit(Clock::current().today().addMonths(-1), this);
    m_useTo = new QCheckBox(QStringLiteral("到"), this);
    m_to = new QDateEdit(Clock::current().today(), this);
    for (QDateEdit *e : {m_from, m_to}) {
        e->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        e->setCalendarPopup(true);
    }
    m_all = new QCheckBox(QStringLiteral("所有会员"), this);
    m_all->setChecked(m_customId == 0);
    m_count = new QLabel(this);
    auto *query = new QPushButton(QStringLiteral("查询(&Q)"), this);
    query->setObjectName(QStringLiteral("BB_query"));
    auto *del = new QPushButton(QStringLiteral("删除(&D)"), this);
    del->setObjectName(QStringLiteral("BB_delete"));
    auto *exp = new QPushButton(QStringLiteral("导出(&E)"), this);
    exp->setObjectName(QStringLiteral("BB_export"));
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("时间"), QStringLiteral("客户编号"), QStringLiteral("客户名称"),
                                        QStringLiteral("类型"), QStringLiteral("原金额"), QStringLiteral("消费金额"),
                                        QStringLiteral("充值金额"), QStringLiteral("现金额"), QStringLiteral("积分"),
                                        QStringLiteral("次数"), QStringLiteral("原卡类型"), QStringLiteral("新卡类型"),
                                        QStringLiteral("原过期日期"), QStringLiteral("新过期日期"),
                                        QStringLiteral("性别"), QStringLiteral("手机"), QStringLiteral("电话")});
    m_grid = new DataGrid(this);
    m_grid->setModel(m_model);
    // Column widths and order are loaded from the ini file here and saved back when the dialog
    // finishes.
    m_grid->setLayoutFile(QStringLiteral("GLCardLog.ini"), QStringLiteral("Grid"));
    m_grid->loadLayout();
    // The button state only reflects the right; BB_deleteClick checks it again.
    del->setEnabled(!DataModule::instance().isForbidden(QStringLiteral("L18")));

    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_useFrom, m_from, m_useTo, m_to, m_all, query, del, exp})
        top->addWidget(w);
    top->addStretch();
    top->addWidget(m_count);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid);
    connect(query, &QPushButton::clicked, this, &TFCardLogQuery::BB_queryClick);
    connect(del, &QPushButton::clicked, this, &TFCardLogQuery::BB_deleteClick);
    connect(exp, &QPushButton::clicked, this, &TFCardLogQuery::BB_exportClick);
    connect(this, &QDialog::finished, m_grid, [this] { m_grid->saveLayout(); });
    // Runs one query at once, so the dialog opens filled.
    BB_queryClick();
}

void TFCardLogQuery::BB_queryClick()
{
    CardLogQuery::Filter f;
    if (m_useFrom->isChecked())
        f.from = m_from->date();
    if (m_useTo->isChecked())
        f.to = m_to->date();
    // With all members unchecked, the filter uses m_customId even when it is 0.
    if (!m_all->isChecked())
        f.customId = m_customId;
    QList<CardLogQuery::Row> rows;
    try {
        rows = CardLogQuery::rows(f);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // The rows are cleared only after the query succeeded, so an error leaves the previous rows on
    // screen.
    m_model->setRowCount(0);
    for (const CardLogQuery::Row &r : rows) {
        // Spent and put-in amounts are optional and show as empty cells; the old and new amounts
        // are always formatted.
        const auto money = [](const std::optional<qint64> &fen) { return fen ? Money::format(*fen) : QString(); };
        QList<QStandardItem *> items;
        // The 17 values must stay in the same order as the 17 header labels.
        for (const QString &t :
             {Dates::display(Dates::parseDateTime(r.time)), r.customNo, r.customName, CardLedger::flagText(r.flag),
              Money::format(r.oldFen), money(r.spentFen), money(r.putInFen), Money::format(r.newFen),
              QString::number(r.points), QString::number(r.uses), kindText(r.oldCardType), kindText(r.newCardType),
              dateText(r.oldEnd), dateText(r.newEnd), r.sex, r.mobile, r.telephone})
            items << new QStandardItem(t);
        // The log id is kept off-screen on the first cell, and BB_deleteClick reads it back.
        items[0]->setData(r.logId, Qt::UserRole);
        m_model->appendRow(items);
    }
    m_count->setText(QStringLiteral("记录数：%1").arg(rows.size()));
}

void TFCardLogQuery::BB_deleteClick()
{
    // Checked here as well as on the button: the right decides, not the button's state.
    if (DataModule::instance().isForbidden(QStringLiteral("L18")))
        return;
    QList<qint64> ids;
    for (int row : m_grid->selectedRows())
        ids << m_model->item(row, 0)->data(Qt::UserRole).toLongLong();
    // With nothing selected, the method returns without asking.
    if (ids.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    QString error;
    if (!CardLogQuery::remove(ids, &error)) {
        Prompt::error(QStringLiteral("无法删除。\n\r\n\r") + error);
        return;
    }
    Prompt::info(QStringLiteral("删除完成。"));
    // Queries again so the deleted rows disappear.
    BB_queryClick();
}

void TFCardLogQuery::BB_exportClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QString(),
                                                      QStringLiteral("Excel (*.xlsx);;文本文件 (*.txt)"));
    if (path.isEmpty())
        return;
    QList<int> columns;
    // Every model column is exported, in model order.
    for (int c = 0; c < m_model->columnCount(); ++c)
        columns << c;
    QString error;
    if (!GridExport::write(path, *m_model, columns, {}, &error)) {
        Prompt::error(error);
        return;
    }
    Prompt::info(QStringLiteral("导出完成"));
}
