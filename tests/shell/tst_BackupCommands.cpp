/*
 * Runs the main window's backup and restore commands on a real database in a temporary home, with
 * HOME pointed there so the default backup folder is inside it. The window registry's opener is
 * replaced: it records each window name asked for and answers TFSelectBack with m_choice, which
 * steers a backup to disk or to mail. File dialogs are answered through onDialog, and message
 * boxes through the home's prompt, which answers Yes unless a test plans otherwise. cleanup undoes
 * the HOME change and the mail hook that init and mailBackup set.
 */
#include "../mail/SmtpTestServer.h"

#include "app/BackupArchive.h"
#include "app/CompanyInfo.h"
#include "app/ShellServices.h"
#include "app/ui/TFSelectBack.h"
#include "app/ui/WindowRegistry.h"
#include "data/DataModule.h"
#include "data/Sql.h"
#include "mail/MailAccountStore.h"
#include "mail/MailQueue.h"
#include "mail/StartMailRun.h"
#include "shell/CoreModules.h"
#include "shell/MailBackup.h"
#include "shell/ui/TFMainFrm.h"

#include "OnDialog.h"

#include <QFileDialog>
#include <QSignalSpy>
#include <QtTest>

// Needed so Prompt::Answer can be a data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Prompt::Answer)

// The main window's backup and restore commands on the real engine, the file dialogs answered as a user would.
class tst_BackupCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void backupThenRestore();
    void badRestoreChangesNothing();
    void mailBackup_data();
    void mailBackup();

private:
    // Counts customer rows, the data each backup and restore test watches.
    static int customers() { return Sql::scalar(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo")).toInt(); }
    void chooseFile(const QString &path, const QString &title);
    std::unique_ptr<TestHome> m_home;
    // The HOME value in effect before init, put back by cleanup.
    QByteArray m_userHome;
    QStringList m_opened;
    // What the opener returns for TFSelectBack; tests set it to TFSelectBack::ToDisk or ToMail
    // before backing up.
    int m_choice = QDialog::Rejected;
};

void tst_BackupCommands::init()
{
    m_home = std::make_unique<TestHome>();
    // The default backup folder lives in the user's home: the test's own.
    m_userHome = qgetenv("HOME");
    qputenv("HOME", m_home->path().toUtf8());
    m_opened.clear();
    WindowRegistry::clear();
    WindowRegistry::setOpener([this](const QString &name, const QVariantMap &, QWidget *) {
        m_opened << name;
        return name == QLatin1String("TFSelectBack") ? m_choice : int(QDialog::Rejected);
    });
    // Both names are registered with factories that build nothing, so the registry knows them
    // while the opener above decides the outcome.
    for (const char *name : {"TFSelectBack", "TFManEmailAcount"})
        WindowRegistry::add(QLatin1String(name), [](QWidget *, const QVariantMap &) { return nullptr; });
    DataModule::instance().setRights({});
    registerCoreModules();
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
}

void tst_BackupCommands::cleanup()
{
    WindowRegistry::clear();
    ShellServices::instance().startMailRun = nullptr;
    // Restores HOME before the temporary home is removed.
    qputenv("HOME", m_userHome);
    m_home.reset();
}

void tst_BackupCommands::chooseFile(const QString &path, const QString &title)
{
    // Arms a handler for the next file dialog: it checks the title, selects the given path and
    // accepts.
    onDialog<QFileDialog>([path, title](QFileDialog &f) {
        QCOMPARE(f.windowTitle(), title);
        f.selectFile(path);
        QMetaObject::invokeMethod(&f, "accept");
    });
}

void tst_BackupCommands::backupThenRestore()
{
    // One customer exists at backup time; the restore must bring it back after it is deleted.
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"), {QStringLiteral("张三")});
    TFMainFrm w;
    w.setUserName(QStringLiteral("王五"));
    w.setDataChanged(true);
    m_choice = TFSelectBack::ToDisk;
    const QString folder = BackupArchive::defaultFolder();
    QVERIFY(folder.startsWith(m_home->path()));
    const QString zip = QDir(folder).filePath(QStringLiteral("mine.zip"));
    onDialog<QFileDialog>([&](QFileDialog &f) {
        // The dialog opens in the default folder, which the command creates when it does not
        // exist, with a file name built from the user name and today's date preselected.
        QCOMPARE(f.directory().absolutePath(), QDir(folder).absolutePath()); // made when missing
        QCOMPARE(f.selectedFiles().value(0),
                 QDir(folder).filePath(BackupArchive::defaultFileName(QStringLiteral("王五"), QDate::currentDate())));
        f.selectFile(zip);
        QMetaObject::invokeMethod(&f, "accept");
    });
    w.findChild<QAction *>(QStringLiteral("file.backup"))->trigger();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("备份数据库完成。\r\n\r\n建议定期刻录成光盘、保存到邮箱等。"));
    QVERIFY(QFile::exists(zip));
    // A finished backup clears the data-changed flag set above.
    QVERIFY(!w.dataChanged());

    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
    QCOMPARE(customers(), 0);
    m_home->prompt().clear();
    QSignalSpy ended(&w, &TFMainFrm::exitRequested);
    chooseFile(zip, QStringLiteral("请选择文件"));
    w.findChild<QAction *>(QStringLiteral("file.restore"))->trigger();
    const auto &boxes = m_home->prompt().boxes();
    QCOMPARE(boxes.first().text, QStringLiteral("恢复数据操作将覆盖目前的数据库，确定吗？"));
    QCOMPARE(boxes.first().caption, QStringLiteral("警告"));
    QCOMPARE(boxes.last().text, QStringLiteral("恢复数据库完成。请重新运行软件。"));
    // After a successful restore the window asks the program to end once, and the database has to
    // be reopened before it can be read.
    QCOMPARE(ended.size(), 1); // the program ends
    QVERIFY(m_home->openDatabase());
    QCOMPARE(customers(), 1);
}

void tst_BackupCommands::badRestoreChangesNothing()
{
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"), {QStringLiteral("张三")});
    const QString notADatabase = m_home->file(QStringLiteral("notes.txt"));
    QFile f(notADatabase);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("just some notes");
    f.close();
    TFMainFrm w;
    w.setUserName(QStringLiteral("王五"));
    QSignalSpy ended(&w, &TFMainFrm::exitRequested);
    // No: nothing is asked for after the question.
    m_home->prompt().plan({Prompt::No});
    w.restoreDatabase();
    QCOMPARE(m_home->prompt().texts().size(), 1);

    chooseFile(notADatabase, QStringLiteral("请选择文件"));
    // This time the question gets the default Yes, and the chosen file is not a database, so a
    // warning is shown and the program does not end.
    w.restoreDatabase();
    QCOMPARE(m_home->prompt().boxes().last().icon, Prompt::Icon::Warning);
    QCOMPARE(ended.size(), 0);
    // The program goes on with its own data.
    QCOMPARE(customers(), 1);
    // The current database still accepts writes after the failed restore.
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"), {QStringLiteral("李四")});
    QCOMPARE(customers(), 2);
}

void tst_BackupCommands::mailBackup_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<Prompt::Answer>("answer");
    QTest::addColumn<int>("sent");
    // Sender and recipient match only in the rows starting with shop, and only those see the
    // same-address warning. Answering No there sends nothing.
    QTest::newRow("to the boss") << "boss@example.com" << Prompt::Yes << 1;
    QTest::newRow("to itself, yes") << "shop@shop.test" << Prompt::Yes << 1;
    QTest::newRow("to itself, no") << "shop@shop.test" << Prompt::No << 0;
}

void tst_BackupCommands::mailBackup()
{
    QFETCH(QString, recipient);
    QFETCH(Prompt::Answer, answer);
    QFETCH(int, sent);
    TFMainFrm w;
    w.setUserName(QStringLiteral("王五"));
    m_choice = TFSelectBack::ToMail;
    // Hooks the real mail run, so queued mail is actually delivered to the test server.
    ShellServices::instance().startMailRun = [] { StartMailRun(); };

    // No account: the accounts window opens, and with still none nothing more happens.
    w.backupDatabase();
    QCOMPARE(m_home->prompt().texts(), QStringList{QStringLiteral("请先进行邮件设置！")});
    // With no mail account, the accounts window is asked for. The opener rejects it, so there is
    // still no account and nothing else happens.
    QCOMPARE(m_opened.last(), QStringLiteral("TFManEmailAcount"));

    SmtpTestServer server;
    QVERIFY(server.port());
    MailAccount a;
    a.emailAddress = QStringLiteral("shop@shop.test");
    a.smtpHost = QStringLiteral("127.0.0.1");
    // The account points at the local test SMTP server without authentication.
    a.port = server.portText();
    a.needsAuth = false;
    MailAccountStore::save(a);
    CompanyInfo::setBackupAddress(recipient);
    m_home->prompt().clear();
    m_home->prompt().setDefaultAnswer(answer);
    w.backupDatabase();
    // The warning appears only when the recipient is the sender's own address.
    QCOMPARE(m_home->prompt().shown(QStringLiteral("发信人和收信人地址相同，可能无法成功发送。\n\r\n\r继续吗？")),
             recipient.startsWith(QLatin1String("shop")));
    if (sent == 0) {
        QCOMPARE(MailQueue::waitingCount(), 0);
        return;
    }
    // Waits up to a minute for delivery, then for the mail run to finish, before checking the
    // queue is empty.
    QTRY_COMPARE_WITH_TIMEOUT(server.messageCount(), 1, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(!MailRunActive(), 20000);
    QCOMPARE(MailQueue::waitingCount(), 0);
    // The mailed archive is kept under the test home, named from the user and the date.
    const QString zip = MailBackup::archivePath(QStringLiteral("王五"), QDate::currentDate());
    QVERIFY2(zip.startsWith(m_home->path()), qPrintable(zip));
    QVERIFY(QFile::exists(zip));
}

// The main window is a widget, so a full application object is needed.
QTEST_MAIN(tst_BackupCommands)
#include "tst_BackupCommands.moc"
