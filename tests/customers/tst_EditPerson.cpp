/*
 * Checks the customer editor TFEditPerson by typing into boxes chosen by column name and checking
 * what the prompt recorder saw. Planned answers are given to the recorder in advance. The cases
 * cover mobile carrier detection and the length question, the duplicate check through
 * WindowRegistry's opener, birthdays taken from identity numbers, a solar birthday reminder on 29
 * February, and save validation that must store nothing. They also cover stored text conventions,
 * balance logging, the close question, buttons that depend on registered windows, and cancelling a
 * bound card. init creates a category whose id opens new customers in add mode.
 */
#include "customers/ui/TFEditPerson.h"

#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/Dates.h"
#include "customers/CustomerRepository.h"
#include "data/Sql.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

class tst_EditPerson : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;
    // The category created in init; passing it as nodeId opens an empty editor under it.
    qint64 m_node = 0;

    // Acts like a user: setText alone does not emit editingFinished, so it is emitted here to
    // start the editor's checks on leaving the box.
    static void type(TFEditPerson &w, const QString &column, const QString &text)
    {
        // box returns a widget that may not be a line edit. QVERIFY returns from this helper early
        // if the cast fails.
        auto *e = qobject_cast<QLineEdit *>(w.box(column));
        QVERIFY(e);
        e->setFocus();
        e->setText(text);
        emit e->editingFinished();
    }

    // Answering No keeps the window on the saved record, so customId() returns the new id.
    qint64 savedId(TFEditPerson &w)
    {
        m_home->prompt().plan({Prompt::No}); // "继续录入新记录吗？"
        w.BB_saveClick();
        return w.customId();
    }

private slots:
    void init()
    {
        m_home.reset(new TestHome);
        Session::setUser(1, "管理员");
        // The new category's id comes from the insert query.
        m_node = Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES('客户')"));
        WindowRegistry::clear();
    }
    void cleanup() { m_home.reset(); }

    void carrier_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<bool>("asks");
        // An 11-digit 139 number maps to 移动 with no question. The +86 and 86 forms still map to a
        // carrier but are not 11 digits, so a question follows. Seven digits starting 130 map to
        // 联通 and also ask.
        QTest::newRow("139") << "13912345678"
                             << "移动" << false;
        QTest::newRow("+86 139") << "+8613912345678"
                                 << "移动" << true;
        QTest::newRow("86 139") << "8613912345678"
                                << "移动" << true;
        QTest::newRow("133") << "13312345678"
                             << "电信" << false;
        QTest::newRow("+86 133") << "+8613312345678"
                                 << "电信" << true;
        QTest::newRow("seven digits 130") << "1301234"
                                          << "联通" << true;
    }
    void carrier()
    {
        QFETCH(QString, mobile);
        QFETCH(QString, carrier);
        QFETCH(bool, asks);
        TFEditPerson w({{"nodeId", m_node}});
        w.show();
        // No answers the length question without going back. Rows that never ask leave this plan
        // unused.
        m_home->prompt().plan({Prompt::No});
        type(w, "mobileNo", mobile);
        QCOMPARE(w.text("MobileType"), carrier);
        QCOMPARE(m_home->prompt().shown("手机号码通常为11位数字，是否需要再检查一下？"), asks);
        // Leaving the box again with the same number asks nothing more.
        m_home->prompt().clear();
        type(w, "mobileNo", mobile);
        QVERIFY(m_home->prompt().boxes().isEmpty());
    }

    void changedNumberWithSameCarrierStillChecksDuplicates()
    {
        CustomerRepository::SaveRequest r;
        // This stored customer owns the number that is typed second.
        r.changes = {{"nodeId", m_node}, {"CustomName", "老客户"}, {"mobileNo", "13900000002"}};
        CustomerRepository::save(r);
        QList<QVariantMap> opened;
        // The opener records the window name and arguments and returns 0 instead of showing
        // anything.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            opened << QVariantMap{{"name", name}, {"args", args}};
            return 0;
        });
        // TFRepeatList is registered so the editor has a duplicates window to open; the recording
        // opener above receives the open.
        WindowRegistry::add("TFRepeatList", [](QWidget *, const QVariantMap &) { return nullptr; });
        TFEditPerson w({{"nodeId", m_node}});
        w.show();
        type(w, "mobileNo", "13900000001");
        // The first number belongs to nobody, so nothing opens.
        QCOMPARE(opened.size(), 0);
        type(w, "mobileNo", "13900000002"); // same carrier, other number
        // Both numbers start with 139 and map to the same carrier, yet the duplicate check still
        // runs for the new number.
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().value("name").toString(), QString("TFRepeatList"));
        // Resetting the opener stops it from reaching later tests.
        WindowRegistry::setOpener({});
    }

    void identityNumberBirthday_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("typedBirthday");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("message");
        // In the 18-digit form, digits 7 to 14 are 19800101, which gives 1980-1-1 without leading
        // zeros.
        QTest::newRow("18") << "11010119800101001X"
                            << ""
                            << "1980-1-1"
                            << "";
        // In the 15-digit form, digits 7 to 12 are 800101, which also gives 1980-1-1.
        QTest::newRow("15") << "110101800101001"
                            << ""
                            << "1980-1-1"
                            << "";
        // A differing typed birthday is replaced, and a message shows both dates.
        QTest::newRow("replaces typed")
            << "110101800101001"
            << "1981-5-5"
            << "1980-1-1"
            << "根据身份证号码自动计算的生日是：1980-1-1\n\r您已经录入的生日是：1981-5-5\n\r系统将以身份证生日为准。";
        // Ten digits is neither 15 nor 18, so only the length question appears.
        QTest::newRow("wrong length") << "1101011980"
                                      << ""
                                      << ""
                                      << "身份证号码必须是15位或者18位数字，是否需要再检查一下？";
        // The date part 19801345 has month 13 and day 45, which is not a date.
        QTest::newRow("no date") << "110101198013450011"
                                 << ""
                                 << ""
                                 << "身份证号码输入有误！";
    }
    void identityNumberBirthday()
    {
        QFETCH(QString, number);
        QFETCH(QString, typedBirthday);
        QFETCH(QString, birthday);
        QFETCH(QString, message);
        TFEditPerson w({{"nodeId", m_node}});
        w.show();
        w.setText("CustomBirth", typedBirthday);
        type(w, "PersonId", number);
        // When no birthday is expected, the typed value, empty in those rows, stays.
        QCOMPARE(w.text("CustomBirth"), birthday.isEmpty() ? typedBirthday : birthday);
        if (message.isEmpty())
            QVERIFY(m_home->prompt().boxes().isEmpty());
        else
            QCOMPARE(m_home->prompt().lastText(), message);
    }

    void solarBirthdayOn29February()
    {
        TFEditPerson w({{"nodeId", m_node}});
        w.show();
        w.setText("CustomName", "闰日");
        w.setText("CustomBirth", "1980-2-29");
        w.setText("userDefField5", "公历提醒");
        // 公历提醒 in userDefField5 makes the save add a reminder to Events. That row has UserField0
        // '2' and UserField1 set to the customer id.
        const qint64 id = savedId(w);
        QVERIFY(id > 0);
        const QDate start = Dates::parseDate(
            Sql::scalar("SELECT StartTime FROM Events WHERE UserField0 = '2' AND UserField1 = ?", {QString::number(id)})
                .toString());
        QVERIFY(start.isValid());
        QCOMPARE(start.month(), 2);
        // A 29 February birthday falls on the 29th in leap years and on the 28th otherwise.
        QCOMPARE(start.day(), QDate::isLeapYear(start.year()) ? 29 : 28);
    }

    void saveWithoutCategoryWritesNothing()
    {
        // nodeId 0 means no category, so the combo shows its placeholder.
        TFEditPerson w({{"nodeId", 0}});
        w.show();
        QCOMPARE(w.categoryBox()->currentText(), QString("请选择目录"));
        w.setText("CustomName", "无目录");
        w.BB_saveClick();
        QCOMPARE(m_home->prompt().lastText(), QString("请选择目录！"));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo"), 0);
        // The refused save leaves the window in add mode.
        QVERIFY(w.isAddMode());
    }

    void badInputSavesNothing_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        // The rows cover an impossible date, money with a unit, a doubled @, 101 characters
        // against a 100 limit, and 256 against 255 in a field on another page.
        QTest::newRow("date") << "CustomBirth"
                              << "1980-2-30"
                              << "公历生日：日期格式不正确。";
        QTest::newRow("money") << "fee"
                               << "12元"
                               << "服务费：请填写数值。";
        QTest::newRow("email") << "ContactEmail"
                               << "li@@x"
                               << "您输入的Email地址可能有误，现在核对吗？";
        QTest::newRow("over-long company")
            << "CustomCompany" << QString(101, QChar(0x5BA2)) << "“单位名称”太长：最多100个字，现在有101个字。";
        QTest::newRow("over-long field on another page")
            << "MyField3" << QString(256, 'x') << "“自定义字段3”太长：最多255个字，现在有256个字。";
    }
    void badInputSavesNothing()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        TFEditPerson w({{"nodeId", m_node}});
        w.show();
        w.setText("CustomName", "甲");
        w.setText(column, value);
        // Yes answers the email question by going back to check, so that row saves nothing either.
        m_home->prompt().plan({Prompt::Yes});
        w.BB_saveClick();
        // The first recorded text is the validation message, whatever follows it.
        QCOMPARE(m_home->prompt().texts().first(), message);
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo"), 0);
    }

    void anyTextAndStoredConventions()
    {
        TFEditPerson w({{"nodeId", m_node}});
        w.show();
        // The memo is 10000 characters plus a newline, quote, percent, underscore and double
        // quote, and it must be stored unchanged.
        const QString memo = QString(10000, QChar(0x5BA2)) + "\n'%_\"";
        w.setText("CustomName", "O'Neil 100%_");
        w.setText("customMemo", memo);
        const qint64 id = savedId(w);
        QVERIFY(id > 0);
        QVERIFY(m_home->prompt().shown("保存完成！"));
        const QVariantMap row = CustomerRepository::load(id);
        QCOMPARE(row.value("CustomName").toString(), QString("O'Neil 100%_"));
        QCOMPARE(row.value("customMemo").toString(), memo);
        // An empty userDefField3 is stored as a single space, and CustomWork takes the session
        // user's name.
        QCOMPARE(row.value("userDefField3").toString(), QString(" "));
        QCOMPARE(row.value("CustomWork").toString(), QString("管理员"));
        QVERIFY(!w.isAddMode());
    }

    void cardBalanceEditLogsOnce()
    {
        CustomerRepository::SaveRequest r;
        // Saved with this AlarmContent, the customer's balance box is then enabled in the editor.
        r.changes = {{"nodeId", m_node},
                     {"CustomName", "卡"},
                     {"RemainMoney", 20.0},
                     {"AlarmContent", "销售时手动扣金额和次数(无卡)"}};
        const qint64 id = CustomerRepository::save(r).customId;
        // Clearing the log means only rows written by the editor's save are counted.
        Sql::run("DELETE FROM S_MoneyLog");
        TFEditPerson w({{"customId", id}});
        w.show();
        QVERIFY(w.box("RemainMoney")->isEnabled());
        w.setText("RemainMoney", "35.5");
        w.BB_saveClick();
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog"), 1);
        QSqlQuery q = Sql::exec("SELECT OldMoney, NewMoney, CustomID FROM S_MoneyLog");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 20.0);
        // One row records the old balance 20.0, the new balance 35.5, and the customer.
        QCOMPARE(q.value(1).toDouble(), 35.5);
        QCOMPARE(q.value(2).toLongLong(), id);
        // Saving again without a change writes no further row.
        w.setText("CustomAge", "30");
        // Only the age changed, so the balance log gets no new row.
        w.BB_saveClick();
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_MoneyLog"), 1);
    }

    void closeQuestion()
    {
        TFEditPerson w({{"nodeId", m_node}});
        w.show();
        w.setText("CustomName", "未保存");
        // Cancel on the save question keeps the window open.
        m_home->prompt().plan({Prompt::Cancel});
        w.close();
        QVERIFY(w.isVisible());
        QCOMPARE(m_home->prompt().lastText(), QString("客户资料已经被修改，是否保存？"));
        m_home->prompt().plan({Prompt::No});
        w.close();
        QVERIFY(!w.isVisible());
        // No closes the window without saving, and the dialog ends Rejected.
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_CustomInfo"), 0);
    }

    void linkButtonsFollowTheRegistry()
    {
        WindowRegistry::add("TFSendOneSms", [](QWidget *, const QVariantMap &) { return nullptr; });
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_node}, {"CustomName", "甲"}};
        TFEditPerson w({{"customId", CustomerRepository::save(r).customId}});
        // SMS is enabled because TFSendOneSms is registered, and dial is disabled because nothing
        // is registered for it.
        QVERIFY(w.button("BB_sms")->isEnabled());
        QVERIFY(!w.button("BB_dial")->isEnabled());
        QVERIFY(!w.button("BB_cancelCard")->isEnabled()); // no card bound
    }

    void cancelCardNeedsABoundCardAndReloads()
    {
        WindowRegistry::add("TFSaveMoney", [](QWidget *, const QVariantMap &) { return nullptr; });
        CustomerRepository::SaveRequest r;
        r.changes = {{"nodeId", m_node}, {"CustomName", "乙"}};
        const qint64 id = CustomerRepository::save(r).customId;
        // Binds a card number in MyField12 with a 12.5 balance.
        Sql::run("UPDATE S_CustomInfo SET MyField12 = '1A2B3C4D', RemainMoney = 12.5 WHERE CustomId = ?", {id});
        QVariantMap opened;
        // The card window empties the card and the record, and closes with OK.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            opened = args;
            opened.insert("window", name);
            Sql::run("UPDATE S_CustomInfo SET MyField12 = '', RemainMoney = 0 WHERE CustomId = ?", {id});
            return int(QDialog::Accepted);
        });
        TFEditPerson w({{"customId", id}});
        QVERIFY(w.button("BB_cancelCard")->isEnabled());
        auto *cardNumber = w.findChild<QLineEdit *>("cardNumber");
        // The card number box shows MyField12 and cannot be edited.
        QVERIFY(cardNumber && cardNumber->isReadOnly());
        QCOMPARE(cardNumber->text(), QString("1A2B3C4D"));
        m_home->prompt().plan({Prompt::No});
        w.button("BB_cancelCard")->click();
        // No on the confirmation opens nothing.
        QVERIFY(opened.isEmpty());
        m_home->prompt().plan({Prompt::Yes});
        w.button("BB_cancelCard")->click();
        QCOMPARE(m_home->prompt().lastText(), QString("确定要注销该客户的会员卡吗？"));
        QCOMPARE(opened.value("window").toString(), QString("TFSaveMoney"));
        QVERIFY(opened.value("cancelCard").toBool());
        // The card window receives cancelCard set to true and the customer id.
        QCOMPARE(opened.value("customId").toLongLong(), id);
        // The record shows the card window's result, so a later save cannot put the old balance back.
        QCOMPARE(w.text("RemainMoney"), QString("0.00"));
        QCOMPARE(cardNumber->text(), QString());
        QVERIFY(!w.button("BB_cancelCard")->isEnabled());
        // Resetting the opener stops it from reaching later tests.
        WindowRegistry::setOpener({});
    }
};

// QTEST_MAIN creates the QApplication that the editor widgets need.
QTEST_MAIN(tst_EditPerson)
#include "tst_EditPerson.moc"
