/*
 * Checks the rule MyFields applies to the shown flags of its nine user-defined fields, on plain
 * flag lists and on Field records alike, and that save followed by all keeps captions and shown
 * flags in a TestHome database.
 */
#include "TestHome.h"
#include "customers/MyFields.h"
#include "data/Sql.h"

#include <QtTest>

// The user-defined fields: which shown sets may be saved, and that a save keeps captions and visibility.
class tst_MyFields : public QObject
{
    Q_OBJECT

    static QList<bool> shownSet(const QList<int> &numbers)
    {
        // Field number n sets index n-1, so {1, 2, 4} gives true, true, false, true and five
        // false.
        QList<bool> shown(9, false);
        for (int n : numbers)
            shown[n - 1] = true;
        return shown;
    }

private slots:
    // The shown fields must be an unbroken run from the first one.
    void unbrokenRun_data()
    {
        QTest::addColumn<QList<int>>("shown");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1 to 3") << QList<int>{1, 2, 3} << true;
        QTest::newRow("1, 2 and 4") << QList<int>{1, 2, 4} << false;
        // An empty set counts as an unbroken run and is accepted.
        QTest::newRow("none") << QList<int>{} << true;
        QTest::newRow("all nine") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9} << true;
        QTest::newRow("first only") << QList<int>{1} << true;
        QTest::newRow("second only") << QList<int>{2} << false;
        QTest::newRow("last only") << QList<int>{9} << false;
        QTest::newRow("all but the first") << QList<int>{2, 3, 4, 5, 6, 7, 8, 9} << false;
        QTest::newRow("1 to 8") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8} << true;
    }
    void unbrokenRun()
    {
        QFETCH(QList<int>, shown);
        QFETCH(bool, accepted);
        QCOMPARE(MyFields::isUnbrokenRun(shownSet(shown)), accepted);
        QList<MyFields::Field> fields;
        for (bool s : shownSet(shown)) {
            MyFields::Field f;
            f.shown = s;
            fields << f;
        }
        // The same flags wrapped in Field records must get the same verdict.
        QCOMPARE(MyFields::isUnbrokenRun(fields), accepted);
    }

    void saveKeepsCaptionsAndVisibility()
    {
        TestHome home;
        QList<MyFields::Field> fields = MyFields::all();
        QCOMPARE(fields.size(), 9);
        for (MyFields::Field &f : fields)
            f.shown = f.number <= 3;
        // A caption with a single quote checks that it is stored literally.
        fields[1].caption = "会员'等级";
        MyFields::save(fields);
        const QList<MyFields::Field> back = MyFields::all();
        QCOMPARE(back.at(1).caption, QString("会员'等级"));
        for (const MyFields::Field &f : back)
            QCOMPARE(f.shown, f.number <= 3);
    }
};

QTEST_MAIN(tst_MyFields)
#include "tst_MyFields.moc"
