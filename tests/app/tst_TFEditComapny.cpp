/*
 * Drives the company profile dialog against a test home with a database. It fills the named line
 * edits and the remark, calls the save handler directly, and then checks the prompt texts, the
 * dialog result, the title name cached in DataModule and the row read back through CompanyInfo.
 * One case drops the table first so that the save fails. The banner case builds the main window
 * and reaches the dialog through the menu action or a double click on the title label, while
 * onDialog answers the dialog as it opens. init registers the core modules and app windows after
 * clearing the registry and rights, so each test finds them registered afresh.
 */
#include "OnDialog.h"
#include "TestHome.h"
#include "app/CompanyInfo.h"
#include "app/ui/AppWindows.h"
#include "app/ui/TFEditComapny.h"
#include "app/ui/WindowRegistry.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "shell/CoreModules.h"
#include "shell/ui/TFMainFrm.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

// The company profile: what it saves, and the main window's banner that shows the saved name.
class tst_TFEditComapny : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private slots:
    void init()
    {
        // The default home is used here because every test reads or writes the company table
        // through Sql.
        m_home.reset(new TestHome);
        WindowRegistry::clear();
        DataModule::instance().setRights({});
        registerCoreModules();
        registerAppWindows();
    }
    void cleanup()
    {
        WindowRegistry::clear();
        m_home.reset();
    }

    void savesTheRowAndTheCachedName()
    {
        TFEditComapny w;
        QCOMPARE(w.windowTitle(), QString("公司名称编辑"));
        // The apostrophe checks that a quote reaches both the table and the cached title
        // unchanged.
        w.edit("CompanyName")->setText("棠岳'商行");
        w.edit("CompanyTel")->setText("0571-88888888");
        // The spaces around this value are trimmed on save: both c.email and backupAddress come
        // back without them.
        w.edit("StrDef1")->setText(" boss@example.com ");
        w.remark()->setPlainText("第一行\n第二行");
        w.BB_saveClick();
        // Comparing to a one-element list proves that the save raised exactly one prompt.
        QCOMPARE(m_home->prompt().texts(), QStringList{"保存完成！"});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(DataModule::instance().getTitleName(), QString("棠岳'商行"));
        const CompanyInfo c = CompanyInfo::load();
        QCOMPARE(c.name, QString("棠岳'商行"));
        QCOMPARE(c.tel, QString("0571-88888888"));
        QCOMPARE(c.email, QString("boss@example.com"));
        QCOMPARE(c.remark, QString("第一行\n第二行"));
        QCOMPARE(CompanyInfo::backupAddress(), QString("boss@example.com"));
        // After one save the table holds exactly one row.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM s_CompanyName"), 1);

        // A new dialog shows the saved name, so its constructor loads what the save wrote.
        TFEditComapny again;
        QCOMPARE(again.edit("CompanyName")->text(), QString("棠岳'商行"));
    }

    void failureIsReportedAndTheWindowStays()
    {
        // The dialog is built after the drop, so both its load and its save run without the table.
        Sql::run("DROP TABLE s_CompanyName");
        TFEditComapny w;
        // This drops any prompt raised so far, so lastText below can only come from the save.
        m_home->prompt().clear();
        w.edit("CompanyName")->setText("新名称");
        w.BB_saveClick();
        QCOMPARE(m_home->prompt().lastText(), QString("无法保存。\n\r\n\r保存出错。"));
        QVERIFY(w.result() != int(QDialog::Accepted));
        // A failed save leaves the cached title as it was.
        QVERIFY(DataModule::instance().getTitleName() != QString("新名称"));
    }

    // Both ways in (the menu and a double click on the banner) put the saved name on the banner, also an
    // empty one.
    void bannerShowsTheSavedName_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("menu") << true;
        QTest::newRow("double click") << false;
    }
    void bannerShowsTheSavedName()
    {
        QFETCH(bool, fromMenu);
        CompanyInfo c;
        c.name = "旧名称";
        c.save();
        // The cache is set to match the saved row, so the banner shows the old name before any
        // dialog opens.
        DataModule::instance().setTitleName(c.name);
        TFMainFrm main;
        auto *banner = main.findChild<QLabel *>("AALTitle");
        QVERIFY(banner);
        QCOMPARE(banner->text(), QString("旧名称"));
        // The second pass saves an empty name, which must also reach the banner and the row.
        for (const QString &name : {QString("新名称"), QString()}) {
            onDialog<TFEditComapny>([&](TFEditComapny &d) {
                // On the first pass the dialog loads the old name, and on the second the new one,
                // so the edit is never empty when the dialog opens.
                QVERIFY(!d.edit("CompanyName")->text().isEmpty());
                d.edit("CompanyName")->setText(name);
                d.BB_saveClick();
            });
            if (fromMenu) {
                QAction *menu = main.findChild<QAction *>("setup.company");
                QVERIFY(menu);
                menu->trigger();
            } else {
                QTest::mouseDClick(banner, Qt::LeftButton);
            }
            // This polls because the banner may change only after the dialog's event loop returns.
            QTRY_COMPARE(banner->text(), name);
            QCOMPARE(CompanyInfo::load().name, name);
        }
    }
};

QTEST_MAIN(tst_TFEditComapny)
#include "tst_TFEditComapny.moc"
