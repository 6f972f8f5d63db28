/*
 * Drives the batch birthday window as a user would, on a new database with a fixed clock and a
 * test home that records prompts. init installs the clock first, then the home and the windows,
 * and cleanup tears them down in reverse order. One test opens the window from the customer list,
 * sets every row to lunar reminders and saves. The other checks the days question, the grid's
 * editors, the notices after identity-number and lunar edits, and a save that the reminder store
 * refuses.
 */
#include "customers/ui/BatchBirthDelegate.h"
#include "customers/ui/BatchBirthModel.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/TFBatchBirth.h"
#include "customers/ui/TFManPerson.h"

#include "ManualClock.h"
#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "customers/BatchBirthdays.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "customers/ReminderSink.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>
#include <memory>

namespace {

// The planner's store refusing every write, from whatever thread the save runs on.
class RefusingSink : public ReminderSink
{
public:
    // Every call throws DbError with this message, and the test expects that message in the error
    // prompt.
    void DoMyEvent(const ReminderEvent &) override { throw DbError(QStringLiteral("磁盘已满")); }
};

} // namespace

// The batch birthday window, opened from the customer list on a new database and driven as a user would.
class tst_BatchBirthWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ManualClock> m_clock;
    // Built from *m_clock, so cleanup resets it before m_clock.
    std::unique_ptr<ScopedClock> m_scoped;
    std::unique_ptr<TestHome> m_home;
    // The category for the test customers, set in init from CategoryTree::ensureFirst.
    qint64 m_node = 0;

    // Saves a customer in m_node and returns its new id; the entries in more are inserted over the
    // base changes, so they can also replace nodeId or the name.
    qint64 addCustomer(const QString &name, const QVariantMap &more = {})
    {
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_node}, {"CustomName", name}};
        r.changes.insert(more);
        return CustomerRepository::save(r).customId;
    }

private slots:
    void init()
    {
        // Before any worker starts and until the last one ends.
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2024, 3, 10), QTime(9, 0)));
        m_scoped = std::make_unique<ScopedClock>(*m_clock);
        m_home = std::make_unique<TestHome>();
        // No rights at all, so no column is hidden and no edit is refused.
        DataModule::instance().setRights({});
        // Drops whatever an earlier test registered before the customer windows are registered
        // anew.
        WindowRegistry::clear();
        registerCustomersWindows();
        // A new database gets its first category as the program starts.
        m_node = CategoryTree::ensureFirst();
    }
    void cleanup()
    {
        // The registry is emptied first, and then the home, the scoped clock and the clock go in
        // the reverse of their creation order.
        WindowRegistry::clear();
        m_home.reset();
        m_scoped.reset();
        m_clock.reset();
    }

    void lunarRemindersFromTheCustomerList()
    {
        // 1980-02-16 is lunar 1980-1-1, which is the lunar text the stored reminder is expected to
        // carry.
        const qint64 id = addCustomer("张三", {{"CustomBirth", QDate(1980, 2, 16)}});
        addCustomer("李四"); // no birthday: no reminder for him
        TFManPerson list;
        QVERIFY(list.button("BB_batchBirth")->isEnabled());
        bool opened = false;
        // The handler is armed before the click that opens the window, and opened confirms
        // afterwards that it ran.
        onDialog<TFBatchBirth>(
            [&](TFBatchBirth &d) {
                opened = true;
                QCOMPARE(d.windowTitle(), QString("批量修改生日"));
                // Both customers are listed, including the one without a birthday.
                QCOMPARE(d.countLabel()->text(), QString("记录数：2"));
                QCOMPARE(d.model()->headerData(BatchBirthdays::LunarYear, Qt::Horizontal).toString(),
                         QString("农历生日年"));
                QCOMPARE(d.model()->index(0, BatchBirthdays::LunarYear).data().toInt(), 1980);
                // The all-lunar button changes only rows that have a birthday.
                d.button("BB_allLunar")->click();
                QCOMPARE(d.model()->index(0, BatchBirthdays::Reminder).data().toString(), QString("农历提醒"));
                QVERIFY(d.model()->index(1, BatchBirthdays::Reminder).data().toString().isEmpty());
                d.button("BB_save")->click();
                // The save finishes asynchronously, so the test polls until the window hides
                // itself.
                QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 30000);
                QCOMPARE(d.result(), int(QDialog::Accepted));
                // After a successful save the save button stays disabled.
                QVERIFY(!d.button("BB_save")->isEnabled());
            },
            30000);
        list.button("BB_batchBirth")->click();
        QVERIFY(opened);
        QVERIFY(m_home->prompt().shown("保存完成！"));

        // Reminders of kind '2' carry the customer id in UserField1 and the lunar date in
        // UserField4; exactly one such row must exist, for 张三.
        QSqlQuery q = Sql::exec("SELECT UserField1, UserField4, Description, StartTime FROM Events "
                                "WHERE UserField0 = '2'");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), id);
        QCOMPARE(q.value(1).toString(), QString("1980-1-1"));
        QCOMPARE(q.value(2).toString(), QString("张三：生日快乐[农历庚申年正月初一(属猴)]"));
        // With the clock at 2024-03-10, the lunar new year of 2024 has passed, so the reminder
        // falls on that of 2025.
        QCOMPARE(q.value(3).toString(), QString("2025-01-29 00:00:01"));
        QVERIFY(!q.next());
        // The reminder kind is also written to the customer's userDefField5.
        QCOMPARE(CustomerRepository::load(id).value("userDefField5").toString(), QString("农历提醒"));
    }

    void daysQuestionCellEditorsAndNotices()
    {
        const qint64 a = addCustomer("甲", {{"CustomBirth", QDate(1980, 3, 1)}});
        const qint64 b = addCustomer("乙");
        // The extra parentheses keep this a variable definition and not a function declaration.
        TFBatchBirth d((QVariantMap()));
        QCOMPARE(d.rows().rowCount(), 2);
        QCOMPARE(d.rows().row(0).customId, a);

        // The first answer, 20, is out of range and only raises the notice; the second, 5, is
        // applied.
        for (const QString &typed : {QString("20"), QString("5")}) {
            // A handler is armed before each click, so it answers the question that click asks.
            onDialog<QInputDialog>([typed](QInputDialog &ask) {
                QCOMPARE(ask.windowTitle(), QString("批量赋值"));
                QCOMPARE(ask.labelText(), QString("请输入提前提醒的天数(0-18)"));
                ask.setTextValue(typed);
                ask.accept();
            });
            d.BB_daysClick();
        }
        QCOMPARE(m_home->prompt().count("请输入0-18之间的数字！"), 1);
        QCOMPARE(d.model()->index(0, BatchBirthdays::DaysAhead).data().toString(), QString("5"));
        // Row 1 has no birthday, so the days are not set on it.
        QVERIFY(d.model()->index(1, BatchBirthdays::DaysAhead).data().toString().isEmpty());

        // The grid's editors: a list for the kind, a number box for the days.
        BatchBirthDelegate delegate;
        QStyleOptionViewItem option;
        const QModelIndex kind = d.model()->index(1, BatchBirthdays::Reminder);
        // The editor is owned here and is deleted when replaced or at the end of the test.
        std::unique_ptr<QWidget> editor(delegate.createEditor(d.view()->viewport(), option, kind));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        QVERIFY(combo);
        // The combo offers three reminder kinds.
        QCOMPARE(combo->count(), 3);
        combo->setCurrentText("公历提醒");
        // Written through the delegate, the kind is set even on the row that has no birthday.
        delegate.setModelData(combo, d.model(), kind);
        QCOMPARE(kind.data().toString(), QString("公历提醒"));
        const QModelIndex days = d.model()->index(1, BatchBirthdays::DaysAhead);
        editor.reset(delegate.createEditor(d.view()->viewport(), option, days));
        auto *spin = qobject_cast<QSpinBox *>(editor.get());
        QVERIFY(spin);
        QCOMPARE(spin->maximum(), 18);
        spin->setValue(7);
        delegate.setModelData(spin, d.model(), days);
        QCOMPARE(days.data().toString(), QString("7"));

        // An identity number that disagrees with the stored birthday: the notice comes once the edit is done.
        QVERIFY(d.model()->setData(d.model()->index(0, BatchBirthdays::PersonId), "110105800229123"));
        // The notice appears after setData returns, so the test polls for it.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_home->prompt().shown("根据身份证号码自动计算的生日是：1980-2-29\n\r您已经录入的生日是："
                                   "1980-3-1\n\r系统将以身份证生日为准。"),
            10000);
        QCOMPARE(d.model()->index(0, BatchBirthdays::Birthday).data().toString(), QString("1980-2-29"));
        // 1980-02-29 is the 14th of the first lunar month of 1980, so the lunar day follows the
        // new birthday.
        QCOMPARE(d.model()->index(0, BatchBirthdays::LunarDay).data().toInt(), 14);
        // The first lunar month of 2023 has 29 days.
        QVERIFY(d.model()->setData(d.model()->index(0, BatchBirthdays::LunarDay), "30"));
        // Lunar 1980-1-30 exists and maps to 1980-03-16.
        QCOMPARE(d.model()->index(0, BatchBirthdays::Birthday).data().toString(), QString("1980-3-16"));
        // Changing only the year would make 2023-1-30, which does not exist, so the edit is
        // refused and the year stays 1980.
        QVERIFY(!d.model()->setData(d.model()->index(0, BatchBirthdays::LunarYear), "2023"));
        QTRY_VERIFY_WITH_TIMEOUT(m_home->prompt().shown("该日期不是个合法的农历日期：2023-1-30"), 10000);
        QCOMPARE(d.model()->index(0, BatchBirthdays::LunarYear).data().toInt(), 1980);

        // A save the store refuses leaves the window open, the rows as they were, and the edits for another try.
        d.button("BB_allSolar")->click();
        RefusingSink refusing;
        ReminderSink *previous = &ReminderSink::current();
        ReminderSink::install(&refusing);
        // Puts the previous sink back even if a check below returns early.
        const auto restore = qScopeGuard([previous] { ReminderSink::install(previous); });
        QSignalSpy finished(&d, &TFBatchBirth::saveFinished);
        d.BB_saveClick();
        // The save runs in the background, so the window reports that it is saving before
        // saveFinished arrives.
        QVERIFY(d.saving());
        QVERIFY(finished.wait(30000));
        // saveFinished carries false for the failed save.
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(m_home->prompt().lastText(), QString("保存出错。\r\n磁盘已满"));
        QVERIFY(d.button("BB_save")->isEnabled());
        // Neither customer's kind was stored, and no reminder was left in Events.
        QVERIFY(CustomerRepository::load(a).value("userDefField5").isNull());
        QVERIFY(CustomerRepository::load(b).value("userDefField5").isNull());
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), 0);
        QCOMPARE(d.rows().changedRowCount(), 2);
    }
};

QTEST_MAIN(tst_BatchBirthWindow)
#include "tst_BatchBirthWindow.moc"
