/*
 * Runs the command-line tool as a separate process against a simulated phone and a scratch program
 * home. It checks that fetching the SIM phonebook prints one line per entry plus a closing count
 * and stores the copy. It checks that saving that copy into a customer category twice stores both
 * entries and then reports both as repeats. For each kind of bad input, the tool must exit with 1,
 * say why on stderr, and leave the stored phonebook and the customer table as they were.
 */
#include "CliRun.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "customers/CategoryTree.h"
#include "data/Sql.h"
#include "telephony/MobilePhonebook.h"

#include <QProcess>
#include <QtTest>

// The phonebook from the command line: the real tool against a simulated phone, then the entries saved as
// customers twice.
class tst_PhonebookCli : public QObject
{
    Q_OBJECT
private slots:
    void fetchThenSaveTwice();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
};

void tst_PhonebookCli::fetchThenSaveTwice()
{
    TestHome home;
    SimSmsPhone phone;
    QVERIFY(phone.isValid());
    phone.phonebooks().set("SM", 1, QStringLiteral("13812345678"), QStringLiteral("张三"));
    phone.phonebooks().set("SM", 4, QStringLiteral("+8613012345678"), QStringLiteral("O'Neil"));

    // The simulated phone answers on this thread: the tool runs while the test's events go on.
    QProcess cli;
    cli.start(QStringLiteral(TANGYUE_CLI), {QStringLiteral("--home"), home.path(), QStringLiteral("phonebook"),
                                            QStringLiteral("fetch"), QStringLiteral("--port"), phone.devicePath()});
    // QTRY_VERIFY_WITH_TIMEOUT spins the event loop between checks, which is what lets the
    // simulated phone answer; a blocking wait here would keep it from replying, for up to two
    // minutes.
    QTRY_VERIFY_WITH_TIMEOUT(cli.state() == QProcess::NotRunning, 120000);
    const QString out = QString::fromUtf8(cli.readAllStandardOutput());
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    // Standard output and errors are joined into the failure text, so a crash or nonzero exit
    // shows what the tool printed.
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0, qPrintable(out + err));
    // Positions 1 and 4 are printed as stored on the SIM, not renumbered, and the last column
    // differs between the two numbers without the test setting it, so the tool fills it.
    QCOMPARE(
        out.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList{QStringLiteral("SIM卡  1  13812345678  张三  移动"),
                     QStringLiteral("SIM卡  4  +8613012345678  O'Neil  联通"), QStringLiteral("读取 2 / 2 条。")}));
    // The fetch also replaces the stored copy, which the save command reads next.
    QCOMPARE(MobilePhonebook::entries().size(), 2);

    const QString category = CategoryTree::firstCategoryName();
    // The save command must name an existing category, otherwise it fails as in the "category" row
    // below; ensureFirst makes sure one exists in this fresh home.
    CategoryTree::ensureFirst();
    const QStringList save{QStringLiteral("phonebook"), QStringLiteral("save"), QStringLiteral("--category"), category};
    CliResult r = runCliIn(home.path(), save);
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(r.out.trimmed(), QStringLiteral("一共操作2条记录，其中：\n保存2条，重复0条未保存。"));
    // The same arguments again: both entries are now reported as repeats and the table still holds
    // exactly two rows.
    r = runCliIn(home.path(), save);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out.trimmed(), QStringLiteral("一共操作2条记录，其中：\n保存0条，重复2条未保存。"));
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo")), 2);
}

// Each row gives the arguments after "phonebook" and a piece of text the error output must
// contain.
void tst_PhonebookCli::badInputChangesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("storage") << QStringList{QStringLiteral("fetch"), QStringLiteral("--storage"), QStringLiteral("FD")}
                             << QStringLiteral("--storage 只能是");
    // A port path that does not exist, so this row needs no phone.
    QTest::newRow("missing port") << QStringList{QStringLiteral("fetch"), QStringLiteral("--port"),
                                                 QStringLiteral("/nonexistent/tty")}
                                  << QStringLiteral("手机端口不存在：/nonexistent/tty");
    QTest::newRow("category") << QStringList{QStringLiteral("save"), QStringLiteral("--category"),
                                             QStringLiteral("没有的目录")}
                              << QStringLiteral("客户目录不存在：没有的目录");
    QTest::newRow("action") << QStringList{QStringLiteral("wipe")} << QStringLiteral("用法：");
}

void tst_PhonebookCli::badInputChangesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    TestHome home;
    // One stored entry beforehand, so a failing command that cleared or rewrote the copy would
    // show as a changed count.
    MobilePhonebook::replace({{1, QStringLiteral("SM"), QStringLiteral("13800000001"), QStringLiteral("A"), {}}});
    const CliResult r = runCliIn(home.path(), QStringList{QStringLiteral("phonebook")} + args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QCOMPARE(MobilePhonebook::entries().size(), 1);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo")), 0);
}

QTEST_MAIN(tst_PhonebookCli)
#include "tst_PhonebookCli.moc"
