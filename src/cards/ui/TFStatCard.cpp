/*
 * A dialog that totals card changes over a date range. It shows one row per kind of change, with
 * the number of operations, the money and the uses, followed by a 合计 row. A quick-range combo or
 * the date edits set the range. The "从" box decides whether the start date is used at all. Each
 * statistics run rebuilds the shared model, and export and print write that same model. The
 * constructor presets the current month and runs the query once, so the table is filled when the
 * dialog opens.
 */
#include "TFStatCard.h"

#include "app/ui/GridExport.h"
#include "cards/CardLedger.h"
#include "cards/CardLogQuery.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

TFStatCard::TFStatCard(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFStatCard"));
    setWindowTitle(QStringLiteral("会员卡统计"));
    // When unticked, the query is sent with no start date, so it covers everything up to the end
    // date.
    m_useFrom = new QCheckBox(QStringLiteral("从"), this);
    m_useFrom->setChecked(true);
    m_from = new QDateEdit(this);
    m_to = new QDateEdit(this);
    for (QDateEdit *e : {m_from, m_to}) {
        e->setDisplayFormat(QStringLiteral("yyyy-M-d"));
        e->setCalendarPopup(true);
    }
    m_quick = new QComboBox(this);
    m_quick->addItems({QStringLiteral("今天"), QStringLiteral("本周"), QStringLiteral("本月"), QStringLiteral("本年"),
                       QStringLiteral("昨天"), QStringLiteral("上周"), QStringLiteral("上月"), QStringLiteral("去年")});
    auto *stat = new QPushButton(QStringLiteral("统计(&S)"), this);
    stat->setObjectName(QStringLiteral("BB_stat"));
    auto *exp = new QPushButton(QStringLiteral("导出(&E)"), this);
    auto *print = new QPushButton(QStringLiteral("打印(&P)"), this);
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("类型"), QStringLiteral("操作次数"), QStringLiteral("金额"), QStringLiteral("次数")});
    auto *view = new QTableView(this);
    view->setModel(m_model);
    view->horizontalHeader()->setStretchLastSection(true);
    auto *top = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{m_quick, m_useFrom, m_from, m_to, stat, exp, print})
        top->addWidget(w);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(view);
    // Picking a quick range applies it and refreshes the table at once, with no need to press the
    // statistics button.
    connect(m_quick, &QComboBox::activated, this, [this](int i) {
        setQuickRange(i);
        BB_statClick();
    });
    connect(stat, &QPushButton::clicked, this, &TFStatCard::BB_statClick);
    connect(exp, &QPushButton::clicked, this, &TFStatCard::BB_exportClick);
    connect(print, &QPushButton::clicked, this, &TFStatCard::BB_printClick);
    // Index 2 in the quick list is the current month.
    setQuickRange(2);
    BB_statClick();
}

void TFStatCard::setQuickRange(int index, const QDate &today)
{
    // Index 0 and any index outside 1 to 7 leave both ends at today.
    QDate from = today, to = today;
    switch (index) {
    case 1:
        from = Dates::weekStart(today);
        to = Dates::weekEnd(today);
        break;
    case 2:
        from = Dates::monthStart(today);
        to = Dates::monthEnd(today);
        break;
    case 3:
        from = QDate(today.year(), 1, 1);
        to = QDate(today.year(), 12, 31);
        break;
    case 4:
        from = to = today.addDays(-1);
        break;
    case 5:
        // Going back seven days always lands in the previous week, so weekStart and weekEnd give
        // that whole week.
        from = Dates::weekStart(today.addDays(-7));
        to = Dates::weekEnd(today.addDays(-7));
        break;
    case 6:
        // addMonths(-1) crosses the year boundary. A "today" in January gives December of the year
        // before.
        from = Dates::monthStart(today.addMonths(-1));
        to = Dates::monthEnd(today.addMonths(-1));
        break;
    case 7:
        from = QDate(today.year() - 1, 1, 1);
        to = QDate(today.year() - 1, 12, 31);
        break;
    default:
        break;
    }
    // Re-ticks the start box so that a preset range always uses its start date.
    m_useFrom->setChecked(true);
    m_from->setDate(from);
    m_to->setDate(to);
}

void TFStatCard::BB_statClick()
{
    QList<CardLogQuery::Total> totals;
    try {
        // The end date is always passed. Only the start date depends on the box.
        totals = CardLogQuery::totals(m_useFrom->isChecked() ? std::optional<QDate>(m_from->date()) : std::nullopt,
                                      m_to->date());
    } catch (const DbError &e) {
        Prompt::error(e.message());
        // On a database error the old rows stay in the table, because the model is cleared only
        // after the query succeeds.
        return;
    }
    // Clearing rows keeps the header labels set in the constructor.
    m_model->setRowCount(0);
    CardLogQuery::Total sum;
    for (const CardLogQuery::Total &t : totals) {
        m_model->appendRow({new QStandardItem(CardLedger::flagText(t.flag)),
                            new QStandardItem(QString::number(t.count)), new QStandardItem(Money::format(t.moneyFen)),
                            new QStandardItem(QString::number(t.uses))});
        sum.count += t.count;
        sum.moneyFen += t.moneyFen;
        sum.uses += t.uses;
    }
    // The total row is always appended, so an empty result shows a single 合计 row of zeros.
    m_model->appendRow({new QStandardItem(QStringLiteral("合计")), new QStandardItem(QString::number(sum.count)),
                        new QStandardItem(Money::format(sum.moneyFen)), new QStandardItem(QString::number(sum.uses))});
}

void TFStatCard::BB_exportClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出"), QString(),
                                                      QStringLiteral("Excel (*.xlsx);;文本文件 (*.txt)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty())
        return;
    QString error;
    // Writes columns 0 to 3 of the model, including the 合计 row. The file type follows the chosen
    // path.
    if (!GridExport::write(path, *m_model, {0, 1, 2, 3}, {}, &error))
        Prompt::error(error);
    else
        Prompt::info(QStringLiteral("导出完成"));
}

void TFStatCard::BB_printClick()
{
    QPrinter printer;
    if (QPrinterInfo::availablePrinters().isEmpty() || !printer.isValid()) {
        Prompt::warning(QStringLiteral("您可能没有正确安装打印机！\r\n没有可用的打印机。"));
        return;
    }
    QTextDocument doc;
    // Uses the dialog's title as the heading of the printed table.
    doc.setHtml(GridExport::toHtml(*m_model, {0, 1, 2, 3}, {}, windowTitle()));
    doc.print(&printer);
}
