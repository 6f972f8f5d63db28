/*
 * Runs the command-line tool as a separate process through runCli and checks the files it leaves,
 * its exit status and its two output streams. Each test makes a temporary folder holding separate
 * subfolders for the chosen home, the TANGYUE_HOME home and the user's HOME, so filesUnder can
 * show which of them a command wrote into. The cases are the three spellings of --home, bad input
 * that must end with status 1, a message on stderr and nothing on stdout, and the birthday command
 * checked against the Birthdays functions. A further case fills standard output to force a failed
 * write.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "CliRun.h"
#include "common/Birthdays.h"

namespace {

// Runs the real tool with HOME and TANGYUE_HOME pointing at folders of the test, so that a file written
// anywhere but the chosen home is seen.
CliResult runCli(const QStringList &args, const QString &userHome, const QString &envHome)
{
    // Starting from the system environment keeps PATH and the rest for the child, and only HOME
    // and TANGYUE_HOME are overridden.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), userHome);
    // An empty envHome removes the variable, so a TANGYUE_HOME inherited from the test's own shell
    // cannot steer the tool.
    if (envHome.isEmpty())
        env.remove(QStringLiteral("TANGYUE_HOME"));
    else
        env.insert(QStringLiteral("TANGYUE_HOME"), envHome);
    // Forwards to the runCli overload that takes a ready environment.
    return runCli(args, env);
}

// Paths come back relative to dir, hidden files included, from every subfolder. They are sorted so
// two lists compare equal regardless of iteration order. A folder that does not exist yields an
// empty list.
QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(dir).relativeFilePath(it.next());
    files.sort();
    return files;
}

// The form must match one of the two exact strings, and any other text takes the last branch,
// which places the option after the command's name.
QStringList withHome(QStringList args, const QString &home, const QString &form)
{
    if (form == QLatin1String("--home DIR first"))
        return QStringList{QStringLiteral("--home"), home} + args;
    if (form == QLatin1String("--home=DIR first"))
        return QStringList{QStringLiteral("--home=") + home} + args;
    // Both inserts use index 1, so the folder lands first and --home is pushed in front of it:
    // {card-key, reset} becomes {card-key, --home, DIR, reset}.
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
        // Both card-key commands are expected to leave these two files in the chosen home.
        const QStringList keyFiles = {QStringLiteral("CardKey.ini"), QStringLiteral("secret.key")};
        // The key is 12 hexadecimal digits, the form the bad-input rows show to be required.
        const QStringList set = {QStringLiteral("card-key"), QStringLiteral("set"), QStringLiteral("a1b2c3d4e5f6")};
        const QStringList reset = {QStringLiteral("card-key"), QStringLiteral("reset")};
        // addRow formats the form into the row name, so the six card-key rows get distinct names.
        for (const char *form : {"--home DIR first", "--home=DIR first", "--home after the command"}) {
            QTest::addRow("card-key set, %s", form) << set << QString::fromLatin1(form) << keyFiles;
            QTest::addRow("card-key reset, %s", form) << reset << QString::fromLatin1(form) << keyFiles;
        }
        // db-info is tried in one form only and must leave the database and the registry file.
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
        // Only the user folder is created. The chosen home and the environment home are left
        // absent, so the tool must create the first itself and must not create the second.
        const QString home = dir.filePath(QStringLiteral("chosen"));
        const QString envHome = dir.filePath(QStringLiteral("from-environment"));
        const QString userHome = dir.filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(userHome));

        // TANGYUE_HOME is set here too, so the test shows that --home takes precedence over it.
        const CliResult r = runCli(withHome(command, home, form), userHome, envHome);
        // On failure the message carries the exit code and both outputs.
        QVERIFY2(r.exitCode == 0, qPrintable(QString::number(r.exitCode) + r.out + r.err));
        // A database made because none was there is named, so a mistyped home does not pass unnoticed.
        QCOMPARE(r.err.contains(QStringLiteral("数据库文件不存在，已新建：")),
                 written.contains(QStringLiteral("RivarUZU.db")));
        // Every expected file must be found somewhere under the chosen home, and the failure
        // message lists what was actually there.
        const QStringList files = filesUnder(home);
        for (const QString &name : written)
            QVERIFY2(files.contains(name), qPrintable(files.join(QLatin1Char(' '))));
        // The environment home must not exist at all, not merely be empty.
        QVERIFY(!QFileInfo::exists(envHome));
        // HOME must stay untouched: nothing may be written under the user folder.
        QCOMPARE(filesUnder(userHome), QStringList());
    }

    // Every row expects status 1, and the message need only be a substring of stderr, so some rows
    // give just the leading part of a longer text.
    void badInputExitsWithFailure_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        // A number made only of '+' signs or of words has no digit and is refused.
        QTest::newRow("phone +") << QStringList{QStringLiteral("phone"), QStringLiteral("+")} << 1
                                 << QStringLiteral("号码中没有数字：+");
        QTest::newRow("phone +++") << QStringList{QStringLiteral("phone"), QStringLiteral("+++")} << 1
                                   << QStringLiteral("号码中没有数字：+++");
        QTest::newRow("phone in words") << QStringList{QStringLiteral("phone"), QStringLiteral("无")} << 1
                                        << QStringLiteral("号码中没有数字：无");
        const QString keyError = QStringLiteral("密钥必须是12位十六进制数字。");
        // A trailing newline or a leading space makes the key invalid, so the input is not trimmed
        // before the 12-hex-digit check.
        QTest::newRow("key with newline")
            << QStringList{QStringLiteral("card-key"), QStringLiteral("set"), QStringLiteral("A1B2C3D4E5F6\n")} << 1
            << keyError;
        QTest::newRow("key with space") << QStringList{QStringLiteral("card-key"), QStringLiteral("set"),
                                                       QStringLiteral(" A1B2C3D4E5F6")}
                                        << 1 << keyError;
        QTest::newRow("short key") << QStringList{QStringLiteral("card-key"), QStringLiteral("set"),
                                                  QStringLiteral("A1B2C3")}
                                   << 1 << keyError;
        // --home as the last argument and --home= with an empty value are both treated as a
        // missing folder.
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
        const QString birthdayUsage = QStringLiteral("用法：tangyue-cli birthday");
        // The usage text answers a missing date, a date without a dash, a date with a year, and
        // two dates.
        QTest::newRow("birthday without a date") << QStringList{QStringLiteral("birthday")} << 1 << birthdayUsage;
        QTest::newRow("birthday without a dash")
            << QStringList{QStringLiteral("birthday"), QStringLiteral("0510")} << 1 << birthdayUsage;
        QTest::newRow("birthday with a year")
            << QStringList{QStringLiteral("birthday"), QStringLiteral("1990-05-10")} << 1 << birthdayUsage;
        QTest::newRow("birthday, two dates")
            << QStringList{QStringLiteral("birthday"), QStringLiteral("05-10"), QStringLiteral("06-10")} << 1
            << birthdayUsage;
        // The month and day must form a real Gregorian day, so 30 February and month 13 are
        // refused.
        QTest::newRow("birthday 30 February") << QStringList{QStringLiteral("birthday"), QStringLiteral("02-30")} << 1
                                              << QStringLiteral("不是公历的月和日：02-30");
        QTest::newRow("birthday month 13") << QStringList{QStringLiteral("birthday"), QStringLiteral("13-01")} << 1
                                           << QStringLiteral("不是公历的月和日：13-01");
        // The --lunar flag may stand before or after the date, and lunar days run only 1 to 30.
        QTest::newRow("lunar day 31") << QStringList{QStringLiteral("birthday"), QStringLiteral("01-31"),
                                                     QStringLiteral("--lunar")}
                                      << 1 << QStringLiteral("不是农历的月和日（月1-12，日1-30）：01-31");
        QTest::newRow("lunar month 0") << QStringList{QStringLiteral("birthday"), QStringLiteral("--lunar"),
                                                      QStringLiteral("00-10")}
                                       << 1 << QStringLiteral("不是农历的月和日");
        QTest::newRow("--from without a date")
            << QStringList{QStringLiteral("birthday"), QStringLiteral("05-10"), QStringLiteral("--from")} << 1
            << QStringLiteral("起始日期不正确");
        // --from must name a real day in YYYY-MM-DD form, and 2023 has no 29 February.
        QTest::newRow("--from on no such day") << QStringList{QStringLiteral("birthday"), QStringLiteral("05-10"),
                                                              QStringLiteral("--from"), QStringLiteral("2023-02-29")}
                                               << 1 << QStringLiteral("起始日期不正确，应为YYYY-MM-DD：2023-02-29");
        // The invalid result that nextLunar gives past its calendar reaches the user as an error
        // and a failing status.
        QTest::newRow("lunar past the calendar")
            << QStringList{QStringLiteral("birthday"), QStringLiteral("--lunar"), QStringLiteral("12-01"),
                           QStringLiteral("--from"), QStringLiteral("2099-12-31")}
            << 1 << QStringLiteral("超出农历日历的范围");
    }

    // Nothing is written on bad input, in the chosen home or anywhere else.
    void badInputExitsWithFailure()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        // No --home is passed here, so TANGYUE_HOME is the home the tool would use.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString envHome = dir.filePath(QStringLiteral("from-environment"));
        const QString userHome = dir.filePath(QStringLiteral("user"));
        QVERIFY(QDir().mkpath(userHome));

        const CliResult r = runCli(args, userHome, envHome);
        QVERIFY2(r.exitCode == exitCode, qPrintable(QString::number(r.exitCode) + r.out + r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // A failed run prints nothing on stdout, so a script reading it gets no half answer.
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        // A rejected card-key command must not have saved its key file into the environment home.
        QVERIFY(!QFile::exists(envHome + QStringLiteral("/CardKey.ini")));
        QCOMPARE(filesUnder(userHome), QStringList());
    }

    // tangyue-cli birthday answers with the very rule the birthday reminders are written by.
    void birthdayFollowsTheReminderRule_data()
    {
        // monthDay may be written with or without leading zeros, as in "5-10" and "1-30".
        QTest::addColumn<QString>("monthDay");
        QTest::addColumn<bool>("lunar");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("next");
        QTest::newRow("later this year") << "05-10" << false << QDate(2023, 1, 1) << QDate(2023, 5, 10);
        QTest::newRow("today is today's") << "5-10" << false << QDate(2023, 5, 10) << QDate(2023, 5, 10);
        QTest::newRow("passed: next year") << "05-10" << false << QDate(2023, 5, 11) << QDate(2024, 5, 10);
        QTest::newRow("29 Feb in a common year") << "02-29" << false << QDate(2023, 1, 10) << QDate(2023, 2, 28);
        QTest::newRow("29 Feb back in a leap year") << "02-29" << false << QDate(2023, 3, 1) << QDate(2024, 2, 29);
        QTest::newRow("lunar new year") << "01-01" << true << QDate(2023, 1, 10) << QDate(2023, 1, 22);
        QTest::newRow("lunar today is today's") << "01-01" << true << QDate(2024, 2, 10) << QDate(2024, 2, 10);
        QTest::newRow("lunar 30 in a month of 29") << "1-30" << true << QDate(2023, 1, 22) << QDate(2023, 2, 19);
        QTest::newRow("lunar 12-30 on the eve of 30") << "12-30" << true << QDate(2024, 1, 1) << QDate(2024, 2, 9);
        // From lunar new year 2024, the next 12-30 is the eve of lunar 2024, whose 29-day 腊月 ends
        // on 2025-01-28.
        QTest::newRow("lunar 12-30 across the new year") << "12-30" << true << QDate(2024, 2, 10) << QDate(2025, 1, 28);
    }

    void birthdayFollowsTheReminderRule()
    {
        QFETCH(QString, monthDay);
        QFETCH(bool, lunar);
        QFETCH(QDate, from);
        QFETCH(QDate, next);
        // The table agrees with the functions the reminders call.
        const QStringList md = monthDay.split(QLatin1Char('-'));
        // The lunar birth year 1990 plays no part in the next date. The solar call uses 2000
        // because it is a leap year, so "02-29" makes a valid QDate.
        const QDate rule =
            lunar ? Birthdays::nextLunar(QStringLiteral("1990-%1-%2").arg(md.at(0).toInt()).arg(md.at(1).toInt()), from)
                  : Birthdays::nextSolar(QDate(2000, md.at(0).toInt(), md.at(1).toInt()), from);
        QCOMPARE(rule, next);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // --home points the run at the temporary folder, so no real home is touched.
        QStringList args{QStringLiteral("--home"),   dir.path(),
                         QStringLiteral("birthday"), monthDay,
                         QStringLiteral("--from"),   from.toString(QStringLiteral("yyyy-MM-dd"))};
        if (lunar)
            args << QStringLiteral("--lunar");
        // The run uses the one-argument runCli from CliRun.h with its own environment.
        const CliResult r = runCli(args);
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        // Only the first line of stdout is compared, so any lines the tool prints after the date
        // do not matter.
        QCOMPARE(r.out.split(QLatin1Char('\n')).first(), next.toString(QStringLiteral("yyyy-MM-dd")));
    }

    void birthdayFromTodayByDefault()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 31 December always lies ahead within the current year, so the answer is that year's 31
        // December, sampled before and after the run.
        const QDate before = QDate::currentDate();
        const CliResult r =
            runCli({QStringLiteral("--home"), dir.path(), QStringLiteral("birthday"), QStringLiteral("12-31")});
        const QDate after = QDate::currentDate();
        QCOMPARE(r.exitCode, 0);
        // The day may turn while the tool runs.
        const QString line = r.out.trimmed();
        // Either year is accepted, in case the year changes while the tool runs.
        QVERIFY2(line == QDate(before.year(), 12, 31).toString(QStringLiteral("yyyy-MM-dd")) ||
                     line == QDate(after.year(), 12, 31).toString(QStringLiteral("yyyy-MM-dd")),
                 qPrintable(line));
    }

    // A result that cannot be written out is a failure too, or a script would go on without it.
    void unwritableOutputIsAFailure()
    {
        // Every write to /dev/full fails as if the disk were full. Systems without it skip the
        // test.
        if (!QFileInfo::exists(QStringLiteral("/dev/full")))
            QSKIP("no /dev/full here");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess cli;
        cli.setStandardOutputFile(QStringLiteral("/dev/full"));
        // TANGYUE_CLI must expand to a string literal naming the tool, since it is wrapped in
        // QStringLiteral.
        cli.start(QStringLiteral(TANGYUE_CLI),
                  {QStringLiteral("--home"), dir.path(), QStringLiteral("phone"), QStringLiteral("13912345678")});
        // The run is given up to 120 seconds before the test fails.
        QVERIFY(cli.waitForFinished(120000));
        // A normal exit with code 1 shows that the failed write was noticed and reported, not that
        // the tool crashed.
        QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
        QCOMPARE(cli.exitCode(), 1);
        // The tool must still say on stderr what went wrong.
        QVERIFY(!cli.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCliCommands)
#include "tst_CliCommands.moc"
