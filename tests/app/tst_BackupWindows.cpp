/*
 * Drives the backup and lock dialogs through their public widgets and checks what reaches storage.
 * init gives each test a fresh TestHome, and cleanup clears the WindowRegistry before releasing
 * that home. The selectBack rows check the disk or mail choice, and that the address is stored
 * only on OK. The advanced button opens TFAutoBackup through the registry. The schedule and lock
 * dialogs round-trip their settings through BackupSchedule and LockSettings, and the home's prompt
 * records the message boxes.
 */
#include "app/BackupSchedule.h"
#include "app/CompanyInfo.h"
#include "app/LockSettings.h"
#include "app/ui/TFAutoBackup.h"
#include "app/ui/TFLockMain.h"
#include "app/ui/TFSelectBack.h"
#include "app/ui/WindowRegistry.h"
#include "common/IniFile.h"

#include "TestHome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

class tst_BackupWindows : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup()
    {
        // The registry is cleared after every test, so an opener one test installed, whose lambda
        // captures that test's locals, is not left for the next test.
        WindowRegistry::clear();
        m_home.reset();
    }
    void selectBack_data();
    void selectBack();
    void selectBackOpensTheSchedule();
    void autoBackupRoundTrip();
    void lockMainRoundTrip_data();
    void lockMainRoundTrip();

private:
    // Created in init and destroyed in cleanup, so each test starts from an empty home.
    std::unique_ptr<TestHome> m_home;
};

void tst_BackupWindows::selectBack_data()
{
    QTest::addColumn<bool>("mail");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("stored");
    // The address typed with surrounding spaces is stored trimmed.
    QTest::newRow("disk") << false << true << int(TFSelectBack::ToDisk) << "new@shop.test";
    QTest::newRow("mail") << true << true << int(TFSelectBack::ToMail) << "new@shop.test";
    // Closing with Cancel rejects the dialog and keeps the old address, even though the edit was
    // changed.
    QTest::newRow("closed") << true << false << int(QDialog::Rejected) << "old@shop.test";
}

void tst_BackupWindows::selectBack()
{
    QFETCH(bool, mail);
    QFETCH(bool, ok);
    QFETCH(int, result);
    QFETCH(QString, stored);
    CompanyInfo::setBackupAddress(QStringLiteral("old@shop.test"));
    TFSelectBack w;
    QCOMPARE(w.windowTitle(), QStringLiteral("请选择数据库备份方式"));
    QCOMPARE(w.edEmail->text(), QStringLiteral("old@shop.test"));
    QVERIFY(w.rbDisk->isChecked());
    QVERIFY(!w.edEmail->isEnabled()); // only for the mail choice
    // The address edit is enabled only while mail is chosen, so mail must be selected before the
    // edit takes text.
    w.rbMail->setChecked(true);
    QVERIFY(w.edEmail->isEnabled());
    w.edEmail->setText(QStringLiteral(" new@shop.test "));
    // The final choice is set on both radio buttons, so each row starts from the same typed
    // address.
    w.rbDisk->setChecked(!mail);
    w.rbMail->setChecked(mail);
    if (ok)
        w.BB_ok->click();
    else
        w.BB_cancel->click();
    QCOMPARE(w.result(), result);
    QCOMPARE(CompanyInfo::backupAddress(), stored);
    // No row may show a message box.
    QVERIFY(m_home->prompt().boxes().isEmpty());
}

void tst_BackupWindows::selectBackOpensTheSchedule()
{
    QStringList opened;
    // The opener replaces the real window opening: it records the requested name and reports
    // Accepted, so no dialog appears.
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &, QWidget *) {
        opened << name;
        return int(QDialog::Accepted);
    });
    TFSelectBack w;
    QCOMPARE(w.btnAdvance->text(), QStringLiteral("高级..."));
    w.btnAdvance->click();
    QCOMPARE(opened, QStringList{QStringLiteral("TFAutoBackup")});
}

void tst_BackupWindows::autoBackupRoundTrip()
{
    // A stored schedule of Wednesdays at 5:00 should appear in the combo boxes when the dialog
    // opens.
    QVERIFY(BackupSchedule::write({true, 3, 5, {}}));
    QVERIFY(BackupSchedule::writeLastTime(QDateTime(QDate(2024, 5, 15), QTime(5, 1))));
    {
        TFAutoBackup w;
        QCOMPARE(w.windowTitle(), QStringLiteral("定时备份设置"));
        QVERIFY(w.rbAuto->isChecked());
        QCOMPARE(w.cbDay->currentText(), QStringLiteral("每星期三"));
        QCOMPARE(w.cbHour->currentText(), QStringLiteral("5:00"));
        // Eight day entries (every day plus seven weekdays) and 24 hour entries, 0:00 to 23:00.
        QCOMPARE(w.cbDay->count(), 8);
        QCOMPARE(w.cbHour->count(), 24);
        QCOMPARE(w.cbHour->itemText(23), QStringLiteral("23:00"));
        // Index 0 is saved as day 0 and index 23 as hour 23, so a combo index equals the stored
        // value.
        w.cbDay->setCurrentIndex(0);
        w.cbHour->setCurrentIndex(23);
        w.BB_okClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("设置完成！"));
    }
    BackupSchedule::Settings s = BackupSchedule::read();
    QVERIFY(s.enabled);
    QCOMPARE(s.day, 0);
    QCOMPARE(s.hour, 23);
    // Saving the schedule leaves the last backup time as it was.
    QCOMPARE(s.lastTime, QDateTime(QDate(2024, 5, 15), QTime(5, 1)));
    {
        TFAutoBackup w;
        QCOMPARE(w.cbDay->currentText(), QStringLiteral("每天"));
        w.rbClose->setChecked(true);
        // Choosing "close" disables the day choice.
        QVERIFY(!w.cbDay->isEnabled());
        w.BB_okClick();
    }
    QVERIFY(!BackupSchedule::read().enabled);
    {
        // Cancel writes nothing.
        TFAutoBackup w;
        w.rbAuto->setChecked(true);
        // Cancel after checking auto leaves the stored schedule disabled.
        w.BB_cancel->click();
    }
    QVERIFY(!BackupSchedule::read().enabled);
}

void tst_BackupWindows::lockMainRoundTrip_data()
{
    QTest::addColumn<QString>("fileMinutes");
    QTest::addColumn<int>("shown");
    QTest::newRow("ten") << "10" << 10;
    // A stored value above the spin box maximum is clamped to 9999, and zero is raised to the
    // minimum of 1.
    QTest::newRow("too many") << "20000" << 9999;
    QTest::newRow("zero") << "0" << 1;
}

void tst_BackupWindows::lockMainRoundTrip()
{
    QFETCH(QString, fileMinutes);
    QFETCH(int, shown);
    IniFile ini(m_home->file(QStringLiteral("AutoLock.ini")));
    // AutoLock.ini is written directly, so the dialog must load values it did not write itself.
    QVERIFY(ini.writeString(QStringLiteral("IsLock"), QStringLiteral("IsNeedLock"), QStringLiteral("1")));
    QVERIFY(ini.writeString(QStringLiteral("AutoLock"), QStringLiteral("AutoMin"), fileMinutes));
    {
        TFLockMain w;
        QCOMPARE(w.windowTitle(), QStringLiteral("锁定界面设置"));
        QVERIFY(w.rbLock->isChecked());
        QCOMPARE(w.seMinutes->value(), shown);
        QCOMPARE(w.seMinutes->maximum(), 9999);
        QCOMPARE(w.seMinutes->minimum(), 1);
        w.seMinutes->setValue(25);
        w.BB_okClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("设置完成！"));
    }
    LockSettings s = LockSettings::read();
    QVERIFY(s.enabled);
    QCOMPARE(s.minutes, 25);
    // limitSeconds is minutes times 60: 25 minutes gives 1500 seconds.
    QCOMPARE(s.limitSeconds(), 25 * 60);
    {
        TFLockMain w;
        w.rbNoLock->setChecked(true);
        QVERIFY(!w.seMinutes->isEnabled());
        w.BB_okClick();
    }
    s = LockSettings::read();
    QVERIFY(!s.enabled);
    // With the lock off, the limit is 360000 seconds, whatever minutes were set.
    QCOMPARE(s.limitSeconds(), 360000);
}

QTEST_MAIN(tst_BackupWindows)
#include "tst_BackupWindows.moc"
