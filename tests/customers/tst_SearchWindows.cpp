/*
 * Tests the customer search window's search count, SMS staging, field length limit, row colouring,
 * mail and mobile-export rights, and the duplicates and batch-edit windows. init logs in user 1
 * and seeds six customers in one category: customers 2 and 4 have no mobile, customers 5 and 6
 * share a mobile, and only customer 2 has a ContactTel. The WindowRegistry opener records each
 * window name and answers Rejected every time, so a command that opens another window can be
 * checked without showing it.
 */
#include "customers/ui/BatchEditModel.h"
#include "customers/ui/SearchWindows.h"
#include "customers/ui/TFBatchEdit.h"
#include "customers/ui/TFSearchPerson.h"
#include "customers/ui/TFViewRepeat.h"

#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/ListFile.h"
#include "customers/RecipientStaging.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class tst_SearchWindows : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_home.reset(new TestHome);
        DataModule::instance().setRights({});
        Session::setUser(1, "甲");
        Sql::run("INSERT INTO S_ClassType(ClassId, nodeName) VALUES(1, '客户')");
        // The tests rely on a fresh table giving CustomIds 1 to 6 in insertion order.
        const QStringList mobiles{"13811110001", "", "13822220002", "", "13911110003", "13911110003"};
        for (int i = 0; i < mobiles.size(); ++i)
            Sql::run("INSERT INTO S_CustomInfo(nodeId, CustomName, mobileNo, ContactTel) VALUES(1, ?, ?, ?)",
                     {QString("客户%1").arg(i + 1), mobiles.at(i), i == 1 ? "021-1380" : ""});
        m_opened.clear();
        WindowRegistry::setOpener([this](const QString &name, const QVariantMap &, QWidget *) {
            m_opened << name;
            return int(QDialog::Rejected);
        });
    }
    void cleanup()
    {
        WindowRegistry::setOpener({});
        DataModule::instance().setRights({});
        Session::clear();
        m_home.reset();
    }

    void searchShowsCountAndStagesSelection()
    {
        TFSearchPerson w;
        // Phone 138 finds 3 customers: 1 and 3 by mobile, and customer 2, whose ContactTel
        // 021-1380 contains 138.
        w.field(CustomerSearch::Text::Phone)->setText("138");
        w.button("BB_search")->click();
        QCOMPARE(w.countLabel()->text(), QString("3"));
        w.field(CustomerSearch::Text::Phone)->clear();
        w.button("BB_search")->click();
        QCOMPARE(w.countLabel()->text(), QString("6"));

        // Five customers chosen, two of them without a number.
        w.grid()->selectAllRows();
        // Deselecting the last row leaves five selected, which include both blank mobiles; 2 are
        // skipped and 3 are staged.
        w.grid()->view()->selectionModel()->select(w.model()->index(5, 0),
                                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
        w.button("BB_sms")->setEnabled(true);
        w.BB_smsClick();
        QVERIFY(m_home->prompt().shown("所选记录中有2条手机号码为空的记录没有添加。"));
        QCOMPARE(RecipientStaging::stagedSmsCount(), 3);
        // After staging, the command asks the registry for TFGroupSend.
        QCOMPARE(m_opened, QStringList{"TFGroupSend"});
    }

    // The boxes take no more than a search does; a longer user-field condition is refused with the message and
    // the list stays as it was.
    void tooLongConditionIsRefused()
    {
        TFSearchPerson w;
        // Each text field from 0 through Msn is capped at kMaxTextLength.
        for (int t = 0; t <= int(CustomerSearch::Text::Msn); ++t)
            QCOMPARE(w.field(CustomerSearch::Text(t))->maxLength(), CustomerSearch::kMaxTextLength);
        // QLineEdit truncates the 1000 characters to the cap.
        w.field(CustomerSearch::Text::Name)->setText(QString(1000, 'x'));
        QCOMPARE(w.field(CustomerSearch::Text::Name)->text().size(), CustomerSearch::kMaxTextLength);
        w.field(CustomerSearch::Text::Name)->clear();
        w.button("BB_search")->click();
        QCOMPARE(w.countLabel()->text(), QString("6"));
        // setMyFields sets the user-field conditions directly, the second one kMaxTextLength + 1
        // characters long. The search refuses it with a single prompt naming field 2, counted from
        // 1, and leaves the six rows it had.
        w.setMyFields({"", QString(CustomerSearch::kMaxTextLength + 1, 'x')});
        w.button("BB_search")->click();
        QCOMPARE(m_home->prompt().texts(), QStringList{"查询条件“自定义字段2”太长，最多255个字。"});
        QCOMPARE(w.model()->rowCount(), 6);
    }

    void rowColours()
    {
        // Customers 5 and 6 share a number; customer 2's service ended yesterday (blue), unless red.
        const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        // Customers 2 and 6 get an end date of yesterday. Customer 6 also shares a mobile with 5,
        // and the test expects red over blue for it.
        Sql::run("UPDATE S_CustomInfo SET endDate = ? WHERE CustomId IN (2, 6)", {yesterday});
        TFSearchPerson w;
        w.button("BB_search")->click();
        QCOMPARE(w.model()->rowCount(), 6);
        QHash<qint64, QColor> colours;
        // keyAt maps each row to its CustomId, so colours are checked per customer whatever the
        // row order.
        for (int r = 0; r < 6; ++r)
            colours.insert(w.model()->keyAt(r).toLongLong(),
                           w.model()->index(r, 0).data(Qt::ForegroundRole).value<QColor>());
        QCOMPARE(colours.value(5), QColor(Qt::red));
        QCOMPARE(colours.value(6), QColor(Qt::red));
        QCOMPARE(colours.value(2), QColor(Qt::blue));
        QVERIFY(colours.value(1) != QColor(Qt::red) && colours.value(1) != QColor(Qt::blue));
        // QTRY_COMPARE keeps the event loop running while it polls, so the label may be filled
        // after the search returns; the (2) counts customers 5 and 6.
        QTRY_COMPARE(w.findChild<QLabel *>("sharedLabel")->text(), QString("红色标识为手机号码重复的客户(2)"));
    }

    void groupMailNeedsAnAccount()
    {
        TFSearchPerson w({{"groupMailMode", true}, {"run", true}});
        w.grid()->selectAllRows();
        w.BB_emailClick();
        QVERIFY(m_home->prompt().shown("请先进行邮件设置！"));
        // A result of 0 is QDialog::Rejected, so the window did not finish with the mail sent.
        QCOMPARE(w.result(), 0);
    }

    void mobileExportHonoursRights_data()
    {
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("written");
        QTest::newRow("allowed") << "" << true;
        QTest::newRow("L3") << "L3" << false;
        // Either L3 or L14 disables the button and the export.
        QTest::newRow("L14") << "L14" << false;
    }
    void mobileExportHonoursRights()
    {
        QFETCH(QString, right);
        QFETCH(bool, written);
        if (!right.isEmpty())
            DataModule::instance().setRights({{right, true}});
        TFSearchPerson w({{"run", true}});
        QCOMPARE(w.button("BB_exportMobile")->isEnabled(), written);
        const QString path = m_home->file("mobiles.txt");
        QCOMPARE(w.exportMobiles(path), written);
        if (written)
            QCOMPARE(ListFile::read(path), (QStringList{"13811110001", "13822220002", "13911110003", "13911110003"}));
        else
            QVERIFY(!QFile::exists(path));
    }

    void duplicatesWindowListsGroups()
    {
        TFViewRepeat w;
        QCOMPARE(w.model()->rowCount(), 2);
        // The box is set through the enum's integer value, which relies on the items following
        // DuplicateFinder::Kind. By Tel no group is listed, so the five blank ContactTel values
        // are not grouped together.
        w.kindBox()->setCurrentIndex(int(DuplicateFinder::Kind::Tel));
        QCOMPARE(w.model()->rowCount(), 0);
    }

    void batchEditorRefusesReadOnlyUser()
    {
        // With L2 set, the editor opens on ids 1 and 2 but refuses every change: save is disabled,
        // cells are not editable, setData and save return false, and the row is untouched.
        DataModule::instance().setRights({{"L2", true}});
        TFBatchEdit w({1, 2});
        QCOMPARE(w.countLabel()->text(), QString("2"));
        QVERIFY(!w.saveButton()->isEnabled());
        const QModelIndex name = w.model()->index(0, w.model()->columnOf("CustomName"));
        QVERIFY(!(w.model()->flags(name) & Qt::ItemIsEditable));
        QVERIFY(!w.model()->setData(name, "改"));
        QVERIFY(!w.BB_saveClick());
        QCOMPARE(Sql::scalar("SELECT CustomName FROM S_CustomInfo WHERE CustomId = 1").toString(), QString("客户1"));
    }

    void registered()
    {
        // Registration puts each of these four names in WindowRegistry.
        registerSearchWindows();
        for (const char *n : {"TFSearchPerson", "TFViewRepeat", "TFRepeatList", "TFBatchEdit"})
            QVERIFY(WindowRegistry::has(n));
    }

private:
    // Rebuilt for each test in init.
    std::unique_ptr<TestHome> m_home;
    // Window names asked for through the opener, in order.
    QStringList m_opened;
};

QTEST_MAIN(tst_SearchWindows)
#include "tst_SearchWindows.moc"
