/*
 * Runs the command-line entry point in a fresh TestHome for each test, then checks both its
 * printed output and the saved state, read back through MyFields::all, CompanyInfo::load,
 * DefaultArea::load and SQL. Each refused call must exit 1, write to standard error, and leave
 * earlier values as they were.
 */
#include "CliRun.h"
#include "TestHome.h"
#include "app/CompanyInfo.h"
#include "customers/DefaultArea.h"
#include "customers/MyFields.h"
#include "data/Sql.h"

#include <QtTest>

// The command line runs the same rules as the settings windows: good input is saved, bad input is refused
// with a Chinese message and exit 1, and nothing changes.
class tst_CustomersCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

    // Runs the command against this test's home path, so every call works on the home created in
    // init.
    CliResult cli(const QStringList &args) { return runCliIn(m_home->path(), args); }
    // Shown flags of the custom fields in MyFields order, turned below into the 1/0 string for
    // fields 1 to 9.
    static QList<bool> shown()
    {
        QList<bool> out;
        for (const MyFields::Field &f : MyFields::all())
            out << f.shown;
        return out;
    }

private slots:
    void init() { m_home.reset(new TestHome); }
    void cleanup() { m_home.reset(); }

    void myFieldsKeepTheRun_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("shownAfter"); // 1 and 0 for fields 1 ... 9
        QTest::newRow("1 to 3") << QStringList{"--shown", "1,2,3"} << 0 << "111000000";
        // Refused because shown fields must run from field 1 downward without gaps. All nine stay
        // shown, the same state as in the other refused rows.
        QTest::newRow("1, 2 and 4") << QStringList{"--shown", "1,2,4"} << 1 << "111111111";
        QTest::newRow("none") << QStringList{"--shown", ""} << 0 << "000000000";
        QTest::newRow("not a field") << QStringList{"--shown", "1,10"} << 1 << "111111111";
        // A caption is given as number=text, and the apostrophe checks that the text is stored as
        // given. Only this row changes field 2's caption, which the end of the slot checks.
        QTest::newRow("caption only") << QStringList{"--caption", "2=会员'等级"} << 0 << "111111111";
        QTest::newRow("caption without number") << QStringList{"--caption", "会员等级"} << 1 << "111111111";
    }
    void myFieldsKeepTheRun()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, shownAfter);
        const CliResult r = cli(QStringList{"my-fields", "set"} + args);
        QCOMPARE(r.exitCode, exitCode);
        if (exitCode == 0)
            QCOMPARE(r.out.trimmed(), QString("保存完成！"));
        else
            QVERIFY(!r.err.trimmed().isEmpty());
        if (QTest::currentDataTag() == QLatin1String("1, 2 and 4"))
            QVERIFY(r.err.contains("请自上而下连续选择是否显示。"));
        QString got;
        for (bool s : shown())
            got += s ? '1' : '0';
        QCOMPARE(got, shownAfter);
        QCOMPARE(MyFields::all().at(1).caption, QTest::currentDataTag() == QLatin1String("caption only")
                                                    ? QString("会员'等级")
                                                    : QString("自定义字段2"));
    }

    void companyAndAreaRoundTrip()
    {
        CliResult r = cli({"company", "set", "--name", "棠岳'商行", "--email", "boss@example.com"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(CompanyInfo::load().name, QString("棠岳'商行"));
        r = cli({"company", "show"});
        QVERIFY(r.out.contains("公司名称\t棠岳'商行\n"));
        QVERIFY(r.out.contains("电子邮件\tboss@example.com\n"));
        // A misspelled option is refused, and the stored name stays as set above.
        r = cli({"company", "set", "--nmae", "错"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(CompanyInfo::load().name, QString("棠岳'商行"));

        r = cli({"default-area", "set", "--city", "杭州", "--code", "0571"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(DefaultArea::load().city, QString("杭州"));
        QCOMPARE(DefaultArea::load().areaCode, QString("0571"));
        // --city with no value is refused without changing the saved city.
        r = cli({"default-area", "set", "--city"});
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(DefaultArea::load().city, QString("杭州"));
    }

    void companiesByCategory()
    {
        const qint64 node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('批发')"));
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, CustomCompany) VALUES(?, '甲', NULL)", {node});
        Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, CustomCompany) VALUES(?, '乙', '')", {node});
        const qint64 id = Sql::lastInsertId(Sql::exec(
            "INSERT INTO S_CustomInfo(nodeId, CustomName, CustomCompany) VALUES(?, '丙', 'O''Brien')", {node}));
        CliResult r = cli({"companies", "list"});
        QCOMPARE(r.exitCode, 0);
        // NULL and empty company names are grouped under the unknown label and counted 2. The
        // total counts that group as one company, so O'Brien plus unknown gives 2.
        QCOMPARE(r.out, QString("%1\t批发\tO'Brien\t1\n%1\t批发\t未知\t2\n公司总数：2\n").arg(node));
        r = cli({"companies", "names", "O'"});
        QCOMPARE(r.out, QString("O'Brien\n"));
        r = cli({"companies", "members", QString::number(node), "O'Brien"});
        QCOMPARE(r.out, QString("%1\n").arg(id));
        // --unknown lists the customers with no company, here 甲 and 乙, one id per line.
        r = cli({"companies", "members", QString::number(node), "--unknown"});
        QCOMPARE(r.out.split('\n', Qt::SkipEmptyParts).size(), 2);
        // A category that is not a number is refused.
        r = cli({"companies", "members", "x", "O'Brien"});
        QCOMPARE(r.exitCode, 1);
    }
};

QTEST_MAIN(tst_CustomersCli)
#include "tst_CustomersCli.moc"
