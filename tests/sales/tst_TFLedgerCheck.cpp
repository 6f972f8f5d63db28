/*
 * Drives the ledger check dialog against a fixture ledger. The dialog runs the check when it is
 * built and shows the findings in a read-only memo. Its repair button is enabled only when there
 * is something to mend and the rights allow it. A repair asks first, then reruns the check and
 * shows it after the repair lines. The dialog's result is Accepted after a repair even when it is
 * closed with reject, and Rejected otherwise.
 */
#include "SaleLedgerFixture.h"
#include "TestHome.h"
#include "app/ui/WindowRegistry.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "sales/ui/SalesWindows.h"
#include "sales/ui/TFLedgerCheck.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// The ledger check window of the tools list: shows the findings, repairs after asking.
class tst_TFLedgerCheck : public QObject
{
    Q_OBJECT
private slots:
    // Starts each test with an empty window registry, so registerLedgerWindows below has to add
    // TFLedgerCheck itself.
    void init() { WindowRegistry::clear(); }

    void consistentLedgerNeedsNoRepair()
    {
        TestHome home;
        SaleLedgerFixture::build();
        registerLedgerWindows();
        QVERIFY(WindowRegistry::has("TFLedgerCheck"));
        // The registry's factory returns a plain QWidget, and the cast checks that it is really
        // the ledger check dialog.
        std::unique_ptr<QWidget> w(WindowRegistry::create("TFLedgerCheck"));
        auto *dlg = qobject_cast<TFLedgerCheck *>(w.get());
        QVERIFY(dlg);
        QCOMPARE(dlg->memo()->toPlainText(), QString("账目一致。"));
        QVERIFY(dlg->memo()->isReadOnly());
        QVERIFY(!dlg->findChild<QPushButton *>("BB_repair")->isEnabled());
    }

    void repairsAfterConfirmation()
    {
        TestHome home;
        SaleLedgerFixture::build();
        // The fixture's details for XS1 add up to 27.65, so the header is one fen off.
        Sql::run("UPDATE S_SaleMaster SET SaleMoney = 27.66 WHERE SaleNo = 'XS1'");
        TFLedgerCheck dlg;
        QCOMPARE(dlg.memo()->toPlainText(), QString("销售单XS1：销售金额为27.66，按明细应为27.65。"));
        QPushButton *repair = dlg.findChild<QPushButton *>("BB_repair");
        QVERIFY(repair->isEnabled());

        // Declined: nothing changes.
        home.prompt().plan({Prompt::No});
        repair->click();
        QCOMPARE(home.prompt().lastText(), QString("将按明细重新计算有误的销售单和客户积分，确定要修复吗？"));
        QCOMPARE(Sql::scalar("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = 'XS1'").toDouble(), 27.66);

        home.prompt().plan({Prompt::Yes});
        repair->click();
        QCOMPARE(Sql::scalar("SELECT SaleMoney FROM S_SaleMaster WHERE SaleNo = 'XS1'").toDouble(), 27.65);
        QCOMPARE(home.prompt().lastText(), QString("修复完成，账目一致。"));
        // The memo lists the repair lines, a blank line, then the result of the check rerun
        // afterwards.
        QCOMPARE(dlg.memo()->toPlainText(), QString("销售单XS1：已按明细重新计算。\n\n账目一致。"));
        QVERIFY(!repair->isEnabled());
        dlg.reject();
        // After a repair the result stays Accepted even though the dialog is closed with reject.
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // Without the right to sell the findings show but the repair stays off.
    void rightL15KeepsRepairOff()
    {
        TestHome home;
        SaleLedgerFixture::build();
        Sql::run("UPDATE S_CustomInfo SET totalPoint = 9");
        // The scope guard resets the rights when the test ends, even if a check fails and returns
        // early.
        DataModule::instance().setRights({{"L15", true}});
        const auto restore = qScopeGuard([] { DataModule::instance().setRights({}); });
        TFLedgerCheck dlg;
        QVERIFY(dlg.memo()->toPlainText().contains("历史总积分为9，按销售明细应为2.70。"));
        QPushButton *repair = dlg.findChild<QPushButton *>("BB_repair");
        QVERIFY(!repair->isEnabled());
        QCOMPARE(repair->toolTip(), QString("您没有销售管理的权限。"));
        dlg.reject();
        // With no repair made, closing gives Rejected.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
    }
};

// Widgets are created here, so a full application object is needed.
QTEST_MAIN(tst_TFLedgerCheck)
#include "tst_TFLedgerCheck.moc"
