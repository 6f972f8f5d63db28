/*
 * Opens the TFMySch planner window with a manual clock fixed at 2024-02-09 08:00. Checks that its
 * lunar panel follows the planner's day as the navigation calendar, the next button and the today
 * button change it. Checks that the lunar calendar dialog opens in pick mode on the planner's day,
 * and moves the planner only when a day is returned. init and cleanup rebuild the home and clock
 * for every test, and cleanup tears them down in reverse order of creation.
 */
#include "ManualClock.h"
#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/LunarInfoPanel.h"
#include "app/ui/TFCnCal.h"
#include "planner/ui/TFMySch.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// The lunar calendar beside the planner's navigation calendar: it stays on the planner's day, and the whole
// calendar opens there and can move the planner to another day.
class tst_PlannerLunarPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScopedClock> m_scoped;

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        m_clock.reset(new ManualClock(QDateTime(QDate(2024, 2, 9), QTime(8, 0))));
        // The ScopedClock is built on m_clock, which is why cleanup resets it before m_clock.
        m_scoped.reset(new ScopedClock(*m_clock));
    }
    void cleanup()
    {
        m_scoped.reset();
        m_clock.reset();
        m_home.reset();
    }

    void panelFollowsThePlanner()
    {
        TFMySch w;
        QCOMPARE(w.lunarPanel->date(), QDate(2024, 2, 9));
        QCOMPARE(w.lunarPanel->festivalLabel()->text(), QString("节日或者纪念日：除夕"));
        w.calNav->setSelectedDate(QDate(2024, 2, 10));
        QCOMPARE(w.lunarPanel->lunarLabel()->text(), QString("农历：甲辰年正月初一"));
        QCOMPARE(w.lunarPanel->stemBranchLabel()->text(), QString("干支：甲辰(龙)年 丙寅月 甲辰日"));
        // Moves the planner one day on from the 10th, and the panel follows to the 11th.
        w.btnNext->click();
        QCOMPARE(w.lunarPanel->date(), QDate(2024, 2, 11));
        // Returns to the manual clock's date, 9 February, not the machine's.
        w.btnTodayClick();
        QCOMPARE(w.lunarPanel->date(), QDate(2024, 2, 9));
    }

    void calendarButtonMovesThePlanner()
    {
        TFMySch w;
        w.calNav->setSelectedDate(QDate(2024, 3, 15));
        // The handler is registered before the click that opens the dialog. It sees the planner's
        // day, picks 17 September and returns it.
        onDialog<TFCnCal>([](TFCnCal &c) {
            QVERIFY(c.isPickMode());
            QCOMPARE(c.calendar()->selectedDate(), QDate(2024, 3, 15));
            c.calendar()->setSelectedDate(QDate(2024, 9, 17));
            c.BB_returnClick();
        });
        w.btnCnCal->click();
        // The returned day reaches both the planner and its navigation calendar.
        QCOMPARE(w.date(), QDate(2024, 9, 17));
        QCOMPARE(w.calNav->selectedDate(), QDate(2024, 9, 17));
        // 中秋, and the third Tuesday of September
        QCOMPARE(w.lunarPanel->festivalLabel()->text(), QString("节日或者纪念日：中秋节 国际和平日"));
        // Closed without returning a day: the planner stays.
        onDialog<TFCnCal>([](TFCnCal &c) { c.calendar()->setSelectedDate(QDate(2024, 1, 1)); });
        w.btnCnCal->click();
        QCOMPARE(w.date(), QDate(2024, 9, 17));
    }
};

QTEST_MAIN(tst_PlannerLunarPanel)
#include "tst_PlannerLunarPanel.moc"
