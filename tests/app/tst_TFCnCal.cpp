#include "app/ui/AppWindows.h"
#include "app/ui/LunarDateBoxes.h"
#include "app/ui/LunarInfoPanel.h"
#include "app/ui/TFCnCal.h"
#include "app/ui/WindowRegistry.h"

#include "TestHome.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// The lunar calendar window: what it says about a date, how its three inputs follow each other, and
// picking a date for the window that opened it.
class tst_TFCnCal : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

    // What a user does: picks a value in the box's list.
    static void choose(QComboBox *box, int value)
    {
        const int index = box->findData(value);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static QList<int> lunarBoxes(const TFCnCal &w)
    {
        const LunarDateBoxes *b = w.lunarBoxes();
        return {b->yearBox()->currentData().toInt(), b->monthBox()->currentData().toInt(),
                b->dayBox()->currentData().toInt()};
    }

private slots:
    void init()
    {
        m_home.reset(new TestHome(TestHome::Database::None));
        WindowRegistry::clear();
    }
    void cleanup() { m_home.reset(); }

    void labels_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("constellation");
        QTest::addColumn<QString>("lunar");
        QTest::addColumn<QString>("stemBranch");
        QTest::addColumn<QString>("festivals");

        QTest::newRow("spring festival 2023") << QDate(2023, 1, 22) << "星座：水瓶座"
                                              << "农历：癸卯年正月初一"
                                              << "干支：癸卯(兔)年 癸丑月 庚辰日"
                                              << "节日或者纪念日：春节";
        // The eve after a twelfth month of 30 days; the stem-branch month already changed at 立春 (2-4).
        QTest::newRow("eve of 2024") << QDate(2024, 2, 9) << "星座：水瓶座"
                                     << "农历：癸卯年腊月三十"
                                     << "干支：癸卯(兔)年 丙寅月 癸卯日"
                                     << "节日或者纪念日：除夕";
        QTest::newRow("second Sunday of May 2025") << QDate(2025, 5, 11) << "星座：金牛座"
                                                   << "农历：乙巳年四月十四"
                                                   << "干支：乙巳(蛇)年 辛巳月 庚辰日"
                                                   << "节日或者纪念日：国际母亲节";
        QTest::newRow("leap month") << QDate(2023, 3, 22) << "星座：白羊座"
                                    << "农历：癸卯年闰二月初一"
                                    << "干支：癸卯(兔)年 乙卯月 己卯日"
                                    << "节日或者纪念日：世界水日";
        QTest::newRow("no festival, before 惊蛰") << QDate(2023, 3, 2) << "星座：双鱼座"
                                                  << "农历：癸卯年二月十一"
                                                  << "干支：癸卯(兔)年 甲寅月 己未日"
                                                  << "节日或者纪念日：";
        QTest::newRow("solar and lunar festival") << QDate(2020, 10, 1) << "星座：天秤座"
                                                  << "农历：庚子年八月十五"
                                                  << "干支：庚子(鼠)年 乙酉月 丁丑日"
                                                  << "节日或者纪念日：国庆节 国际音乐日 中秋节";
    }
    void labels()
    {
        QFETCH(QDate, date);
        QFETCH(QString, constellation);
        QFETCH(QString, lunar);
        QFETCH(QString, stemBranch);
        QFETCH(QString, festivals);
        TFCnCal w({{"date", date}});
        QCOMPARE(w.solarEdit()->text(), date.toString("yyyy-M-d"));
        QCOMPARE(w.calendar()->selectedDate(), date);
        const LunarInfoPanel *p = w.infoPanel();
        QCOMPARE(p->constellationLabel()->text(), constellation);
        QCOMPARE(p->lunarLabel()->text(), lunar);
        QCOMPARE(p->stemBranchLabel()->text(), stemBranch);
        QCOMPARE(p->festivalLabel()->text(), festivals);
        // The same through the calendar, from another day.
        TFCnCal other({{"date", date.addDays(40)}});
        other.calendar()->setSelectedDate(date);
        QCOMPARE(other.solarEdit()->text(), date.toString("yyyy-M-d"));
        QCOMPARE(other.infoPanel()->lunarLabel()->text(), lunar);
        QCOMPARE(other.infoPanel()->festivalLabel()->text(), festivals);
    }

    // The solar box, the calendar and the lunar boxes show one day whichever of them the user changes.
    void inputsFollowEachOther()
    {
        TFCnCal w({{"date", QDate(2023, 1, 22)}});
        QCOMPARE(lunarBoxes(w), (QList<int>{2023, 1, 1}));
        QTest::keyClicks(w.solarEdit(), "x"); // no date: nothing follows
        QCOMPARE(w.calendar()->selectedDate(), QDate(2023, 1, 22));
        w.solarEdit()->clear();
        QTest::keyClicks(w.solarEdit(), "2024-9-17");
        QCOMPARE(w.calendar()->selectedDate(), QDate(2024, 9, 17));
        QCOMPARE(lunarBoxes(w), (QList<int>{2024, 8, 15}));
        // 中秋, and the third Tuesday of September
        QCOMPARE(w.infoPanel()->festivalLabel()->text(), QString("节日或者纪念日：中秋节 国际和平日"));

        w.calendar()->setSelectedDate(QDate(2023, 6, 22));
        QCOMPARE(w.solarEdit()->text(), QString("2023-6-22"));
        QCOMPARE(lunarBoxes(w), (QList<int>{2023, 5, 5}));

        choose(w.lunarBoxes()->yearBox(), 2024);
        QCOMPARE(w.calendar()->selectedDate(), QDate(2024, 6, 10)); // 端午 2024
        QCOMPARE(w.solarEdit()->text(), QString("2024-6-10"));
        QCOMPARE(w.infoPanel()->festivalLabel()->text(), QString("节日或者纪念日：端午节"));

        // A day the lunar month does not have: the warning, and the date stays.
        choose(w.lunarBoxes()->monthBox(), 1);
        QCOMPARE(w.solarEdit()->text(), QString("2024-2-14"));
        choose(w.lunarBoxes()->dayBox(), 30);
        QCOMPARE(m_home->prompt().lastText(), QString("该日期不是个合法的农历日期：2024-1-30"));
        QCOMPARE(w.solarEdit()->text(), QString("2024-2-14"));
        QCOMPARE(w.calendar()->selectedDate(), QDate(2024, 2, 14));

        // Only the day changed inside a leap month keeps that month.
        w.calendar()->setSelectedDate(QDate(2023, 3, 25)); // 闰二月初四
        QCOMPARE(lunarBoxes(w), (QList<int>{2023, 2, 4}));
        choose(w.lunarBoxes()->dayBox(), 10);
        QCOMPARE(w.solarEdit()->text(), QString("2023-3-31"));
        QCOMPARE(w.infoPanel()->lunarLabel()->text(), QString("农历：癸卯年闰二月初十"));

        // A solar date outside the lunar calendar empties the lunar parts.
        w.solarEdit()->clear();
        QTest::keyClicks(w.solarEdit(), "2100-1-1");
        QCOMPARE(w.lunarBoxes()->yearBox()->currentIndex(), -1);
        QCOMPARE(w.infoPanel()->lunarLabel()->text(), QString("农历："));
        QCOMPARE(w.infoPanel()->festivalLabel()->text(), QString("节日或者纪念日："));
    }

    void lunarBoxRanges()
    {
        TFCnCal w;
        QCOMPARE(w.solarEdit()->text(), QDate::currentDate().toString("yyyy-M-d"));
        const LunarDateBoxes *b = w.lunarBoxes();
        QCOMPARE(b->yearBox()->count(), 199);
        QCOMPARE(b->yearBox()->itemText(0), QString("1901"));
        QCOMPARE(b->yearBox()->itemText(198), QString("2099"));
        QCOMPARE(b->monthBox()->count(), 12);
        QCOMPARE(b->dayBox()->count(), 30);
    }

    void pickMode()
    {
        registerAppWindows();
        std::unique_ptr<QWidget> built(
            WindowRegistry::create("TFCnCal", {{"date", QDate(2024, 2, 9)}, {"pick", true}}));
        auto *w = qobject_cast<TFCnCal *>(built.get());
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QString("万年历"));
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->isPickMode());
        QCOMPARE(w->returnButton()->text(), QString("返回日期"));

        // An empty box returns nothing.
        w->solarEdit()->clear();
        w->returnButton()->click();
        QCOMPARE(m_home->prompt().lastText(), QString("请选择日期！"));
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QVERIFY(!w->pickedDate().isValid());

        QTest::keyClicks(w->solarEdit(), "2024-2-10");
        w->returnButton()->click();
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(w->pickedDate(), QDate(2024, 2, 10));

        // A double-click on the calendar returns that day.
        TFCnCal twice({{"date", QDate(2024, 2, 9)}, {"pick", true}});
        emit twice.calendar()->activated(QDate(2024, 3, 1));
        QCOMPARE(twice.result(), int(QDialog::Accepted));
        QCOMPARE(twice.pickedDate(), QDate(2024, 3, 1));
        QCOMPARE(twice.solarEdit()->text(), QString("2024-3-1"));

        // Only to look: no button, and a double-click returns nothing.
        TFCnCal look({{"date", QDate(2024, 2, 9)}});
        QVERIFY(!look.isPickMode());
        QVERIFY(!look.returnButton());
        QVERIFY(!look.findChild<QPushButton *>("BB_return"));
        emit look.calendar()->activated(QDate(2024, 3, 1));
        QCOMPARE(look.result(), int(QDialog::Rejected));
        QVERIFY(!look.pickedDate().isValid());
    }

    // From the menu it opens beside the other windows and the caller goes on; picking waits for the answer.
    void menuOpensModeless()
    {
        registerAppWindows();
        QCOMPARE(WindowRegistry::open("TFCnCal", {{"date", QDate(2024, 2, 9)}}), 0);
        TFCnCal *shown = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *c = qobject_cast<TFCnCal *>(w); c && c->isVisible())
                shown = c;
        QVERIFY(shown);
        QVERIFY(!shown->isModal());
        QCOMPARE(shown->solarEdit()->text(), QString("2024-2-9"));
        shown->close();
    }

    // Picking waits for the answer, but only the window it was opened from waits: the notices window and the
    // planner, windows of their own, stay usable meanwhile.
    void pickBlocksOnlyItsOpener()
    {
        registerAppWindows();
        QWidget opener;
        opener.show();
        Qt::WindowModality seen = Qt::NonModal;
        QTimer::singleShot(0, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                seen = modal->windowModality();
                static_cast<QDialog *>(modal)->reject();
            }
        });
        QCOMPARE(WindowRegistry::open("TFCnCal", {{"pick", true}}, &opener), int(QDialog::Rejected));
        QCOMPARE(seen, Qt::WindowModal);
    }
};

QTEST_MAIN(tst_TFCnCal)
#include "tst_TFCnCal.moc"
