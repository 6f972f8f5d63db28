/*
 * Tests the special-notice editor TFEditSNotice and the memo editor TFEditSRemark, opened from the
 * customer editor TFEditPerson and on their own, with their rows in S_CustomHistory. init makes
 * one category and one customer, 张三, with user 1 as session user; row() reads a saved row back
 * with lowercased column names. onDialog handlers are armed before the click that opens a modal
 * dialog and end by closing or returning, so the click comes back. Lunar and solar dates, save
 * checks, database and rule errors, attachments and window registration are covered.
 */
#include "OnDialog.h"
#include "app/ui/LunarDateBoxes.h"
#include "app/ui/TFCnCal.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFEditSNotice.h"
#include "customers/ui/TFEditSRemark.h"

#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "customers/CustomerRepository.h"
#include "data/Sql.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

// Records each URL QDesktopServices hands it once registered as the handler for the file scheme,
// so nothing really opens; open is a slot because the handler is called by name.
class FileUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// The special-notice and memo editors, from an empty database through the customer editor's pages.
class tst_NoticeEditors : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    qint64 m_customer = 0;

    // Today in the editors' unpadded form, as in 2024-5-6.
    static QString today() { return QDate::currentDate().toString("yyyy-M-d"); }
    static qint64 rows() { return Sql::count("SELECT COUNT(*) FROM S_CustomHistory"); }
    // Reads a row by CHistoryId with keys lowercased, so lookups do not depend on column case; an
    // empty map when no row matches.
    static QVariantMap row(qint64 id)
    {
        QSqlQuery q = Sql::exec("SELECT customId, recNo, recTime, recSubject, recContent, nextTime, NextContent, "
                                "howDo, whoDo, isDone FROM S_CustomHistory WHERE CHistoryId = ?",
                                {id});
        QVariantMap m;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                m.insert(q.record().fieldName(i).toLower(), q.value(i));
        return m;
    }
    // What a user does: picks a value in the box's list.
    static void choose(QComboBox *box, int value)
    {
        // Selects the item whose data equals value and emits activated by hand, as setCurrentIndex
        // alone does not emit it while a user's pick does.
        const int index = box->findData(value);
        // A failing QVERIFY here only returns from this helper; the calling test goes on.
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static QList<int> lunar(const TFEditSNotice &d)
    {
        // The year, month and day picked in the lunar boxes, as their item data.
        const LunarDateBoxes *b = d.lunarBoxes();
        return {b->yearBox()->currentData().toInt(), b->monthBox()->currentData().toInt(),
                b->dayBox()->currentData().toInt()};
    }

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        // Sets user 1 as session user; cleanup clears it.
        Session::setUser(1, "管理员");
        WindowRegistry::clear();
        const qint64 node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", node}, {"CustomName", "张三"}, {"CustomCompany", "东方公司"}};
        m_customer = CustomerRepository::save(r).customId;
    }
    void cleanup()
    {
        Session::clear();
        m_home.reset();
    }

    // The customer editor's notice page: a yearly lunar notice picked in the lunar boxes, saved, listed.
    void noticeFromCustomerEditor()
    {
        TFEditPerson w({{"customId", m_customer}});
        qint64 saved = 0;
        // Armed before BB_addNotice opens the editor: checks the empty start state, fills a
        // notice, saves and closes so the click returns.
        onDialog<TFEditSNotice>([&saved](TFEditSNotice &d) {
            QCOMPARE(d.windowTitle(), QString("特别提醒"));
            QCOMPARE(d.customerEdit()->text(), QString("张三"));
            QVERIFY(d.customerEdit()->isReadOnly());
            QCOMPARE(d.dateEdit()->text(), QString());
            QCOMPARE(d.lunarBoxes()->yearBox()->currentIndex(), -1);
            QCOMPARE(d.typeBox()->currentIndex(), -1);
            QCOMPARE(d.typeBox()->count(), 3);
            QCOMPARE(d.daysBox()->minimum(), 0);
            QCOMPARE(d.daysBox()->maximum(), 31);
            QCOMPARE(d.daysBox()->value(), 0);
            for (const char *name : {"BB_cnCal", "BB_append", "BB_save", "BB_close"})
                QVERIFY(d.button(name));
            QCOMPARE(d.button("BB_close")->text(), QString("关闭(&X)"));

            // 中秋 2024 through the lunar boxes: the solar date follows.
            choose(d.lunarBoxes()->yearBox(), 2024);
            choose(d.lunarBoxes()->monthBox(), 8);
            QCOMPARE(d.dateEdit()->text(), QString()); // the day is still missing
            choose(d.lunarBoxes()->dayBox(), 15);
            // Lunar 2024 month 8 day 15 must map to solar 2024-9-17.
            QCOMPARE(d.dateEdit()->text(), QString("2024-9-17"));
            // The subject holds a quote, % and _ to check they are stored literally.
            d.subjectEdit()->setText("母亲生日 '%_");
            d.contentEdit()->setPlainText("买月饼\n订酒店");
            d.daysBox()->setValue(3);
            d.typeBox()->setCurrentText("每年农历提醒");
            d.button("BB_save")->click();
            // Read after the save so the test can find the new row.
            saved = d.historyId();
            d.button("BB_close")->click();
        });
        w.button("BB_addNotice")->click();
        QVERIFY(m_home->prompt().shown("保存完成！"));
        QVERIFY(saved > 0);
        const QVariantMap r = row(saved);
        QCOMPARE(r.value("customid").toLongLong(), m_customer);
        QCOMPARE(r.value("recno").toString(), QString("notice"));
        // recTime is today, compared on its first ten characters in padded yyyy-MM-dd form.
        QCOMPARE(r.value("rectime").toString().left(10), QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(r.value("recsubject").toString(), QString("母亲生日 '%_"));
        QCOMPARE(r.value("reccontent").toString(), QString("买月饼\n订酒店"));
        // nextTime holds the notice date, padded and with a midnight time.
        QCOMPARE(r.value("nexttime").toString(), QString("2024-09-17 00:00:00"));
        // The days value is stored as text in howDo and the type text in whoDo.
        QCOMPARE(r.value("howdo").toString(), QString("3"));
        QCOMPARE(r.value("whodo").toString(), QString("每年农历提醒"));
        QVERIFY(r.value("isdone").toInt() != 0);
        // Listed on the page, and opened again as it was saved.
        QTableWidget *t = w.lowerTable(1);
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->item(0, 1)->text(), QString("母亲生日 '%_"));
        // The current cell picks the row BB_editNotice opens.
        t->setCurrentCell(0, 0);
        onDialog<TFEditSNotice>([&](TFEditSNotice &d) {
            QCOMPARE(d.historyId(), saved);
            QCOMPARE(d.dateEdit()->text(), QString("2024-9-17"));
            QCOMPARE(lunar(d), (QList<int>{2024, 8, 15}));
            QCOMPARE(d.daysBox()->value(), 3);
            QCOMPARE(d.typeBox()->currentText(), QString("每年农历提醒"));
            d.typeBox()->setCurrentText("只提醒一次");
            QVERIFY(d.BB_saveClick());
        });
        w.button("BB_editNotice")->click();
        QCOMPARE(row(saved).value("whodo").toString(), QString("只提醒一次"));
        // The edit updated the saved row instead of adding one.
        QCOMPARE(rows(), qint64(1));
    }

    // The solar box fills the lunar boxes; a lunar day that does not exist is refused with a warning.
    void lunarBoxes()
    {
        TFEditSNotice d({{"customId", m_customer}});
        d.dateEdit()->setText("2023-1-22");
        // Setting the solar text fills the lunar boxes: 2023-1-22 is lunar 2023 month 1 day 1.
        QCOMPARE(lunar(d), (QList<int>{2023, 1, 1}));
        choose(d.lunarBoxes()->dayBox(), 30); // 正月 of 2023 has 29 days
        QCOMPARE(m_home->prompt().lastText(), QString("该日期不是个合法的农历日期：2023-1-30"));
        // The refused day leaves the solar date as it was.
        QCOMPARE(d.dateEdit()->text(), QString("2023-1-22"));
        choose(d.lunarBoxes()->dayBox(), 29);
        // Day 29 is 28 days after 2023-1-22, so 2023-2-19.
        QCOMPARE(d.dateEdit()->text(), QString("2023-2-19"));
        // A day changed inside a leap month stays in it.
        d.dateEdit()->setText("2023-3-25"); // 闰二月初四
        QCOMPARE(lunar(d), (QList<int>{2023, 2, 4}));
        // Day 10 of the leap month is six days after 2023-3-25, so 2023-3-31.
        choose(d.lunarBoxes()->dayBox(), 10);
        QCOMPARE(d.dateEdit()->text(), QString("2023-3-31"));
        // Clearing the solar date empties the lunar boxes.
        d.dateEdit()->clear();
        // An empty solar date leaves the day box with no item selected, index -1.
        QCOMPARE(d.lunarBoxes()->dayBox()->currentIndex(), -1);
    }

    // "万年历" opens the calendar on the notice's date (today when it has none) and takes the returned date.
    void calendarButton()
    {
        TFEditSNotice d({{"customId", m_customer}});
        // With no date the calendar opens in pick mode on today, and returning hands today back.
        onDialog<TFCnCal>([](TFCnCal &c) {
            QVERIFY(c.isPickMode());
            QCOMPARE(c.solarEdit()->text(), today());
            c.BB_returnClick();
        });
        d.button("BB_cnCal")->click();
        QCOMPARE(d.dateEdit()->text(), today());

        d.dateEdit()->setText("2024-2-9");
        onDialog<TFCnCal>([](TFCnCal &c) {
            QCOMPARE(c.solarEdit()->text(), QString("2024-2-9"));
            // 2024-2-10 is picked in the calendar; its lunar date must be 2024 month 1 day 1.
            c.calendar()->setSelectedDate(QDate(2024, 2, 10));
            c.BB_returnClick();
        });
        d.button("BB_cnCal")->click();
        QCOMPARE(d.dateEdit()->text(), QString("2024-2-10"));
        QCOMPARE(lunar(d), (QList<int>{2024, 1, 1}));
        // Closed without a date: the notice keeps its own.
        onDialog<TFCnCal>([](TFCnCal &c) { c.calendar()->setSelectedDate(QDate(2024, 5, 1)); });
        d.button("BB_cnCal")->click();
        QCOMPARE(d.dateEdit()->text(), QString("2024-2-10"));
    }

    // Each row leaves one required input bad and names the prompt expected: no date, no type, or a
    // date that cannot exist.
    void noticeSaveChecks_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("no date") << ""
                                 << "只提醒一次"
                                 << "请填写提醒日期。";
        QTest::newRow("no type") << "2024-5-6"
                                 << ""
                                 << "请选择提醒类型。";
        QTest::newRow("not a date") << "2024-13-40"
                                    << "只提醒一次"
                                    << "日期格式不正确。";
    }
    void noticeSaveChecks()
    {
        QFETCH(QString, date);
        QFETCH(QString, type);
        QFETCH(QString, message);
        TFEditSNotice d({{"customId", m_customer}});
        d.subjectEdit()->setText("续费");
        d.dateEdit()->setText(date);
        // findText of an empty text gives -1, which clears the type box in the no type row.
        d.typeBox()->setCurrentIndex(d.typeBox()->findText(type));
        QVERIFY(!d.BB_saveClick());
        QCOMPARE(m_home->prompt().lastText(), message);
        // Nothing written, and historyId still 0, so a later save would insert.
        QCOMPARE(rows(), qint64(0));
        QCOMPARE(d.historyId(), qint64(0));
        QCOMPARE(d.subjectEdit()->text(), QString("续费")); // the input stays for another try
    }

    // After a save "新增" starts another notice of the same customer; closing reports that something was saved.
    void appendAfterSave()
    {
        TFEditSNotice d({{"customId", m_customer}});
        d.dateEdit()->setText("2024-5-6");
        d.typeBox()->setCurrentText("每年公历提醒");
        d.subjectEdit()->setText("第一条");
        QVERIFY(d.BB_saveClick());
        const qint64 first = d.historyId();
        // 新增 clears the form for another notice of the same customer and resets historyId to 0, so
        // the next save inserts a second row.
        d.button("BB_append")->click();
        QCOMPARE(d.historyId(), qint64(0));
        QCOMPARE(d.customerEdit()->text(), QString("张三"));
        QCOMPARE(d.subjectEdit()->text(), QString());
        QCOMPARE(d.dateEdit()->text(), QString());
        QCOMPARE(d.typeBox()->currentIndex(), -1);
        d.dateEdit()->setText("2024-6-7");
        d.typeBox()->setCurrentText("只提醒一次");
        d.subjectEdit()->setText("第二条");
        QVERIFY(d.BB_saveClick());
        QVERIFY(d.historyId() != first);
        QCOMPARE(rows(), qint64(2));
        QCOMPARE(row(first).value("recsubject").toString(), QString("第一条"));
        d.button("BB_close")->click();
        // Accepted because a save happened; the untouched editor below closes as Rejected.
        QCOMPARE(d.result(), int(QDialog::Accepted));

        TFEditSNotice untouched({{"customId", m_customer}});
        untouched.button("BB_close")->click();
        QCOMPARE(untouched.result(), int(QDialog::Rejected));
    }

    // A failed statement gives the editor's message and leaves the row new.
    void engineErrors()
    {
        TFEditSRemark memo({{"customId", m_customer}});
        TFEditSNotice notice({{"customId", m_customer}});
        notice.dateEdit()->setText("2024-5-6");
        notice.typeBox()->setCurrentText("只提醒一次");
        // Dropping the table makes both saves fail in the database; each message must start with
        // the editor's own text, any engine detail after it.
        Sql::run("DROP TABLE S_CustomHistory");
        QVERIFY(!notice.BB_saveClick());
        QVERIFY(m_home->prompt().lastText().startsWith("无法保存特别提醒。\n\r\n\r保存出错。"));
        // A failed save keeps historyId at 0 and the input as typed.
        QCOMPARE(notice.historyId(), qint64(0));
        QCOMPARE(notice.dateEdit()->text(), QString("2024-5-6"));
        QVERIFY(!memo.BB_saveClick());
        QVERIFY(m_home->prompt().lastText().startsWith("无法保存备忘记事。\n\r\n\r保存出错。"));
        QCOMPARE(memo.historyId(), qint64(0));
    }

    // A rule of the save speaks for itself: the customer was deleted meanwhile.
    void ruleErrorShownAsIs()
    {
        TFEditSNotice notice({{"customId", m_customer}});
        TFEditSRemark memo({{"customId", m_customer}});
        notice.dateEdit()->setText("2024-5-6");
        notice.typeBox()->setCurrentText("只提醒一次");
        // The customer is deleted after both editors opened, so each save's own check refuses with
        // its message shown unchanged.
        Sql::run("DELETE FROM S_CustomInfo WHERE CustomId = ?", {m_customer});
        QVERIFY(!notice.BB_saveClick());
        QCOMPARE(m_home->prompt().lastText(), QString("该客户已被删除。"));
        QVERIFY(!memo.BB_saveClick());
        QCOMPARE(m_home->prompt().lastText(), QString("该客户已被删除。"));
        QCOMPARE(rows(), qint64(0));
    }

    // The memo page: date, subject, remark and an attached file, saved without any reminder.
    void memoFromCustomerEditor()
    {
        // The attachment name holds a space and non-ASCII characters.
        const QString attached = m_home->file("合同 1.txt");
        {
            QFile f(attached);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        TFEditPerson w({{"customId", m_customer}});
        qint64 saved = 0;
        onDialog<TFEditSRemark>([&](TFEditSRemark &d) {
            QCOMPARE(d.windowTitle(), QString("备忘记事"));
            QCOMPARE(d.customerEdit()->text(), QString("张三"));
            QVERIFY(d.customerEdit()->isReadOnly());
            // A new memo's date starts as today.
            QCOMPARE(d.dateEdit()->text(), today());
            QCOMPARE(d.button("BB_browse")->text(), QString("浏览..."));
            QCOMPARE(d.button("BB_file")->text(), QString("文件"));
            onDialog<QFileDialog>([&](QFileDialog &f) {
                QCOMPARE(f.windowTitle(), QString("请选择文件"));
                QVERIFY(f.nameFilters().contains("所有文件 (*)"));
                f.selectFile(attached);
                QMetaObject::invokeMethod(&f, "accept"); // what the dialog's own button does
            });
            d.button("BB_browse")->click();
            // The path chosen in the file dialog fills the file box.
            QCOMPARE(d.fileEdit()->text(), attached);
            d.dateEdit()->setText("2024-5-6");
            d.subjectEdit()->setText("合同");
            d.contentEdit()->setPlainText("签了\n两份");
            QVERIFY(d.BB_saveClick());
            saved = d.historyId();
            d.button("BB_close")->click();
        });
        w.button("BB_addRemark")->click();
        QVERIFY(m_home->prompt().shown("保存完成！"));
        const QVariantMap r = row(saved);
        QCOMPARE(r.value("customid").toLongLong(), m_customer);
        QCOMPARE(r.value("recno").toString(), QString("remark"));
        // A memo's recTime takes the date entered, not the day of saving.
        QCOMPARE(r.value("rectime").toString().left(10), QString("2024-05-06"));
        QCOMPARE(r.value("recsubject").toString(), QString("合同"));
        QCOMPARE(r.value("reccontent").toString(), QString("签了\n两份"));
        // The attached path is stored in NextContent.
        QCOMPARE(r.value("nextcontent").toString(), attached);
        QVERIFY(r.value("isdone").toInt() != 0);
        // No Events row: a memo sets no reminder.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events"), qint64(0));
        // The memo is listed on the customer editor's lower table 2.
        QCOMPARE(w.lowerTable(2)->rowCount(), 1);
    }

    // "文件" hands an existing file to the desktop; a missing one is reported and nothing opens.
    void memoOpensFile()
    {
        FileUrlCatcher catcher;
        // Routes file URLs to catcher until the unset after the two clicks.
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const QString attached = m_home->file("a.txt");
        {
            QFile f(attached);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TFEditSRemark d({{"customId", m_customer}});
        d.fileEdit()->setText(attached);
        d.button("BB_file")->click();
        d.fileEdit()->setText(m_home->file("gone.txt"));
        d.button("BB_file")->click();
        QDesktopServices::unsetUrlHandler("file");
        // Only the existing file reached the handler; the missing one is reported with its path.
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(attached)}));
        QCOMPARE(m_home->prompt().lastText(), "文件不存在：" + m_home->file("gone.txt"));
    }

    void registered()
    {
        // Registers the customer windows, then each name must build a widget whose objectName
        // equals the name; the unique_ptr deletes it.
        registerCustomersWindows();
        for (const char *name : {"TFEditSNotice", "TFEditSRemark"}) {
            std::unique_ptr<QWidget> built(WindowRegistry::create(name, {{"customId", m_customer}}));
            QVERIFY(built);
            QCOMPARE(built->objectName(), QString(name));
        }
    }
};

QTEST_MAIN(tst_NoticeEditors)
#include "tst_NoticeEditors.moc"
