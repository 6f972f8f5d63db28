#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"

namespace {

// Runs the real tool with HOME and TANGYUE_HOME pointing at folders of the test, so that a file written
// anywhere but the chosen home is seen.
CliResult runCli(const QStringList &args, const QString &userHome, const QString &envHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), userHome);
    if (envHome.isEmpty())
        env.remove(QStringLiteral("TANGYUE_HOME"));
    else
        env.insert(QStringLiteral("TANGYUE_HOME"), envHome);
    return runCli(args, env);
}

QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

QStringList withHome(QStringList args, const QString &home, const QString &form)
{
    if (form == QLatin1String("--home DIR first"))
        return QStringList{QStringLiteral("--home"), home} + args;
    if (form == QLatin1String("--home=DIR first"))
        return QStringList{QStringLiteral("--home=") + home} + args;
    args.insert(1, home);
    args.insert(1, QStringLiteral("--home")); // after the command's name
    return args;
}

} // namespace

// The command-line tool as a user runs it: where its files go, and whether its exit status tells a
// failure from a success.
class TestCliCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void homeOptionDecidesEveryPath_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("written");
        const QStringList keyFiles = {QStringLiteral("CardKey.ini"), QStringLiteral("secret.key")};
        const QStringList set = {QStringLiteral("card-key"), QStringLiteral("set"), QStringLiteral("a1b2c3d4e5f6")};
        const QStringList reset = {QStringLiteral("card-key"), QStringLiteral("reset")};
        for (const char *form : {"--home DIR first", "--home=DIR first", "--home after the command"}) {
            QTest::addRow("card-key set, %s", form) << set << QString::fromLatin1(form) << keyFiles;
            QTest::addRow("card-key reset, %s", form) << reset << QString::fromLatin1(form) << keyFiles;
        }
        QTest::newRow("db-info") << QStringList{QStringLiteral("db-info")} << QStringLiteral("--home DIR first")
                                 << QStringList{QStringLiteral("RivarUZU.db"), QStringLiteral("registry.ini")};
    }

    void homeOptionDecidesEveryPath()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, form);
        QFETCH(QStringList, written);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString home = dir.filePath(QStringLiteral("chosen"));
        const QString envHome = dir.filePath(QStringLiteral("from-environment"));
        const QString userHome = dir.filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(userHome));

        const CliResult r = runCli(withHome(command, home, form), userHome, envHome);
        QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + r.out + r.err));
        // A database made because none was there is named, so a mistyped home does not pass unnoticed.
        QCOMPARE(r.err.contains(QStringLiteral("数据库文件不存在，已新建：")),
                 written.contains(QStringLiteral("RivarUZU.db")));
        const QStringList files = filesUnder(home);
        for (const QString &name : written)
            QVERIFY2(files.contains(name), qPrintable(files.join(QLatin1Char(' '))));
        QVERIFY(!QFileInfo::exists(envHome));
        QCOMPARE(filesUnder(userHome), QStringList());
    }

    void badInputExitsWithFailure_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("phone +") << QStringList{QStringLiteral("phone"), QStringLiteral("+")} << 1
                                 << QStringLiteral("号码中没有数字：+");
        QTest::newRow("phone +++") << QStringList{QStringLiteral("phone"), QStringLiteral("+++")} << 1
                                   << QStringLiteral("号码中没有数字：+++");
        QTest::newRow("phone in words") << QStringList{QStringLiteral("phone"), QStringLiteral("无")} << 1
                                        << QStringLiteral("号码中没有数字：无");
        const QString keyError = QStringLiteral("密钥必须是12位十六进制数字。");
        QTest::newRow("key with newline")
            << QStringList{QStringLiteral("card-key"), QStringLiteral("set"), QStringLiteral("A1B2C3D4E5F6\n")} << 1
            << keyError;
        QTest::newRow("key with space") << QStringList{QStringLiteral("card-key"), QStringLiteral("set"),
                                                       QStringLiteral(" A1B2C3D4E5F6")}
                                        << 1 << keyError;
        QTest::newRow("short key") << QStringList{QStringLiteral("card-key"), QStringLiteral("set"),
                                                  QStringLiteral("A1B2C3")}
                                   << 1 << keyError;
        QTest::newRow("--home without a folder")
            << QStringList{QStringLiteral("card-key"), QStringLiteral("reset"), QStringLiteral("--home")} << 1
            << QStringLiteral("--home 后面缺少程序目录。");
        QTest::newRow("--home= without a folder")
            << QStringList{QStringLiteral("--home="), QStringLiteral("card-key"), QStringLiteral("reset")} << 1
            << QStringLiteral("--home 后面缺少程序目录。");
        QTest::newRow("pdu that is not hex")
            << QStringList{QStringLiteral("pdu"), QStringLiteral("decode"), QStringLiteral("zz")} << 1
            << QStringLiteral("无法解码");
        QTest::newRow("unknown command") << QStringList{QStringLiteral("no-such-command")} << 1
                                         << QStringLiteral("未知命令");
    }

    // Nothing is written on bad input, in the chosen home or anywhere else.
    void badInputExitsWithFailure()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString envHome = dir.filePath(QStringLiteral("from-environment"));
        const QString userHome = dir.filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(userHome));

        const CliResult r = runCli(args, userHome, envHome);
        QVERIFY2(r.exitCode == exitCode, qPrintable(QString::number(r.exitCode) + r.out + r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        QVERIFY(!QFile::exists(envHome + QStringLiteral("/CardKey.ini")));
        QCOMPARE(filesUnder(userHome), QStringList());
    }

    // A result that cannot be written out is a failure too, or a script would go on without it.
    void unwritableOutputIsAFailure()
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess cli;
        cli.setStandardOutputFile(QStringLiteral("/dev/full"));
        cli.start(QStringLiteral(TANGYUE_CLI),
                  {QStringLiteral("--home"), dir.path(), QStringLiteral("phone"), QStringLiteral("13912345678")});
        QVERIFY(cli.waitForFinished(120000));
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        QVERIFY(!cli.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_CliCommands.moc"
