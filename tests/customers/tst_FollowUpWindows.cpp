/*
 * Drives the follow-up window, the follow-up editor, the pick-list editor and the follow-up search
 * the way a user would, then checks the database rows, the planner reminders, the pick-list files
 * and the prompts that result. Each test gets a fresh TestHome and one saved customer from init.
 * Window openings through WindowRegistry are captured instead of shown. Modal editors are answered
 * by onDialog handlers, which are set up before the click that opens them. Prompt answers are
 * planned in advance, and shown prompts are checked afterwards.
 */
#include "OnDialog.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/FollowUpGrid.h"
#include "customers/ui/PickListDialog.h"
#include "customers/ui/TFCustomHistory.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFSearchHistory.h"

#include "TestHome.h"
#include "app/CounterRefresh.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/Dates.h"
#include "common/ListFile.h"
#include "customers/CustomerRepository.h"
#include "customers/FollowUps.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The follow-up editor, the follow-up window and the follow-up search, driven as a user drives them.
class tst_FollowUpWindows : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // Each window the registry was asked to open, as "name|title" taken from the title argument.
    // The captured opener fills it and shows nothing.
    QStringList m_opened;
    // Id of the customer saved in init. With no arguments, the follow-up window selects this
    // customer.
    qint64 m_customer = 0;
    // Category the init customer was saved in. Later customers reuse it so that they appear in the
    // same lists.
    qint64 m_node = 0;

    static QDate today() { return QDate::currentDate(); }
    // Counts every row of S_CustomHistory, whatever its kind or customer.
    static qint64 followUps() { return Sql::count("SELECT COUNT(*) FROM S_CustomHistory"); }

private slots:
    // Clears rights, the window registry and the capture list, and logs in user 1. The editor's
    // handler field must later show that user's name.
    void init()
    {
        m_home.reset(new TestHome);
        DataModule::instance().setRights({});
        Session::setUser(1, "甲");
        WindowRegistry::clear();
        m_opened.clear();
        // Records the request and returns Rejected, so a caller that opens a window sees it closed
        // without changes.
        WindowRegistry::setOpener([this](const QString &name, const QVariantMap &args, QWidget *) {
            m_opened << name + "|" + args.value("title").toString();
            return int(QDialog::Rejected);
        });
        // A customer as the customer editor saves one, in the first category of an empty database.
        CustomerRepository::SaveRequest r;
        // MIN over an empty S_ClassType gives NULL, which toLongLong turns into 0. The check below
        // then creates a category.
        r.changes = {{"nodeId", Sql::scalar("SELECT MIN(ClassId) FROM S_ClassType").toLongLong()},
                     {"CustomName", "张三"},
                     {"CustomCompany", "东方公司"},
                     {"mobileNo", "13912345678"}};
        if (!r.changes.value("nodeId").toLongLong())
            r.changes["nodeId"] = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        // The id the repository assigned, which every test uses as the current customer.
        m_customer = CustomerRepository::save(r).customId;
        m_node = r.changes.value("nodeId").toLongLong();
    }
    // The opener is cleared before the home is reset, so that no later window opening reaches this
    // test's lambda.
    void cleanup()
    {
        WindowRegistry::setOpener({});
        DataModule::instance().setRights({});
        Session::clear();
        m_home.reset();
    }

    // From the follow-up window: add one for the current customer with the 7-day button; it is listed and
    // the planner has its reminder.
    void addThroughFollowUpWindow()
    {
        // A window built with no arguments lists the single customer and makes it current, with no
        // follow-ups yet.
        TFCustomHistory w;
        QCOMPARE(w.button("BB_node")->text(), QString("请选择目录"));
        QCOMPARE(w.customerModel()->rowCount(), 1);
        QCOMPARE(w.currentCustomer(), m_customer);
        QCOMPARE(w.historyGrid()->followUps()->rowCount(), 0);
        // Midnight, because the day buttons set a date only. The reminder is then expected at
        // 00:00 seven days ahead.
        const QDateTime next(today().addDays(7), QTime(0, 0));
        onDialog<TFEditHis>([&](TFEditHis &d) {
            QCOMPARE(d.windowTitle(), QString("编辑客户交流记录"));
            QCOMPARE(d.customerEdit()->text(), QString("张三"));
            QCOMPARE(d.whoDoEdit()->text(), QString("甲"));
            QCOMPARE(d.recTimeEdit()->text(), Dates::display(today()));
            QVERIFY(d.doneBox()->isChecked());
            d.button("BB_next7")->click();
            // The next-time field may hold a date with or without a time. A date-only text is
            // compared as midnight of that date.
            QCOMPARE(Dates::parseDateTime(d.nextTimeEdit()->text()).isValid()
                         ? Dates::parseDateTime(d.nextTimeEdit()->text())
                         : QDateTime(Dates::parseDate(d.nextTimeEdit()->text()), QTime(0, 0)),
                     next);
            QVERIFY(d.alarmLabel()->text().startsWith("系统将于" + Dates::display(next.date())));
            QVERIFY(d.alarmLabel()->text().endsWith("到期提醒"));
            // The bar counts days up to a maximum of 30. After the 7-day button it shows 7.
            QCOMPARE(d.intervalBar()->maximum(), 30);
            QCOMPARE(d.intervalBar()->value(), 7);
            d.subjectBox()->setCurrentText("电话回访");
            d.nextContentBox()->setCurrentText("再次报价");
            // The apostrophe and the percent sign have to reach the database unchanged.
            d.contentEdit()->setPlainText("谈了'价格'和 100% 的定金");
            d.button("BB_save")->click();
        });
        w.button("BB_add")->click();
        // The prompt stub keeps every message shown, so the save confirmation can be checked after
        // the editor has closed.
        QVERIFY(m_home->prompt().shown("保存完成！"));
        QCOMPARE(w.historyGrid()->followUps()->rowCount(), 1);
        QCOMPARE(w.historyGrid()->followUps()->value(0, "recSubject").toString(), QString("电话回访"));
        // The keys stay hidden after the rows were read again.
        QVERIFY(w.historyGrid()->view()->isColumnHidden(w.historyGrid()->followUps()->columnOf("CHistoryId")));
        QVERIFY(!w.historyGrid()->view()->isColumnHidden(w.historyGrid()->followUps()->columnOf("recSubject")));
        // Planner reminders for follow-ups are the Events rows with UserField0 = '1'. Exactly one
        // must exist.
        QSqlQuery q = Sql::exec("SELECT StartTime, Description, Notes FROM Events WHERE UserField0 = '1'");
        QVERIFY(q.next());
        QCOMPARE(Dates::parseDateTime(q.value(0).toString()), next);
        QCOMPARE(q.value(1).toString(), QString("东方公司张三：提醒您联系"));
        QCOMPARE(q.value(2).toString(), QString("再次报价"));
        QVERIFY(!q.next());
        // The new entries join their pick lists.
        QVERIFY(ListFile::read(m_home->file("HisSubject.ini")).contains("电话回访"));
        QVERIFY(ListFile::read(m_home->file("HisNext.ini")).contains("再次报价"));

        // Edit it from the grid under its own title, then delete it after the question.
        w.historyGrid()->setCurrentRow(0);
        onDialog<TFEditHis>([](TFEditHis &d) {
            QCOMPARE(d.windowTitle(), QString("客户交流记录编辑"));
            QCOMPARE(d.subjectBox()->currentText(), QString("电话回访"));
            d.doneBox()->setChecked(false);
            QVERIFY(d.BB_saveClick());
        });
        w.button("BB_edit")->click();
        QCOMPARE(w.historyGrid()->followUps()->value(0, "isDone").toInt(), 0);
        // The first delete is answered No and must leave the row in place. The second is answered
        // Yes.
        m_home->prompt().plan({Prompt::No});
        w.button("BB_delete")->click();
        QCOMPARE(followUps(), qint64(1));
        m_home->prompt().plan({Prompt::Yes});
        w.button("BB_delete")->click();
        QVERIFY(m_home->prompt().shown("确定要删除所选记录吗？"));
        QCOMPARE(followUps(), qint64(0));
        QCOMPARE(w.historyGrid()->followUps()->rowCount(), 0);
        // Deleting the follow-up also removes its planner reminder.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '1'"), qint64(0));
    }

    // Opened for one customer (a follow-up reminder's customer): that customer's row and follow-ups.
    void followUpWindowForOneCustomer()
    {
        // A save request with id 0 creates a new customer.
        const qint64 other = CustomerRepository::save({0, {{"nodeId", m_node}, {"CustomName", "李四"}}}).customId;
        FollowUps::Note n;
        n.customId = other;
        n.subject = "李四的";
        FollowUps::save(n);
        // Registers the window factories, so that create can build the window from its name and a
        // customId argument.
        registerCustomersWindows();
        std::unique_ptr<QWidget> opened(WindowRegistry::create("TFCustomHistory", {{"customId", other}}));
        auto *w = qobject_cast<TFCustomHistory *>(opened.get());
        QVERIFY(w);
        QCOMPARE(w->currentCustomer(), other);
        QCOMPARE(w->historyGrid()->followUps()->rowCount(), 1);
        QCOMPARE(w->historyGrid()->followUps()->value(0, "recSubject").toString(), QString("李四的"));
    }

    void followUpWindowCommands()
    {
        TFCustomHistory w;
        // Right after construction, neither grid reports a layout that the user changed.
        QVERIFY(!w.historyGrid()->layoutChanged());
        QVERIFY(!w.customerGrid()->layoutChanged());
        // SMS: the group-send window is not there in this build of the test.
        w.customerGrid()->setCurrentRow(0);
        w.button("BB_sms")->click();
        QVERIFY(m_home->prompt().shown("该功能尚未开放。"));
        // A double-click on a customer opens the customer editor.
        w.customerDoubleClick();
        QCOMPARE(m_opened, QStringList{"TFEditPerson|人员信息编辑"});
        // All follow-ups, not only the current customer's.
        const qint64 other = CustomerRepository::save({0, {{"nodeId", m_node}, {"CustomName", "李四"}}}).customId;
        FollowUps::Note n;
        n.customId = other;
        n.subject = "李四的";
        FollowUps::save(n);
        // With the init customer current, the history grid shows only that customer's follow-ups,
        // which is none. The all button then lists the other customer's follow-up.
        w.selectNode(0);
        w.showCustomer(m_customer);
        QCOMPARE(w.historyGrid()->followUps()->rowCount(), 0);
        w.button("BB_all")->click();
        QCOMPARE(w.historyGrid()->followUps()->rowCount(), 1);
    }

    // A failed save keeps the editor and its input, and the row stays new: saving again writes one row.
    // After a successful save the editor holds the row, so a failed second save does not make it new.
    void failedSaveKeepsInput()
    {
        // The editor opened directly for the init customer, with no modal loop. The test calls its
        // save and append handlers itself.
        TFEditHis d({{"customId", m_customer}});
        d.button("BB_next3")->click();
        d.contentEdit()->setPlainText("第一次");
        // The trigger makes the reminder insert abort. The follow-up row written before it must be
        // gone as well.
        Sql::run("CREATE TRIGGER refuse_events BEFORE INSERT ON Events BEGIN SELECT RAISE(ABORT, 'refused'); END");
        QVERIFY(!d.BB_saveClick());
        QCOMPARE(m_home->prompt().lastText(), QString("无法保存客户交流记录。\n\r\n\r保存出错。"));
        // Id 0 means the editor still treats the record as new.
        QCOMPARE(d.historyId(), qint64(0));
        QCOMPARE(d.contentEdit()->toPlainText(), QString("第一次"));
        QVERIFY(d.isModified());
        QCOMPARE(followUps(), qint64(0));
        // Unsaved changes block a new one.
        d.BB_appendClick();
        QCOMPARE(m_home->prompt().lastText(), QString("交流记录已修改，请保存！"));
        QCOMPARE(d.contentEdit()->toPlainText(), QString("第一次"));

        Sql::run("DROP TRIGGER refuse_events");
        // Only a save that stuck asks the main window to count the follow-ups again.
        QSignalSpy refreshes(&CounterRefresh::instance(), &CounterRefresh::refreshRequested);
        QVERIFY(d.BB_saveClick());
        QCOMPARE(refreshes.count(), 1);
        // One signal carrying both the History and Totals flags, combined with OR.
        QCOMPARE(refreshes.at(0).at(0).toInt(), int(CounterRefresh::History | CounterRefresh::Totals));
        // A successful save accepts the dialog.
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const qint64 id = d.historyId();
        QVERIFY(id > 0);
        QCOMPARE(followUps(), qint64(1));

        d.contentEdit()->setPlainText("第二次");
        // This time only the update of the existing row is refused.
        Sql::run("CREATE TRIGGER refuse_edit BEFORE UPDATE ON S_CustomHistory BEGIN SELECT RAISE(ABORT, 'no'); END");
        QVERIFY(!d.BB_saveClick());
        // The id from the first successful save is kept, so the next save updates that row instead
        // of inserting another.
        QCOMPARE(d.historyId(), id);
        // A failed save emits no refresh request.
        QCOMPARE(refreshes.count(), 1);
        Sql::run("DROP TRIGGER refuse_edit");
        QVERIFY(d.BB_saveClick());
        QCOMPARE(followUps(), qint64(1));
        QCOMPARE(FollowUps::load(id).content, QString("第二次"));
        // Clearing the next time keeps the reminder with its alarm off.
        d.nextTimeEdit()->clear();
        QVERIFY(d.BB_saveClick());
        QCOMPARE(
            Sql::scalar("SELECT AlarmSet FROM Events WHERE UserField0 = '1' AND UserField1 = ?", {QString::number(id)})
                .toInt(),
            0);
    }

    // The bar column is capped at 30 because the bar's maximum is 30. For example, the 2-month
    // button moves the date 60 days but shows 30 on the bar.
    void quickButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("bar");
        const QList<std::tuple<const char *, int, int>> rows{{"3天", 3, 3},    {"7天", 7, 7},   {"15天", 15, 15},
                                                             {"1月", 30, 30},  {"2月", 60, 30}, {"3月", 90, 30},
                                                             {"6月", 180, 30}, {"1年", 365, 30}};
        for (const auto &[text, days, bar] : rows)
            QTest::newRow(text) << QString::fromUtf8(text) << days << bar;
    }
    void quickButtons()
    {
        QFETCH(QString, button);
        QFETCH(int, days);
        QFETCH(int, bar);
        TFEditHis d({{"customId", m_customer}});
        // From the registration date shown, not from today.
        d.recTimeEdit()->setText("2024-2-20");
        QPushButton *b = nullptr;
        // Buttons are found by their visible text, which is the row name in the data table.
        for (QPushButton *p : d.findChildren<QPushButton *>())
            if (p->text() == button)
                b = p;
        QVERIFY(b);
        b->click();
        QCOMPARE(Dates::parseDate(d.nextTimeEdit()->text()), QDate(2024, 2, 20).addDays(days));
        QCOMPARE(d.intervalBar()->value(), bar);
        // An empty registration date counts from today.
        d.recTimeEdit()->clear();
        b->click();
        QCOMPARE(Dates::parseDate(d.nextTimeEdit()->text()), today().addDays(days));
    }

    void doubleClickOpensCustomer()
    {
        TFEditHis d({{"customId", m_customer}});
        // A double-click on the customer field asks the registry for the customer editor, which
        // the captured opener records.
        QTest::mouseDClick(d.customerEdit(), Qt::LeftButton);
        QCOMPARE(m_opened, QStringList{"TFEditPerson|人员信息编辑"});
    }

    void pickListEditor()
    {
        // Two seed entries, called X and Y in the trace below.
        ListFile::write(m_home->file("HisHowDo.ini"), {"已解决", "待跟进"});
        TFEditHis d({{"customId", m_customer}});
        QCOMPARE(d.howDoBox()->count(), 2);
        // Trace: [X,Y]. Adding Z gives [X,Y,Z]. Moving row 2 up twice gives [Z,X,Y]. Deleting row
        // 2 gives [Z,X]. Changing row 1 gives [Z,X'], which is the list saved to the file.
        onDialog<PickListDialog>([](PickListDialog &l) {
            QCOMPARE(l.windowTitle(), QString("编辑处理意见"));
            l.edit()->setText("转技术部");
            l.button("BB_add")->click();
            l.list()->setCurrentRow(2);
            l.button("BB_up")->click();
            l.button("BB_up")->click();
            l.list()->setCurrentRow(2);
            l.button("BB_delete")->click();
            l.list()->setCurrentRow(1);
            l.edit()->setText("已经解决");
            l.button("BB_change")->click();
            QVERIFY(l.BB_saveClick());
        });
        // After the list editor saves, the file is rewritten and the editor's combo box is
        // refilled from it.
        d.button("BB_list_howDo")->click();
        QCOMPARE(ListFile::read(m_home->file("HisHowDo.ini")), (QStringList{"转技术部", "已经解决"}));
        QCOMPARE(d.howDoBox()->itemText(0), QString("转技术部"));
        QCOMPARE(d.howDoBox()->count(), 2);
    }

    void searchWindow()
    {
        // Two follow-ups recorded 10 days and 1 day ago, both due in two days.
        for (const auto &[subject, days] : QList<QPair<QString, int>>{{"旧的", 10}, {"新的", 1}}) {
            FollowUps::Note n;
            n.customId = m_customer;
            n.subject = subject;
            n.recTime = QDateTime(today().addDays(-days), QTime(0, 0));
            n.nextTime = QDateTime(today().addDays(2), QTime(0, 0));
            FollowUps::save(n);
        }
        // Opened from the dashboard's counter: searches at once for the period.
        TFSearchHistory w({{"from", today().addDays(-2)}, {"to", today()}, {"run", true}});
        QCOMPARE(w.windowTitle(), QString("客户交流记录查询"));
        QCOMPARE(w.countLabel()->text(), QString("1"));
        // Without the start date and with a mobile prefix, both rows match, newest first.
        w.fromTick()->setChecked(false);
        w.telephoneEdit()->setText("1391");
        w.button("BB_search")->click();
        QCOMPARE(w.grid()->followUps()->rowCount(), 2);
        QCOMPARE(w.grid()->followUps()->value(0, "recSubject").toString(), QString("新的"));

        const QString file = m_home->file("his.txt");
        // exportTo reports success and writes a non-empty file, which is removed afterwards.
        QVERIFY(w.exportTo(file));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray exported = f.readAll();
        QVERIFY(!exported.isEmpty());
        f.close();
        QFile::remove(file);

        // Row 1 is the older follow-up. Deleting it lowers the list to one row and leaves the
        // newer row's reminder.
        w.grid()->setCurrentRow(1);
        m_home->prompt().plan({Prompt::Yes});
        w.button("BB_delete")->click();
        QCOMPARE(w.grid()->followUps()->rowCount(), 1);
        QCOMPARE(w.countLabel()->text(), QString("1"));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM Events WHERE UserField0 = '1'"), qint64(1));
    }

    void exportNeedsRight()
    {
        // With L4 set, export and print are disabled, and a direct exportTo writes no file.
        DataModule::instance().setRights({{"L4", true}});
        TFSearchHistory w;
        // Columns the program hides are not a layout the user changed.
        QVERIFY(!w.grid()->layoutChanged());
        QVERIFY(!w.button("BB_export")->isEnabled());
        QVERIFY(!w.button("BB_print")->isEnabled());
        const QString file = m_home->file("refused.txt");
        QVERIFY(!w.exportTo(file));
        QVERIFY(!QFile::exists(file));
    }
};

// QTEST_MAIN, unlike the GUI-less variant, creates the widget application that these windows need.
QTEST_MAIN(tst_FollowUpWindows)
#include "tst_FollowUpWindows.moc"
