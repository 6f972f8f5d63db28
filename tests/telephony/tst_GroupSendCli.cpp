/*
 * Runs the real sms-queue add command against a new program home for each test, then checks the
 * Ready_sms rows it writes and the lines it prints. init builds a category tree of 贵宾 with the
 * child 金卡, plus a separate top-level 散客. Tests seed customers through CustomerRepository, add()
 * launches the tool, and queued() reads the queue back in key order. The bad-request cases
 * snapshot the queue before the call and compare it after, so a rejected request must leave every
 * existing row as it was.
 */
#include "CliRun.h"
#include "TestHome.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "data/Sql.h"
#include "telephony/SmsQueue.h"

#include <QtTest>

// "tangyue-cli sms-queue add" as a user runs it: the real tool on a program home, queuing with the group send's
// salutations and its choice of customers, and queuing nothing at all when any part of the request is wrong.
class tst_GroupSendCli : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void queuesForNumbers();
    void queuesForACategoryWithSalutations();
    void badRequestQueuesNothing_data();
    void badRequestQueuesNothing();

private:
    qint64 addCustomer(qint64 node, const QString &name, const QString &mobile, const QString &sex);
    static QStringList queued(); // "number|name|category|carrier|text" in key order
    CliResult add(const QStringList &args) const
    {
        return runCliIn(m_home->path(), QStringList{QStringLiteral("sms-queue"), QStringLiteral("add")} + args);
    }

    std::unique_ptr<TestHome> m_home;
    qint64 m_vip = 0, m_gold = 0, m_other = 0;
};

void tst_GroupSendCli::init()
{
    m_home = std::make_unique<TestHome>();
    CategoryTree tree;
    // addSibling(0) makes a top-level category, and addChild(m_vip) nests 金卡 under 贵宾; that
    // nesting is what lets a 贵宾 send reach 金卡 customers.
    m_vip = tree.addSibling(0);
    tree.rename(m_vip, QStringLiteral("贵宾"));
    m_gold = tree.addChild(m_vip);
    tree.rename(m_gold, QStringLiteral("金卡"));
    m_other = tree.addSibling(0);
    tree.rename(m_other, QStringLiteral("散客"));
}

void tst_GroupSendCli::cleanup()
{
    m_home.reset();
}

// Every customer gets the carrier 移动, so any other carrier in an expected queue row comes from the
// tool, not from a customer record.
qint64 tst_GroupSendCli::addCustomer(qint64 node, const QString &name, const QString &mobile, const QString &sex)
{
    CustomerRepository::SaveRequest r;
    r.changes = {{QStringLiteral("nodeId"), node},
                 {QStringLiteral("CustomName"), name},
                 {QStringLiteral("mobileNo"), mobile},
                 {QStringLiteral("MobileType"), QStringLiteral("移动")},
                 {QStringLiteral("CustomSex"), sex}};
    r.mobileChanged = true;
    return CustomerRepository::save(r).customId;
}

QStringList tst_GroupSendCli::queued()
{
    QStringList out;
    // Reads six columns per row. The last, WhoSend, is 默认 in every row these tests expect.
    // Ordering by ReadySmsId keeps rows in the order they were queued.
    QSqlQuery q = Sql::exec(QStringLiteral(
        "SELECT MobileNo, CustomName, NodeName, MobileType, SmsInfo, WhoSend FROM Ready_sms ORDER BY ReadySmsId"));
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < 6; ++i)
            values << q.value(i).toString();
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

void tst_GroupSendCli::queuesForNumbers()
{
    addCustomer(m_vip, QStringLiteral("张伟"), QStringLiteral("13800000001"), QStringLiteral("男"));
    // The number list mixes "; " with a trailing ";", and the tool must split it into exactly two
    // numbers. Salutation 3 with ?%? turns 张伟 (男) into 张伟先生. The second number belongs to no
    // customer, so its placeholder becomes empty, yet its row still carries 联通.
    const CliResult r =
        add({QStringLiteral("--to"), QStringLiteral("13800000001; 13000000002;"), QStringLiteral("--text"),
             QStringLiteral("?%?，您订的货到了"), QStringLiteral("--salutation"), QStringLiteral("3")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    // A customer's number takes the customer's name and category; another only its carrier.
    QCOMPARE(queued(), (QStringList{"13800000001|张伟|贵宾|移动|张伟先生，您订的货到了|默认",
                                    "13000000002|||联通|，您订的货到了|默认"}));
    // One line per queued message, each starting with the number, then a summary line with the
    // total.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("13800000001")), qPrintable(r.out));
    QVERIFY2(lines.at(0).contains(QStringLiteral("张伟先生，您订的货到了")), qPrintable(r.out));
    QVERIFY2(lines.at(1).startsWith(QStringLiteral("13000000002")), qPrintable(r.out));
    QCOMPARE(lines.at(2), QStringLiteral("短信添加到待发送列表完成，共2条记录。"));
}

void tst_GroupSendCli::queuesForACategoryWithSalutations()
{
    addCustomer(m_vip, QStringLiteral("张伟"), QStringLiteral("13800000001"), QStringLiteral("男"));
    addCustomer(m_gold, QStringLiteral("李娜"), QStringLiteral("13800000002"), QStringLiteral("女"));
    addCustomer(m_gold, QStringLiteral("王芳"), QStringLiteral("13800000003"), QString());
    addCustomer(m_vip, QStringLiteral("赵无号"), QString(), QStringLiteral("男"));
    addCustomer(m_vip, QStringLiteral("钱已排"), QStringLiteral("13800000005"), QStringLiteral("男"));
    addCustomer(m_other, QStringLiteral("孙外"), QStringLiteral("13800000006"), QStringLiteral("男"));
    // Already waiting in the queue: not given a second message.
    SmsQueue::enqueue({{QStringLiteral("旧"), QStringLiteral("13800000005"), {}, {}, {}, false}});
    // 贵宾 also reaches 金卡 customers, while 孙外 in 散客 and 赵无号 with no number are left out. The
    // full-width ？％？ also counts as the placeholder. With salutation 5, 张伟 (男) becomes 张先生, 李娜 (女)
    // becomes 李小姐, and 王芳 with no sex becomes just 王.
    const CliResult r = add({QStringLiteral("--category"), QStringLiteral("贵宾"), QStringLiteral("--text"),
                             QStringLiteral("？％？您好"), QStringLiteral("--salutation"), QStringLiteral("5")});
    QVERIFY2(r.exitCode == 0, qPrintable(r.err));
    QCOMPARE(queued(),
             (QStringList{"13800000005||||旧|默认", "13800000001|张伟|贵宾|移动|张先生您好|默认",
                          "13800000002|李娜|金卡|移动|李小姐您好|默认", "13800000003|王芳|金卡|移动|王您好|默认"}));
    // Three queued lines plus the summary line.
    QCOMPARE(r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 4);
}

void tst_GroupSendCli::badRequestQueuesNothing_data()
{
    // Each row gives the arguments and a fragment of the error expected on stderr. The rows cover
    // these rules: salutation must be a number from 0 to 11, and a salutation type and the ?%?
    // placeholder must come together. --to and --category may not be combined, and a request
    // without --text gets the usage text.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("said");
    const QString text = QStringLiteral("--text"), to = QStringLiteral("--to"), cat = QStringLiteral("--category");
    const QString sal = QStringLiteral("--salutation");
    // A single bad number rejects the whole list, so neither valid number is queued.
    QTest::newRow("one bad number among good ones")
        << QStringList{to, QStringLiteral("13800000001;1380000000x;13800000003"), text, QStringLiteral("您好")}
        << QStringLiteral("1380000000x：手机号码只能由数字组成");
    QTest::newRow("too short") << QStringList{to, QStringLiteral("13800000001;12"), text, QStringLiteral("您好")}
                               << QStringLiteral("手机号码太短");
    QTest::newRow("no number") << QStringList{to, QStringLiteral(";"), text, QStringLiteral("您好")}
                               << QStringLiteral("请填写手机号码。");
    QTest::newRow("unknown category") << QStringList{cat, QStringLiteral("不存在"), text, QStringLiteral("您好")}
                                      << QStringLiteral("客户目录不存在：不存在");
    // 散客 holds the customer 坏号 that badRequestQueuesNothing seeds with 1380000abcd. Sending to
    // that category fails on that one customer, naming both them and the number, even though 好号 is
    // valid.
    QTest::newRow("category with a bad number")
        << QStringList{cat, QStringLiteral("散客"), text, QStringLiteral("您好")}
        << QStringLiteral("坏号 1380000abcd：手机号码只能由数字组成");
    QTest::newRow("empty text") << QStringList{to, QStringLiteral("13800000001"), text, QString()}
                                << QStringLiteral("必须填写短信内容");
    QTest::newRow("no text") << QStringList{to, QStringLiteral("13800000001")} << QStringLiteral("用法：");
    QTest::newRow("salutation 12") << QStringList{to,  QStringLiteral("13800000001"), text, QStringLiteral("?%?好"),
                                                  sal, QStringLiteral("12")}
                                   << QStringLiteral("称呼类型必须是0到11之间的数字：12");
    QTest::newRow("salutation -1") << QStringList{to,  QStringLiteral("13800000001"), text, QStringLiteral("?%?好"),
                                                  sal, QStringLiteral("-1")}
                                   << QStringLiteral("称呼类型必须是0到11之间的数字：-1");
    QTest::newRow("salutation not a number")
        << QStringList{to, QStringLiteral("13800000001"), text, QStringLiteral("?%?好"), sal, QStringLiteral("五")}
        << QStringLiteral("称呼类型必须是0到11之间的数字：五");
    QTest::newRow("salutation without placeholder")
        << QStringList{to, QStringLiteral("13800000001"), text, QStringLiteral("您好"), sal, QStringLiteral("1")}
        << QStringLiteral("您选择了称呼，但短信正文没有字符串?%?，请核对！");
    QTest::newRow("placeholder without salutation")
        << QStringList{to, QStringLiteral("13800000001"), text, QStringLiteral("?%?您好")}
        << QStringLiteral("您没有选择称呼类型，但短信正文包含有字符串?%?，请核对！");
    QTest::newRow("numbers and category")
        << QStringList{to, QStringLiteral("13800000001"), cat, QStringLiteral("散客"), text, QStringLiteral("您好")}
        << QStringLiteral("用法：");
}

void tst_GroupSendCli::badRequestQueuesNothing()
{
    QFETCH(QStringList, args);
    QFETCH(QString, said);
    // The seeded customers and the already-queued row give 散客 members and a non-empty queue, so
    // "queues nothing" is checked against real content.
    addCustomer(m_other, QStringLiteral("好号"), QStringLiteral("13800000007"), QStringLiteral("男"));
    addCustomer(m_other, QStringLiteral("坏号"), QStringLiteral("1380000abcd"), QStringLiteral("男"));
    SmsQueue::enqueue({{QStringLiteral("旧"), QStringLiteral("13800000009"), {}, {}, {}, false}});
    const QStringList before = queued();
    const CliResult r = add(args);
    // Every bad request must exit with 1, put the expected message on stderr and leave the queue
    // equal, row for row, to its earlier snapshot.
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QCOMPARE(queued(), before);
}

QTEST_GUILESS_MAIN(tst_GroupSendCli)
#include "tst_GroupSendCli.moc"
