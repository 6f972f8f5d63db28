/*
 * Checks the customer editor's lower pages and linked features. These include follow-ups, special
 * reminders, memos, sales and same-company contacts, plus the photo, the default area fill, custom
 * field setup, the email label, chat and web links, and activity counts. init creates a category
 * and one saved customer, 张三 at 东方公司, that most tests open by id. Dialogs the editor opens are
 * driven by handing onDialog a body for that dialog type before the click. Hooks installed by a
 * test, the mail account check and the activity counters, are reset in cleanup before the TestHome
 * is dropped. Links are caught by UrlCatcher through QDesktopServices URL handlers.
 */
#include "OnDialog.h"
#include "customers/ui/TFEditHis.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFEditSNotice.h"
#include "customers/ui/TFEditSRemark.h"
#include "customers/ui/TFMyDefSetup.h"

#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/XmlSettings.h"
#include "customers/CustomerActivityCounts.h"
#include "customers/CustomerRepository.h"
#include "customers/MailAccountCheck.h"
#include "customers/MyFields.h"
#include "customers/RecipientStaging.h"
#include "data/Sql.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

// Takes the place of the desktop's URL opener and keeps every URL it is handed.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they were opened.
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// The customer editor's lower pages, photo, default area and field setup.
class tst_EditPersonPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // The category and customer created in init.
    qint64 m_node = 0;
    qint64 m_customer = 0;

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        Session::setUser(1, "管理员");
        WindowRegistry::clear();
        m_node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_node},
                     {"CustomName", "张三"},
                     {"CustomCompany", "东方公司"},
                     {"AlarmDate", QDate(2020, 1, 1)}};
        m_customer = CustomerRepository::save(r).customId;
    }
    void cleanup()
    {
        // Removing the mail account check and the activity counters keeps one test's hooks out of
        // the next.
        MailAccountCheck::install({});
        CustomerActivityCounts::clear();
        m_home.reset();
    }

    // A special reminder opens its customer on the special-reminder page, whichever page was used last.
    void opensAtTheAskedPage()
    {
        // The page argument selects lower page 1; without it, the editor opens on page 0.
        TFEditPerson w({{"customId", m_customer}, {"page", 1}});
        QCOMPARE(w.lowerPages()->currentIndex(), 1);
        TFEditPerson plain({{"customId", m_customer}});
        QCOMPARE(plain.lowerPages()->currentIndex(), 0);
    }

    void notePages_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("caption");
        // Each row gives the page index, the button name suffix, and the tab caption with its
        // count.
        QTest::newRow("follow-ups") << 0 << "His"
                                    << "客户跟踪(%1)";
        QTest::newRow("special reminders") << 1 << "Notice"
                                           << "特别提醒(%1)";
        QTest::newRow("memos") << 2 << "Remark"
                               << "备忘记事(%1)";
    }
    void notePages()
    {
        QFETCH(int, page);
        QFETCH(QString, prefix);
        QFETCH(QString, caption);
        TFEditPerson w({{"customId", m_customer}});
        QTableWidget *t = w.lowerTable(page);
        QVERIFY(w.lowerPages()->isEnabled());
        // Add: a bad date saves nothing and keeps the dialog; then a good one. Each page has its own editor.
        if (page == 0)
            onDialog<TFEditHis>([](TFEditHis &d) {
                // Month 13 and day 40 make the save return false and keep the dialog open.
                d.recTimeEdit()->setText("2024-13-40");
                QVERIFY(!d.BB_saveClick());
                d.recTimeEdit()->setText("2024-5-6");
                // The subject holds a quote, percent and underscore, which must be shown back
                // unchanged.
                d.subjectBox()->setCurrentText("第一条 '%_");
                d.contentEdit()->setPlainText("内容\n第二行");
                QVERIFY(d.BB_saveClick());
            });
        else if (page == 1)
            onDialog<TFEditSNotice>([](TFEditSNotice &d) {
                d.dateEdit()->setText("2024-13-40");
                QVERIFY(!d.BB_saveClick());
                d.dateEdit()->setText("2024-5-6");
                d.typeBox()->setCurrentText("只提醒一次");
                d.subjectEdit()->setText("第一条 '%_");
                d.contentEdit()->setPlainText("内容\n第二行");
                QVERIFY(d.BB_saveClick());
            });
        else
            onDialog<TFEditSRemark>([](TFEditSRemark &d) {
                d.dateEdit()->setText("2024-13-40");
                QVERIFY(!d.BB_saveClick());
                d.dateEdit()->setText("2024-5-6");
                d.subjectEdit()->setText("第一条 '%_");
                d.contentEdit()->setPlainText("内容\n第二行");
                QVERIFY(d.BB_saveClick());
            });
        // For example, BB_addHis on the follow-up page.
        w.button("BB_add" + prefix)->click();
        QVERIFY(m_home->prompt().shown("日期格式不正确。"));
        // One row, with the subject in column 1, and the tab caption counts 1.
        QCOMPARE(t->rowCount(), 1);
        QCOMPARE(t->item(0, 1)->text(), QString("第一条 '%_"));
        QCOMPARE(w.lowerPages()->tabText(page), caption.arg(1));
        // Edit the current row.
        t->setCurrentCell(0, 0);
        if (page == 0)
            onDialog<TFEditHis>([](TFEditHis &d) {
                QCOMPARE(d.subjectBox()->currentText(), QString("第一条 '%_"));
                d.subjectBox()->setCurrentText("改过");
                QVERIFY(d.BB_saveClick());
            });
        else if (page == 1)
            onDialog<TFEditSNotice>([](TFEditSNotice &d) {
                QCOMPARE(d.subjectEdit()->text(), QString("第一条 '%_"));
                d.subjectEdit()->setText("改过");
                QVERIFY(d.BB_saveClick());
            });
        else
            onDialog<TFEditSRemark>([](TFEditSRemark &d) {
                QCOMPARE(d.subjectEdit()->text(), QString("第一条 '%_"));
                d.subjectEdit()->setText("改过");
                QVERIFY(d.BB_saveClick());
            });
        w.button("BB_edit" + prefix)->click();
        QCOMPARE(t->item(0, 1)->text(), QString("改过"));
        // All three pages store in S_CustomHistory. A count of 1 after add and edit shows that the
        // edit updates the row rather than adding one.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory"), qint64(1));
        // Delete: No keeps it, Yes deletes it.
        t->selectRow(0);
        m_home->prompt().plan({Prompt::No});
        w.button("BB_del" + prefix)->click();
        QCOMPARE(t->rowCount(), 1);
        m_home->prompt().plan({Prompt::Yes});
        // No keeps the row, while Yes deletes it and resets the caption count to 0.
        w.button("BB_del" + prefix)->click();
        QVERIFY(m_home->prompt().shown("确定要删除所选记录吗？"));
        QCOMPARE(t->rowCount(), 0);
        QCOMPARE(w.lowerPages()->tabText(page), caption.arg(0));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory"), qint64(0));
    }

    void newFollowUpMovesShownContactDate()
    {
        TFEditPerson w({{"customId", m_customer}});
        onDialog<TFEditHis>([](TFEditHis &d) {
            // A follow-up dated two days ago, written in yyyy-M-d form without leading zeros.
            d.recTimeEdit()->setText(QDate::currentDate().addDays(-2).toString("yyyy-M-d"));
            QVERIFY(d.BB_saveClick());
        });
        w.addNote(0);
        // The shown contact date moves from 2020-1-1 to the follow-up's date.
        QCOMPARE(w.text("AlarmDate"), QDate::currentDate().addDays(-2).toString("yyyy-M-d"));
        QVERIFY(!w.isModified()); // taken from the database, not typed
    }

    void lowerPagesNeedSavedCustomer()
    {
        TFEditPerson w({{"nodeId", m_node}});
        // A customer in add mode has no id yet, so its lower pages are disabled and addNote adds
        // nothing.
        QVERIFY(!w.lowerPages()->isEnabled());
        w.addNote(0); // nothing to attach it to
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomHistory"), qint64(0));
    }

    void photo()
    {
        const QString file = m_home->file("face.png");
        // A 400 by 500 image must be scaled no wider than the photo label.
        QImage image(400, 500, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(file));
        TFEditPerson w({{"customId", m_customer}});
        QVERIFY(w.photo()->pixmap().isNull());
        w.setPhotoFile(file);
        QVERIFY(!w.photo()->pixmap().isNull());
        QVERIFY(w.photo()->pixmap().width() <= w.photo()->width());
        w.BB_saveClick();
        // Saving stores the file path in StrDef2.
        QCOMPARE(CustomerRepository::load(m_customer).value("StrDef2").toString(), file);
        {
            TFEditPerson again({{"customId", m_customer}});
            QVERIFY(!again.photo()->pixmap().isNull());
            again.clearPhoto();
            QVERIFY(again.photo()->pixmap().isNull());
            QVERIFY(again.isModified());
        }
        // A file that is gone or not an image shows no picture and no error box.
        Sql::run("UPDATE S_CustomInfo SET StrDef2 = ? WHERE CustomId = ?", {m_home->file("gone.jpg"), m_customer});
        // Counting boxes first makes the check ignore any boxes from earlier in the test.
        const auto boxes = m_home->prompt().boxes().size();
        TFEditPerson missing({{"customId", m_customer}});
        QVERIFY(missing.photo()->pixmap().isNull());
        QCOMPARE(m_home->prompt().boxes().size(), boxes);
    }

    void defaultArea()
    {
        TFEditPerson w({{"nodeId", m_node}});
        w.fillDefaultArea(); // no file: nothing happens
        QCOMPARE(w.text("CustomCity"), QString());
        // Writes DefaultArea.xml in this test's home with the root and the five tags the default
        // area window uses.
        QVERIFY(XmlSettings::write(
            m_home->file("DefaultArea.xml"), "默认地区设置",
            {{"城市", "苏州"}, {"省份", "江苏"}, {"区号", "0512"}, {"邮编", "215000"}, {"地址", "人民路1号"}}));
        w.show();
        QLabel *city = w.fieldLabel("CustomCity");
        // A double click on the city label fills all five boxes from the file.
        QTest::mouseDClick(city, Qt::LeftButton);
        QCOMPARE(w.text("CustomCity"), QString("苏州"));
        QCOMPARE(w.text("CustomProvince"), QString("江苏"));
        QCOMPARE(w.text("userDefField3"), QString("0512"));
        QCOMPARE(w.text("postCode"), QString("215000"));
        QCOMPARE(w.text("CompanyAddress"), QString("人民路1号"));
        QVERIFY(m_home->prompt().boxes().isEmpty()); // the city lookup did not run on it
    }

    void fieldSetup_data()
    {
        QTest::addColumn<QList<bool>>("shown");
        QTest::addColumn<bool>("saved");
        // Shown flags must run without gaps from the top. The first three, or none, are accepted;
        // rows 1 and 3 with 2 between them unchecked is refused.
        QTest::newRow("first three") << QList<bool>{true, true, true, false, false, false, false, false, false} << true;
        QTest::newRow("none") << QList<bool>(9, false) << true;
        QTest::newRow("gap") << QList<bool>{true, false, true, false, false, false, false, false, false} << false;
    }
    void fieldSetup()
    {
        QFETCH(QList<bool>, shown);
        QFETCH(bool, saved);
        TFEditPerson w({{"customId", m_customer}});
        onDialog<TFMyDefSetup>([&](TFMyDefSetup &d) {
            // Nine rows: column 1 holds the caption and column 2 the show check.
            QCOMPARE(d.table()->rowCount(), 9);
            d.table()->item(0, 1)->setText("会员等级");
            for (int r = 0; r < 9; ++r)
                d.table()->item(r, 2)->setCheckState(shown.at(r) ? Qt::Checked : Qt::Unchecked);
            QCOMPARE(d.BB_saveClick(), saved);
        });
        w.button("BB_fieldSetup")->click();
        // The error message appears only when the setup is refused.
        QCOMPARE(m_home->prompt().shown("请自上而下连续选择是否显示。\n\r\n\r保存出错。"), !saved);
        const QList<MyFields::Field> fields = MyFields::all();
        // A refused setup keeps the default caption and leaves every field shown.
        QCOMPARE(fields.first().caption, saved ? QString("会员等级") : QString("自定义字段1"));
        for (int r = 0; r < 9; ++r)
            QCOMPARE(fields.at(r).shown, saved ? shown.at(r) : true);
        // The editor relabels at once.
        QCOMPARE(w.fieldLabel("MyField1")->text(), fields.first().caption);
        // MyField2 is hidden only when the setup saved and its row was unchecked.
        QCOMPARE(w.fieldLabel("MyField2")->isHidden(), saved && !shown.at(1));
    }

    void emailLabelStagesCustomer()
    {
        {
            TFEditPerson unsaved({{"nodeId", m_node}});
            // A customer not yet saved cannot be staged.
            unsaved.labelClicked("ContactEmail");
            QVERIFY(m_home->prompt().shown("请先保存客户资料！"));
        }
        // The mail subsystem answers whether an account exists; here the test does.
        bool anyAccount = false;
        // The installed check reads anyAccount by reference, so changing the flag changes its
        // answer.
        MailAccountCheck::install([&] { return anyAccount; });
        TFEditPerson w({{"customId", m_customer}});
        w.labelClicked("ContactEmail");
        QVERIFY(m_home->prompt().shown("请先进行邮件设置！"));
        // Without a mail account, nothing is staged.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GroupEmailTemp"), qint64(0));
        anyAccount = true;
        w.labelClicked("ContactEmail");
        MailAccountCheck::install({});
        // Staged as this operator's recipient, so the composer of this operator lists it.
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_GroupEmailTemp WHERE customId = ? AND " +
                                RecipientStaging::ownerCondition(),
                            {m_customer, RecipientStaging::owner()}),
                 qint64(1));
        QCOMPARE(RecipientStaging::stagedMailCount(), 1);
    }

    void activityCountsFromTheirOwners()
    {
        CustomerRepository::SaveRequest r;
        r.customId = m_customer;
        r.changes = {{"mobileNo", "13900000001"}};
        CustomerRepository::save(r);
        QList<QPair<qint64, QString>> asked;
        // Each counter is registered for one kind and receives the customer id and mobile. Kinds
        // without a counter, such as received SMS, keep their plain caption.
        CustomerActivityCounts::add(CustomerActivityCounts::SmsSent, [&](qint64 id, const QString &mobile) {
            asked.append({id, mobile});
            return qint64(12);
        });
        CustomerActivityCounts::add(CustomerActivityCounts::Calls, [](qint64, const QString &) { return qint64(3); });
        // The two sales total 10.4 + 20.2 = 30.6, shown as 31元 with the count 2笔.
        Sql::run("INSERT INTO S_SaleMaster(SaleNo, SaleDate, SaleMoney, CustomID) VALUES('S1', '2024-05-06', 10.4, ?)",
                 {m_customer});
        Sql::run("INSERT INTO S_SaleMaster(SaleNo, SaleDate, SaleMoney, CustomID) VALUES('S2', '2024-06-01', 20.2, ?)",
                 {m_customer});
        TFEditPerson w({{"customId", m_customer}});
        QCOMPARE(w.button("BB_smsLog")->text(), QString("已发短信(12条)"));
        QCOMPARE(w.button("BB_calls")->text(), QString("来去电次数(3次)"));
        QCOMPARE(w.button("BB_smsIn")->text(), QString("已收短信")); // nobody counts it here
        QCOMPARE(w.button("BB_sales")->text(), QString("销售记录(2笔31元)"));
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.last(), (QPair<qint64, QString>(m_customer, "13900000001")));
        // The sales page lists the bills newest first.
        QCOMPARE(w.lowerPages()->tabText(3), QString("销售明细(2)"));
        QCOMPARE(w.lowerTable(3)->item(0, 0)->text(), QString("S2"));
        // The newest bill, S2 dated 2024-06-01, comes first and is shown as 2024-6-1.
        QCOMPARE(w.lowerTable(3)->item(0, 1)->text(), QString("2024-6-1"));
    }

    void chatLabels_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("url");
        // A QQ value is trimmed and must be all digits, and an MSN value must be an address with @
        // encoded as %40. The shop chat name is percent-encoded, & and = included, so they stay
        // part of the name. Any refused or empty value gives an empty URL.
        QTest::newRow("qq") << "userDefField1"
                            << " 12345678 "
                            << "tencent://message/?uin=12345678";
        QTest::newRow("qq not a number") << "userDefField1"
                                         << "123 && rm"
                                         << "";
        QTest::newRow("msn") << "userDefField2"
                             << "li@x.cn"
                             << "msnim:chat?contact=li%40x.cn";
        QTest::newRow("msn not an address") << "userDefField2"
                                            << "li"
                                            << "";
        QTest::newRow("shop chat") << "StrDef3"
                                   << "小店&a=b"
                                   << "aliim:sendmsg?touid=%E5%B0%8F%E5%BA%97%26a%3Db";
        QTest::newRow("empty") << "StrDef3"
                               << ""
                               << "";
    }
    void chatLabels()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, url);
        // The fully encoded string is compared, and an empty URL gives an empty string.
        QCOMPARE(TFEditPerson::chatAddress(column, value).toString(QUrl::FullyEncoded), url);
    }

    void webLinksOpenOnlyWebAddresses_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("opened");
        QTest::newRow("home page without scheme") << "customweb"
                                                  << "www.example.cn"
                                                  << "http://www.example.cn";
        QTest::newRow("home page https") << "customweb"
                                         << "https://example.cn/a?b=1"
                                         << "https://example.cn/a?b=1";
        QTest::newRow("local file refused") << "customweb"
                                            << "file:///etc/passwd"
                                            << "";
        QTest::newRow("other scheme refused") << "customweb"
                                              << "javascript:alert(1)"
                                              << "";
        QTest::newRow("user field with address") << "MyField1"
                                                 << "http://shop.example.cn"
                                                 << "http://shop.example.cn";
        QTest::newRow("user field plain text") << "MyField1"
                                               << "会员"
                                               << "";
    }
    void webLinksOpenOnlyWebAddresses()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, opened);
        UrlCatcher catcher;
        // Handlers for all four schemes mean any URL the editor opened would be caught, refused
        // schemes included.
        QDesktopServices::setUrlHandler("http", &catcher, "open");
        QDesktopServices::setUrlHandler("https", &catcher, "open");
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        QDesktopServices::setUrlHandler("javascript", &catcher, "open");
        TFEditPerson w({{"customId", m_customer}});
        w.setText(column, value);
        // The home page opens by a label click, and MyField1 by a double click on its box on upper
        // page 3, which must be shown first.
        if (column == "customweb") {
            w.labelClicked(column);
        } else {
            w.show();
            w.upperPages()->setCurrentIndex(3);
            QTest::mouseDClick(w.box(column), Qt::LeftButton);
        }
        // Handlers are removed before the checks, so a failing check cannot leave a handler
        // pointing at this local catcher.
        for (const char *scheme : {"http", "https", "file", "javascript"})
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(catcher.urls.isEmpty() ? QString() : catcher.urls.first().toString(), opened);
        // At most one URL is opened.
        QVERIFY(catcher.urls.size() <= 1);
    }

    void sameCompanyContactOpensEditor()
    {
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_node}, {"CustomName", "李四"}, {"CustomCompany", "东方公司"}};
        const qint64 other = CustomerRepository::save(r).customId;
        TFEditPerson w({{"customId", m_customer}});
        // Lower page 4 lists the other contact at the same company, not the customer itself.
        QCOMPARE(w.lowerTable(4)->rowCount(), 1);
        w.lowerTable(4)->setCurrentCell(0, 0);
        qint64 opened = 0;
        // The editor opened for the selected contact reports that contact's id.
        onDialog<TFEditPerson>([&](TFEditPerson &d) { opened = d.customId(); });
        w.button("BB_editContact")->click();
        QCOMPARE(opened, other);
    }
};

// QTEST_MAIN creates the QApplication that the editor widgets need.
QTEST_MAIN(tst_EditPersonPages)
#include "tst_EditPersonPages.moc"
