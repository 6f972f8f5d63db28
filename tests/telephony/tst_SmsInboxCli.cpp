/*
 * Runs the real command-line tool against a fresh program home and a simulated serial phone, and
 * checks what it prints, stores and deletes. deliver builds the hex PDUs that are put into the
 * phone's storage. run starts the tool and waits for it while this thread's event loop keeps
 * running, so the phone can answer. snapshot turns the two inbox tables into one string, so a
 * failed run can be shown to have written nothing. Each test function makes its own TestHome and
 * phone.
 */
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "data/Sql.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QtTest>

namespace {

// A UCS2 SMS-DELIVER of 2026-12-14 10:20:30 as a phone stores it; count > 0 adds a concatenation header.
QByteArray deliver(const QByteArray &number, const QString &text, int reference = 0, int part = 0, int count = 0)
{
    // Masks to the low byte and prints it as two upper-case hex digits, so 33 becomes "21" and 5
    // becomes "05".
    auto octet = [](int v) { return QByteArray::number(v & 0xFF, 16).rightJustified(2, '0').toUpper(); };
    // The number is packed as swapped digit pairs padded with F: "13912345678" has 11 digits,
    // becomes "13912345678F", then "3119325476F8".
    QByteArray digits = number;
    if (digits.size() % 2)
        digits += 'F';
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        std::swap(digits[i], digits[i + 1]);
    // The header is written as reference, then count, then part, so deliver(..., 33, 1, 3) gives
    // "050003" + "21" + "03" + "01".
    QByteArray ud = count > 0 ? "050003" + octet(reference) + octet(count) + octet(part) : QByteArray();
    for (const QChar c : text)
        ud += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    // The length octet counts user-data bytes, which is half the hex characters. "hi" is
    // "00680069", 8 characters, so it is "04". "甲" with its 12-character header is 16 characters,
    // so it is "08". The leading octet changes when a header is present.
    return "0891683108100005F0" + QByteArray(count > 0 ? "40" : "04") + octet(int(number.size())) + "81" + digits +
           "0008" + "62214101020332" + octet(int(ud.size() / 2)) + ud;
}

} // namespace

// "tangyue-cli sms-inbox fetch" as a user runs it: the real tool on a program home and a simulated phone.
class tst_SmsInboxCli : public QObject
{
    Q_OBJECT
private slots:
    void fetchPrintsStoresAndDeletes();
    void badInputChangesNothing_data();
    void badInputChangesNothing();

private:
    // Runs the tool while this thread keeps the simulated phone answering.
    struct Run {
        // Stays -1 when the tool did not finish in time or did not exit normally, so that case
        // fails any exit-code check.
        int exitCode = -1;
        QStringList out;
        QString err;
    };
    static Run run(const QString &home, const QStringList &args);
    static QString snapshot();
};

// Waits through the spy rather than waitForFinished, because the spy's wait keeps the event loop
// turning. A hung or crashed tool is killed and returns the default Run with no output.
tst_SmsInboxCli::Run tst_SmsInboxCli::run(const QString &home, const QStringList &args)
{
    QProcess cli;
    QSignalSpy finished(&cli, &QProcess::finished);
    cli.start(QStringLiteral(TANGYUE_CLI),
              QStringList{QStringLiteral("--home"), home, QStringLiteral("sms-inbox")} + args);
    Run r;
    if (!finished.wait(120000) || cli.exitStatus() != QProcess::NormalExit) {
        cli.kill();
        cli.waitForFinished(5000);
        return r;
    }
    r.exitCode = cli.exitCode();
    // Empty lines are dropped, so a trailing newline adds no element and the output compares as a
    // plain list of lines.
    r.out = QString::fromUtf8(cli.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.err = QString::fromUtf8(cli.readAllStandardError());
    return r;
}

// Rows are joined with '|' and each table ends with "--". Any row added, removed or changed in
// either table therefore changes the result.
QString tst_SmsInboxCli::snapshot()
{
    QStringList rows;
    for (const char *sql : {"SELECT * FROM Receive_sms ORDER BY sms_id", "SELECT * FROM S_SmsPart ORDER BY PartId"}) {
        for (QSqlQuery q = Sql::exec(QString::fromLatin1(sql)); q.next();) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            rows << values.join(QLatin1Char('|'));
        }
        rows << QStringLiteral("--");
    }
    return rows.join(QLatin1Char('\n'));
}

void tst_SmsInboxCli::fetchPrintsStoresAndDeletes()
{
    TestHome home;
    // Gives the first sender a customer name, so its line shows 张三 where unknown senders show "-".
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomName, mobileNo) VALUES('张三', '13912345678')"));
    SimSmsPhone phone;
    QVERIFY(phone.isValid());
    phone.putMessage("SM", 2, deliver("13912345678", QStringLiteral("明天到货吗？")));
    phone.putMessage("SM", 5, deliver("13800000000", QStringLiteral("hi")));
    // Part 1 of 3 under reference 33, kept in a second storage, so the fetch has to read both
    // storages.
    phone.putMessage("ME", 1, deliver("13800000000", QStringLiteral("甲"), 33, 1, 3));

    Run r = run(home.path(), {QStringLiteral("fetch"), QStringLiteral("--port"), phone.devicePath()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out.join('\n') + r.err));
    QCOMPARE(
        r.out,
        (QStringList{"13912345678  2026-12-14 10:20:30  张三  明天到货吗？", "13800000000  2026-12-14 10:20:30  -  hi",
                     "13800000000  2026-12-14 10:20:30  -  （不完整 1/3）甲……", "已下载短消息：3条，已从手机中删除。",
                     "其中1条是长短信的一部分，其余部分还没有收到。"}));
    // All three messages were removed from the phone and three rows were stored, including the
    // lone part.
    QCOMPARE(phone.storedCount(), 0);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Receive_sms")), 3);

    // --keep stores the new message and leaves everything on the phone.
    phone.putMessage("SM", 1, deliver("13800000000", QStringLiteral("乙"), 33, 2, 3));
    // Part 2 with the same reference is joined with part 1, which is already in the database, so
    // the line shows 甲乙 and 2/3.
    r = run(home.path(),
            {QStringLiteral("fetch"), QStringLiteral("--keep"), QStringLiteral("--port"), phone.devicePath()});
    QVERIFY2(r.exitCode == 0, qPrintable(r.out.join('\n') + r.err));
    QCOMPARE(r.out.value(0), QStringLiteral("13800000000  2026-12-14 10:20:30  -  （不完整 2/3）甲乙……"));
    QCOMPARE(phone.storedCount(), 1);
    // Still 3, the first fetch's deletions: --keep deleted nothing.
    QCOMPARE(phone.deletes(), 3);
}

void tst_SmsInboxCli::badInputChangesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("no action") << QStringList{} << "用法：tangyue-cli sms-inbox fetch";
    QTest::newRow("unknown option") << QStringList{"fetch", "--all"} << "用法：tangyue-cli sms-inbox fetch";
    QTest::newRow("rate not a number") << QStringList{"fetch", "--rate", "fast"} << "--rate 必须是正整数。";
    QTest::newRow("port missing") << QStringList{"fetch", "--port", "/dev/no-such-tty"}
                                  << "手机端口不存在：/dev/no-such-tty";
    // Each row gets its own home, where comPort holds 关闭. With no --port, the tool must report
    // that no port is set.
    QTest::newRow("no port set") << QStringList{"fetch"} << "手机端口没有设置";
}

void tst_SmsInboxCli::badInputChangesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    TestHome home;
    Sql::run(QStringLiteral("UPDATE S_ComSetup SET comPort = '关闭'"));
    const QString before = snapshot();
    const Run r = run(home.path(), args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    // A refused run exits with 1, writes only to stderr, and leaves both tables exactly as before.
    QCOMPARE(snapshot(), before);
}

QTEST_GUILESS_MAIN(tst_SmsInboxCli)
#include "tst_SmsInboxCli.moc"
