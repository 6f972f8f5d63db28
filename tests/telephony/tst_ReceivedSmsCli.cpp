/*
 * Runs the command-line tool's received-messages command against a fresh program home per test,
 * seeded with two messages inserted straight into Receive_sms. It checks the list filters and the
 * list line format, marking one message read and deleting both. For each kind of bad input, the
 * tool must exit with 1, say why on stderr, and leave every row and read mark as before, compared
 * through snapshot().
 */
#include "CliRun.h"
#include "TestHome.h"
#include "data/Sql.h"
#include "telephony/ReceivedSms.h"

#include <QtTest>

// The received messages from the command line: the real tool on a program home.
class tst_ReceivedSmsCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listFilters_data();
    void listFilters();
    void readAndDelete();
    void badInputChangesNothing_data();
    void badInputChangesNothing();

private:
    // Inserts one received message with fixed carrier, category and company columns and returns
    // its new row id.
    static qint64 receive(const QString &mobile, const QString &time, const QString &text, const QString &name);
    // Every row with its read mark, to show that nothing changed.
    static QString snapshot();
    // Recreated in init, so each test sees only the two seeded messages, numbered from 1.
    std::unique_ptr<TestHome> m_home;
    // Ids of the two seeded messages, oldest first.
    QList<qint64> m_ids;
};

qint64 tst_ReceivedSmsCli::receive(const QString &mobile, const QString &time, const QString &text, const QString &name)
{
    QSqlQuery q = Sql::exec(
        QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, "
                       "nodeName, CustomName, CustomCompany) VALUES (?, ?, ?, ?, ?, ?, ?)"),
        {mobile, time, text, QStringLiteral("移动"), QStringLiteral("老客户"), name, QStringLiteral("棠岳商贸")});
    return Sql::lastInsertId(q);
}

QString tst_ReceivedSmsCli::snapshot()
{
    QString s;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT sms_id, isRead FROM Receive_sms ORDER BY sms_id"));
    while (q.next())
        s += q.value(0).toString() + QLatin1Char(':') + q.value(1).toString() + QLatin1Char(' ');
    return s;
}

void tst_ReceivedSmsCli::init()
{
    m_home = std::make_unique<TestHome>();
    // The second message carries a percent sign, a CRLF line break and an apostrophe in the name,
    // for the filter and output checks.
    m_ids = {receive(QStringLiteral("13800000001"), QStringLiteral("2026-03-01 08:00:00"), QStringLiteral("生日快乐"),
                     QStringLiteral("张三")),
             receive(QStringLiteral("13000000002"), QStringLiteral("2026-03-02 09:30:00"),
                     QStringLiteral("50% off\r\n第二行"), QStringLiteral("O'Brien"))};
}

void tst_ReceivedSmsCli::cleanup()
{
    m_home.reset();
}

void tst_ReceivedSmsCli::listFilters_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("numbers"); // newest first
    QTest::newRow("all") << QStringList{} << QStringList{"13000000002", "13800000001"};
    // "%" must match only the literal percent sign in the second message's text.
    QTest::newRow("percent is text") << QStringList{"--text", "%"} << QStringList{"13000000002"};
    QTest::newRow("apostrophe") << QStringList{"--name", "O'B"} << QStringList{"13000000002"};
    // The same from and to date takes in that whole day, so the morning message matches.
    QTest::newRow("one day") << QStringList{"--from", "2026-03-01", "--to", "2026-03-01"} << QStringList{"13800000001"};
    // A prefix of the first stored number matches nothing, so the number filter matches the whole
    // number.
    QTest::newRow("none") << QStringList{"--number", "1380000000"} << QStringList{};
}

void tst_ReceivedSmsCli::listFilters()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, numbers);
    const CliResult r = runCliIn(m_home->path(), QStringList{"sms-received", "list"} + options);
    QCOMPARE(r.exitCode, 0);
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), numbers.size());
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(lines[i].section(QLatin1Char('\t'), 1, 1), numbers[i]);
    if (numbers.isEmpty())
        QVERIFY(r.err.contains(QStringLiteral("没有记录。")));
    if (numbers.size() == 2) {
        // A line per message, its text on one line.
        QCOMPARE(lines[0],
                 QStringLiteral("%1\t13000000002\t2026-03-02 09:30:00\tO'Brien\t老客户\t棠岳商贸\t未读\t50% off "
                                "第二行")
                     .arg(m_ids[1]));
    }
}

void tst_ReceivedSmsCli::readAndDelete()
{
    // Marking the first message read must leave the second unread; the list then shows the read
    // mark.
    CliResult r = runCliIn(m_home->path(), {"sms-received", "read", QString::number(m_ids[0])});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(ReceivedSms::row(m_ids[0])->read);
    QVERIFY(!ReceivedSms::row(m_ids[1])->read);
    r = runCliIn(m_home->path(), {"sms-received", "list", "--number", "13800000001"});
    QVERIFY(r.out.contains(QStringLiteral("\t已读\t")));

    // Both ids in one call; the output reports how many were deleted.
    r = runCliIn(m_home->path(), {"sms-received", "delete", QString::number(m_ids[0]), QString::number(m_ids[1])});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(r.out.contains(QStringLiteral("已删除短信：2条。")));
    QCOMPARE(ReceivedSms::count(), 0);
}

void tst_ReceivedSmsCli::badInputChangesNothing_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    QTest::newRow("bad date") << QStringList{"list", "--from", "2026-13-01"} << QStringLiteral("日期格式不正确");
    QTest::newRow("option without value") << QStringList{"list", "--text"} << QStringLiteral("用法");
    QTest::newRow("unknown option") << QStringList{"list", "--colour", "red"} << QStringLiteral("用法");
    // One missing id fails the whole call, so id 1 is not deleted either, as the snapshot check
    // shows.
    QTest::newRow("delete, one missing") << QStringList{"delete", "1", "999"} << QStringLiteral("没有这条短信：999");
    QTest::newRow("read, not a number") << QStringList{"read", "1", "x"} << QStringLiteral("序号不正确：x");
    QTest::newRow("delete nothing") << QStringList{"delete"} << QStringLiteral("用法");
    QTest::newRow("unknown command") << QStringList{"purge"} << QStringLiteral("用法");
}

void tst_ReceivedSmsCli::badInputChangesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    // The first stored message is number 1 of a fresh home.
    QCOMPARE(m_ids.first(), qint64(1));
    const QString before = snapshot();
    const CliResult r = runCliIn(m_home->path(), QStringList{"sms-received"} + args);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    // Every row and read mark is unchanged.
    QCOMPARE(snapshot(), before);
}

QTEST_MAIN(tst_ReceivedSmsCli)
#include "tst_ReceivedSmsCli.moc"
