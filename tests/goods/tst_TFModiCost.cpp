/*
 * Drives the cost modification window offscreen against three sales of one goods item, seeded
 * before each test. It checks the window's messages, its dialog result and the line costs stored
 * afterwards. A TestHome's prompt records every message box and answers the planned replies. Each
 * test builds the window for the seeded goods, sets the range and cost, and clicks OK. It then
 * reads the costs and flags back through SaleRows.
 */
#include "goods/ui/TFModiCost.h"

#include "OnDialog.h"
#include "SaleRows.h"
#include "TestHome.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/Money.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "goods/GoodsCatalogue.h"
#include "goods/ui/GoodsWindows.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>

using namespace SaleRows;

namespace {

qint64 addGoods(const QString &name, const QString &number)
{
    // The fixed date keeps the seeded goods row the same on every run, whatever the clock says.
    GoodsCatalogue::Goods g = GoodsCatalogue::newGoods(1, QDate(2026, 3, 5));
    g.set("GoodsName", name);
    g.set("GoodsUnit", "瓶");
    g.set("GoodsPrice", 3);
    g.set("GoodsNo", number);
    return GoodsCatalogue::add(g);
}

qint64 micro(const QVariant &v)
{
    // Turns a cost into whole millionths so costs compare exactly as integers: 1.234 becomes
    // 1234000, and a null cost becomes -1, so a line with no cost is told apart from a zero cost.
    return v.isNull() ? -1 : std::llround(v.toDouble() * 1e6);
}

template <typename W> W *child(QWidget &w, const char *name)
{
    W *c = w.findChild<W *>(QLatin1String(name));
    // A missing control ends the whole run here instead of handing the caller a null pointer.
    if (!c)
        qFatal("no control %s", name);
    return c;
}

void setRange(TFModiCost &w, const QDate &from, const QDate &to)
{
    // An invalid date leaves its box unchecked and its date edit untouched, so setRange(w,
    // QDate(), QDate()) means no bound on either side.
    child<QCheckBox>(w, "CB_from")->setChecked(from.isValid());
    child<QCheckBox>(w, "CB_to")->setChecked(to.isValid());
    if (from.isValid())
        child<QDateEdit>(w, "DT_from")->setDate(from);
    if (to.isValid())
        child<QDateEdit>(w, "DT_to")->setDate(to);
}

} // namespace

// The cost modification window, offscreen, over sales seeded into the tables.
class tst_TFModiCost : public QObject
{
    Q_OBJECT
private:
    TestHome *m_home = nullptr;
    qint64 m_cola = 0;
    qint64 m_line1 = 0, m_line2 = 0, m_line3 = 0;

private slots:
    void init()
    {
        m_home = new TestHome;
        // Every question is answered Yes unless a test plans otherwise, so the confirmation passes
        // by default.
        m_home->prompt().setDefaultAnswer(Prompt::Yes);
        DataModule::instance().setRights({});
        m_cola = addGoods("可口可乐", "K001");
        addSale("S1", "2026-01-10");
        m_line1 = addLine("S1", m_cola, 10.0, 3.0, 2.0);
        // S2 carries a time of day, yet the range ending 2026-02-15 still takes it in, so the end
        // date covers the whole day.
        addSale("S2", "2026-02-15 10:30:00");
        m_line2 = addLine("S2", m_cola, 10.0, 1.0, QVariant());
        addSale("S3", "2026-03-20");
        m_line3 = addLine("S3", m_cola, 10.0, 1.0, 2.0);
    }
    void cleanup()
    {
        DataModule::instance().setRights({});
        WindowRegistry::clear();
        delete std::exchange(m_home, nullptr);
    }

    void opensThroughTheRegistryShowingTheGoods()
    {
        registerCostWindows();
        bool seen = false;
        onDialog<TFModiCost>([&](TFModiCost &w) {
            seen = true;
            QCOMPARE(w.windowTitle(), QStringLiteral("修改成本单价"));
            QCOMPARE(child<QLabel>(w, "L_goods")->text(), QStringLiteral("可口可乐（K001）"));
            QVERIFY(child<QPushButton>(w, "BB_ok")->isEnabled());
            // The start bound is off by default and its date edit is disabled with it; the end
            // date defaults to today from Clock.
            QVERIFY(!child<QCheckBox>(w, "CB_from")->isChecked());
            QVERIFY(!child<QDateEdit>(w, "DT_from")->isEnabled());
            QCOMPARE(child<QDateEdit>(w, "DT_to")->date(), Clock::current().today());
        });
        // open returns the dialog's result, Rejected here, and seen proves the callback ran while
        // the window was open.
        QCOMPARE(WindowRegistry::open("TFModiCost", {{"goodsId", m_cola}}), int(QDialog::Rejected));
        QVERIFY(seen);
    }

    // Each refusal leaves the sales as they were and the window open.
    void refusals_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("boxes");
        const QString ask = "确定要将该时间段的该商品的成本单价修改为新值吗？";
        // Spaces alone count as no cost, which gives the fill-in message rather than the
        // not-a-number one.
        QTest::newRow("empty cost") << "  " << QDate() << QDate() << true << QStringList{"请填写成本单价！"};
        QTest::newRow("text for a cost") << "abc" << QDate() << QDate() << true
                                         << QStringList{"成本单价必须是不小于0的数字！"};
        QTest::newRow("negative cost") << "-3" << QDate() << QDate() << true
                                       << QStringList{"成本单价必须是不小于0的数字！"};
        // The cost is checked first, then the range, then the confirmation, so each of these rows
        // shows a single box.
        QTest::newRow("range the wrong way round")
            << "3" << QDate(2026, 3, 1) << QDate(2026, 2, 1) << true << QStringList{"起始日期不能晚于截止日期！"};
        QTest::newRow("not confirmed") << "3" << QDate() << QDate() << false << QStringList{ask};
        // 2026-04-01 is after the latest sale (2026-03-20), so the question is answered Yes before
        // the empty search is reported.
        QTest::newRow("no sale in the range")
            << "3" << QDate(2026, 4, 1) << QDate() << true << QStringList{ask, "没有记录！"};
    }
    void refusals()
    {
        QFETCH(QString, cost);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, confirm);
        QFETCH(QStringList, boxes);

        TFModiCost w(m_cola);
        setRange(w, from, to);
        child<QLineEdit>(w, "E_cost")->setText(cost);
        m_home->prompt().plan({confirm ? Prompt::Yes : Prompt::No});
        child<QPushButton>(w, "BB_ok")->click();
        QCOMPARE(m_home->prompt().texts(), boxes);
        // The window stays open: its result is still Rejected, the value a QDialog has until it is
        // accepted.
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(micro(lineCost(m_line1)), qint64(2000000));
        QCOMPARE(micro(lineCost(m_line2)), qint64(-1));
        QCOMPARE(SaleRows::flag("S2").toInt(), 7);
    }

    void rewritesTheRangeAndCloses()
    {
        TFModiCost w(m_cola);
        // The range covers S1 and S2; S3 on 2026-03-20 lies outside it and keeps cost 2.0.
        setRange(w, QDate(2026, 1, 10), QDate(2026, 2, 15));
        child<QLineEdit>(w, "E_cost")->setText("1.234");
        child<QPushButton>(w, "BB_ok")->click();
        QCOMPARE(m_home->prompt().texts(),
                 (QStringList{"确定要将该时间段的该商品的成本单价修改为新值吗？", "操作完成，更新的销售单数：2"}));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(micro(lineCost(m_line1)), qint64(1234000));
        QCOMPARE(micro(lineCost(m_line2)), qint64(1234000));
        QCOMPARE(micro(lineCost(m_line3)), qint64(2000000));
        // 3.702 is 3 × 1.234, so the profit is 6.298, which the test expects as 630 fen.
        QCOMPARE(Money::toFen(SaleRows::profit("S1").toDouble()), qint64(630)); // 10 - 3.702
        // The rewritten sale's flag goes from 7 to -1, while S3, outside the range, keeps 7.
        QCOMPARE(SaleRows::flag("S2").toInt(), -1);
        QCOMPARE(SaleRows::flag("S3").toInt(), 7);
    }

    void failuresAreListed()
    {
        // The trigger aborts every update of S2's lines, so that one sale fails while the others
        // go through.
        Sql::run("CREATE TRIGGER block_s2 BEFORE UPDATE ON S_SaleSlave WHEN OLD.SaleNo = 'S2' "
                 "BEGIN SELECT RAISE(ABORT, 'blocked'); END");
        TFModiCost w(m_cola);
        child<QLineEdit>(w, "E_cost")->setText("4");
        child<QPushButton>(w, "BB_ok")->click();
        const QStringList texts = m_home->prompt().texts();
        QCOMPARE(texts.size(), 3);
        // The failure box names S2, and the completion count of 2 covers only S1 and S3.
        QVERIFY2(texts[1].startsWith("更新销售明细：") && texts[1].contains("S2"), qPrintable(texts[1]));
        QCOMPARE(texts[2], QStringLiteral("操作完成，更新的销售单数：2"));
        // A partial failure still accepts the window.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(micro(lineCost(m_line2)), qint64(-1));
        QCOMPARE(micro(lineCost(m_line3)), qint64(4000000));
    }

    // Without the right to see purchase prices the window cannot rewrite them.
    void needsTheRight()
    {
        DataModule::instance().setRights({{QStringLiteral("L6"), true}});
        TFModiCost w(m_cola);
        QVERIFY(!child<QPushButton>(w, "BB_ok")->isEnabled());
        QVERIFY(!child<QLineEdit>(w, "E_cost")->isEnabled());
        child<QLineEdit>(w, "E_cost")->setText("4");
        // Calling the slot directly gets past the disabled button, yet it shows nothing and
        // changes no cost, so the slot checks the right itself.
        w.BB_okClick();
        QCOMPARE(m_home->prompt().texts(), QStringList());
        QCOMPARE(micro(lineCost(m_line1)), qint64(2000000));
    }
};

QTEST_MAIN(tst_TFModiCost)
#include "tst_TFModiCost.moc"
