/*
 * Tests the group-send window offscreen against the test home's database. Each test starts from
 * emptied queue, staging, log and customer tables and a new category node, adds customers under
 * that node, and drives the window through its named child widgets and buttons. Recipients move
 * from the customer grid into a staging list kept per owner. BB_ok starts a worker that copies
 * staged rows into the SMS queue and emits queuingFinished with the number queued; its second
 * argument is true after a cancel. Questions are answered from the prompt's plan, or No by
 * default, and one test then runs the sender against a simulated phone.
 */
#include "ScaledClock.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "customers/RecipientStaging.h"
#include "customers/ui/CategoryTreeWidget.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "telephony/DeviceHub.h"
#include "telephony/SmsQueue.h"
#include "telephony/TSMSTrd.h"
#include "telephony/ui/TFGroupSend.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

// The group-send window offscreen: picking recipients, the checks before queuing, and messages that reach a
// simulated phone each with its own salutation.
class tst_TFGroupSend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensFromTheRegistry();
    void salutedMessagesReachThePhone();
    void movingRecipientsBothWays();
    void checksBeforeQueuing_data();
    void checksBeforeQueuing();
    void closingEmptiesOnlyThisOperatorsList();
    void cancelQueuesNothing();
    void fromSearchStartsWithTheStagedRows();

private:
    qint64 addCustomer(const QString &name, const QString &mobile, const QString &sex);
    // The child is dereferenced without a check, so a misspelled label name crashes the test
    // instead of failing a comparison.
    static QString text(TFGroupSend &w, const char *label)
    {
        return w.findChild<QLabel *>(QLatin1String(label))->text();
    }
    static QPushButton *button(TFGroupSend &w, const char *name)
    {
        return w.findChild<QPushButton *>(QLatin1String(name));
    }
    // Queues through BB_ok and waits for the worker; returns how many rows it queued (-1: it never ended).
    static int queueAndWait(TFGroupSend &w);

    // Created once in initTestCase and deleted in cleanupTestCase, so every test shares the same
    // database and prompt.
    TestHome *m_home = nullptr;
    // Handed to the device hub only while salutedMessagesReachThePhone drives the phone, and taken
    // back with setClock(nullptr) afterwards.
    ScaledClock m_deviceClock{0.02};
    // Made new in each init(); addCustomer files every customer under it, so selecting it in the
    // tree lists only the customers of the running test.
    qint64 m_node = 0;
};

void tst_TFGroupSend::initTestCase()
{
    m_home = new TestHome;
    // Puts TFGroupSend into the window registry, which opensFromTheRegistry relies on.
    registerTelephonyWindows();
}

void tst_TFGroupSend::cleanupTestCase()
{
    DeviceHub::shutdown();
    WindowRegistry::clear();
    // std::exchange leaves the member null, so no pointer to the deleted home remains.
    delete std::exchange(m_home, nullptr);
}

void tst_TFGroupSend::init()
{
    // Customers are deleted as well, so counts such as 记录数：3 see only the rows the test adds. The
    // log is emptied because recent log rows hide customers from the left grid (see
    // movingRecipientsBothWays).
    for (const char *table : {"Ready_sms", "Temp_Ready_sms", "S_SmsLog", "S_CustomInfo"})
        Sql::run(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    // A session user is set before any window is built; cleanup() clears it after each test.
    Session::setUser(1, QStringLiteral("甲"));
    CategoryTree tree;
    m_node = tree.addSibling(0);
    // Naming the node with its own id keeps the names distinct from one test to the next.
    tree.rename(m_node, QStringLiteral("会员%1").arg(m_node));
    m_home->prompt().clear();
    // Any question a test does not plan is answered No; tests that need Yes plan it explicitly.
    m_home->prompt().setDefaultAnswer(Prompt::No);
}

void tst_TFGroupSend::cleanup()
{
    Session::clear();
}

qint64 tst_TFGroupSend::addCustomer(const QString &name, const QString &mobile, const QString &sex)
{
    CustomerRepository::SaveRequest r;
    r.changes = {{QStringLiteral("nodeId"), m_node},
                 {QStringLiteral("CustomName"), name},
                 {QStringLiteral("mobileNo"), mobile},
                 {QStringLiteral("MobileType"), QStringLiteral("移动")},
                 {QStringLiteral("CustomSex"), sex}};
    r.mobileChanged = true;
    // Returns the saved customer's id, which the staging tests pass to stageSms and addSms.
    return CustomerRepository::save(r).customId;
}

int tst_TFGroupSend::queueAndWait(TFGroupSend &w)
{
    // The spy exists before the click, so an emission from a worker that ends at once is still
    // recorded.
    QSignalSpy finished(&w, &TFGroupSend::queuingFinished);
    QTest::mouseClick(button(w, "BB_ok"), Qt::LeftButton);
    // When a check refuses before a worker starts, queuing() is already false right after the
    // click, and 0 is returned without waiting.
    if (!w.queuing())
        return 0;
    if (!finished.wait(60000))
        return -1;
    // The first argument of the first emission is the number of rows the worker queued.
    return finished.first().at(0).toInt();
}

void tst_TFGroupSend::opensFromTheRegistry()
{
    QVERIFY(WindowRegistry::has(QStringLiteral("TFGroupSend")));
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TFGroupSend")));
    QVERIFY(qobject_cast<TFGroupSend *>(w.get()));
    QCOMPARE(w->windowTitle(), QStringLiteral("群发短信"));
    auto *head = w->findChild<QComboBox *>(QStringLiteral("cxCB_head"));
    // Twelve salutation types are offered, and the window opens on 无称呼, the one with no
    // salutation.
    QCOMPARE(head->count(), 12);
    QCOMPARE(head->currentText(), QStringLiteral("无称呼"));
    QVERIFY(w->findChild<QSpinBox *>(QStringLiteral("SE_Hour")));
    // The library button waits for the library window.
    QCOMPARE(button(*static_cast<TFGroupSend *>(w.get()), "BB_smsLib")->isEnabled(),
             WindowRegistry::has(QStringLiteral("TFManSmsLib")));
}

void tst_TFGroupSend::salutedMessagesReachThePhone()
{
    addCustomer(QStringLiteral("张伟"), QStringLiteral("13800000001"), QStringLiteral("男"));
    addCustomer(QStringLiteral("李娜"), QStringLiteral("13800000002"), QStringLiteral("女"));
    addCustomer(QStringLiteral("王芳"), QStringLiteral("13800000003"), QString());

    TFGroupSend w;
    w.show();
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：0"));
    // Selecting the node loads its three customers into the left grid; before that it is empty.
    w.tree()->select(m_node);
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：3"));
    QTest::mouseClick(button(w, "BB_addAll"), Qt::LeftButton);
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：0"));
    QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：3"));

    w.findChild<QComboBox *>(QStringLiteral("cxCB_head"))->setCurrentIndex(5); // 姓+小姐或先生
    auto *edit = w.findChild<QPlainTextEdit *>(QStringLiteral("M_sms"));
    edit->setPlainText(QStringLiteral("您好，本周会员日"));
    QTextCursor at = edit->textCursor();
    at.movePosition(QTextCursor::Start);
    edit->setTextCursor(at);
    // The cursor was moved to the start, so the placeholder ?%? lands in front of the greeting.
    w.insertSalutation();
    QCOMPARE(edit->toPlainText(), QStringLiteral("?%?您好，本周会员日"));
    // The length counts the placeholder as typed: 3 characters of ?%? plus 8 of the greeting gives
    // 11 of 70.
    QCOMPARE(text(w, "L_len"), QStringLiteral("(中文：11/70)"));

    m_home->prompt().plan({Prompt::No}); // "继续添加吗？" no: the window closes
    QCOMPARE(queueAndWait(w), 3);
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("短信添加到待发送列表完成，共3条记录。\r\n\r\n继续添加吗？"));
    QTRY_VERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(SmsQueue::count(), 3);
    // Queuing empties this operator's staging list.
    QCOMPARE(RecipientStaging::stagedSmsCount(RecipientStaging::owner()), 0);

    // The sender takes them to the phone.
    SimSmsPhone phone;
    QVERIFY(phone.isValid());
    DeviceHub &hub = DeviceHub::instance();
    hub.setClock(&m_deviceClock);
    // The service centre number and the UCS-2 flag go into the hub's state before the line opens,
    // so the sender finds them when it starts.
    hub.updateState([](CommState &s) {
        s.smsCenter = QStringLiteral("8613800731500");
        s.ucs2Charset = true;
    });
    QString why;
    // On failure openLine writes its reason into why, which QVERIFY2 prints.
    QVERIFY2(hub.openLine(DeviceHub::Line::Phone, phone.devicePath(), 9600, &why), qPrintable(why));
    {
        // The sender lives in its own scope, so it is destroyed before the line is closed.
        TSMSTrd sender(hub, SmsSender::Settings{});
        sender.start();
        QTRY_COMPARE_WITH_TIMEOUT(phone.sent().size(), 3, 60000);
        // The phone answers on this thread, so the run is waited for without blocking it.
        QTRY_VERIFY_WITH_TIMEOUT(sender.isFinished(), 60000);
        QCOMPARE(sender.result(), SmsSender::End::Done);
    }
    hub.closeLine(DeviceHub::Line::Phone);
    hub.setClock(nullptr);
    QStringList got;
    for (const SimSmsPhone::Sent &s : phone.sent())
        got << s.number + QLatin1Char(' ') + s.text;
    // The order in which the phone received the messages is not checked, so the collected lines
    // are sorted.
    got.sort();
    // Worked through type 5: 张伟 (男) becomes 张先生, 李娜 (女) becomes 李小姐, and 王芳 with no sex gets only
    // the surname 王.
    QCOMPARE(got, (QStringList{"13800000001 张先生您好，本周会员日", "13800000002 李小姐您好，本周会员日",
                               "13800000003 王您好，本周会员日"}));
}

void tst_TFGroupSend::movingRecipientsBothWays()
{
    addCustomer(QStringLiteral("一"), QStringLiteral("13800000001"), QString());
    addCustomer(QStringLiteral("二"), QStringLiteral("13800000002"), QString());
    addCustomer(QStringLiteral("三"), QStringLiteral("13800000003"), QString());
    // A message to 三 went out an hour ago.
    Sql::run(QStringLiteral("INSERT INTO S_SmsLog(isOk, MobileNo, SmsInfo, CurTime) VALUES('是', '13800000003', "
                            "'x', ?)"),
             {QDateTime::currentDateTime().addSecs(-3600).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
    TFGroupSend w;
    w.show();
    QTest::mouseClick(button(w, "BB_allCustomer"), Qt::LeftButton);
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：2"));
    w.findChild<QSpinBox *>(QStringLiteral("SE_Hour"))->setValue(0);
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：3"));

    auto *left = w.findChild<QTableView *>(QStringLiteral("DBG_customer"));
    // Row 1 is 二, as the check on the staged model below confirms.
    left->selectRow(1);
    QTest::mouseClick(button(w, "BB_add"), Qt::LeftButton);
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：2"));
    QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：1"));
    QCOMPARE(w.staged()->value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("二"));

    // The grids' own commands do the same as the buttons.
    QStringList leftCommands, rightCommands;
    for (QAction *a : left->actions())
        leftCommands << a->text();
    auto *right = w.findChild<QTableView *>(QStringLiteral("DBG_ready"));
    for (QAction *a : right->actions())
        rightCommands << a->text();
    QCOMPARE(leftCommands, (QStringList{"移到待发列表", "全部移到待发列表"}));
    QCOMPARE(rightCommands, (QStringList{"移除", "全部移除"}));
    // The second command moves the two rows still on the left, giving 1 + 2 = 3 staged.
    left->actions().at(1)->trigger();
    QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：3"));
    right->selectRow(0);
    // Removing one staged row returns it to the left grid: 2 staged, 1 on the left.
    QTest::mouseClick(button(w, "BB_del"), Qt::LeftButton);
    QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：2"));
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：1"));
    // Removing all returns the remaining two, so all three customers are on the left again.
    right->actions().at(1)->trigger();
    QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：0"));
    QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：3"));
}

void tst_TFGroupSend::checksBeforeQueuing_data()
{
    QTest::addColumn<bool>("withRecipients");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QList<int>>("answers"); // Prompt::Answer for the questions, in order
    QTest::addColumn<QString>("box");        // the first box shown
    QTest::addColumn<int>("queued");
    // Only the questions get answers; a left-over answer would go to the next row.
    const QList<int> none, no{Prompt::No};
    QTest::newRow("nobody") << false << 0 << QStringLiteral("您好") << none
                            << QStringLiteral("不能发送消息。\n\r\n\r必须选择客户。") << 0;
    QTest::newRow("no text") << true << 0 << QString() << none
                             << QStringLiteral("不能发送消息。\n\r\n\r必须填写短信内容。") << 0;
    QTest::newRow("type without placeholder") << true << 1 << QStringLiteral("您好") << none
                                              << QStringLiteral("您选择了称呼，但短信正文没有字符串?%?，请核对！") << 0;
    QTest::newRow("placeholder without type")
        << true << 0 << QStringLiteral("?%?您好") << none
        << QStringLiteral("您没有选择称呼类型，但短信正文包含有字符串?%?，请核对！") << 0;
    QTest::newRow("no salutation, back to edit")
        << true << 0 << QStringLiteral("您好") << QList<int>{Prompt::Yes}
        << QStringLiteral("您没有使用称呼。插入称呼，短信效果将更好。\r\n返回修改短信内容吗？") << 0;
    // The first No declines going back to edit, the second answers 继续添加吗.
    QTest::newRow("no salutation, go on")
        << true << 0 << QStringLiteral("您好") << QList<int>{Prompt::No, Prompt::No}
        << QStringLiteral("您没有使用称呼。插入称呼，短信效果将更好。\r\n返回修改短信内容吗？") << 2;
    // 3 placeholder characters plus 70 gives 73, over the 70 limit, so the split warning comes
    // first and No stops the queuing.
    QTest::newRow("long text refused") << true << 1 << QStringLiteral("?%?") + QStringLiteral("长").repeated(70) << no
                                       << QStringLiteral("中文短信内容超过70字将分批发送，继续吗？") << 0;
    // Yes accepts the split, then No answers 继续添加吗 after both rows are queued.
    QTest::newRow("long text accepted") << true << 1 << QStringLiteral("?%?") + QStringLiteral("长").repeated(70)
                                        << QList<int>{Prompt::Yes, Prompt::No}
                                        << QStringLiteral("中文短信内容超过70字将分批发送，继续吗？") << 2;
    // The full-width ？％？ counts as the placeholder for type 1, so no check objects and the first
    // box is the completion message.
    QTest::newRow("full-width placeholder")
        << true << 1 << QStringLiteral("？％？您好") << no
        << QStringLiteral("短信添加到待发送列表完成，共2条记录。\r\n\r\n继续添加吗？") << 2;
}

void tst_TFGroupSend::checksBeforeQueuing()
{
    QFETCH(bool, withRecipients);
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QList<int>, answers);
    QFETCH(QString, box);
    QFETCH(int, queued);
    addCustomer(QStringLiteral("一"), QStringLiteral("13800000001"), QStringLiteral("男"));
    addCustomer(QStringLiteral("二"), QStringLiteral("13800000002"), QStringLiteral("女"));
    TFGroupSend w;
    w.show();
    if (withRecipients) {
        w.tree()->select(m_node);
        QTest::mouseClick(button(w, "BB_addAll"), Qt::LeftButton);
    }
    w.findChild<QComboBox *>(QStringLiteral("cxCB_head"))->setCurrentIndex(type);
    w.findChild<QPlainTextEdit *>(QStringLiteral("M_sms"))->setPlainText(message);
    // Each answer is planned separately, in the order the questions come.
    for (int a : answers)
        m_home->prompt().plan({Prompt::Answer(a)});
    QCOMPARE(queueAndWait(w), queued);
    QVERIFY(!m_home->prompt().texts().isEmpty());
    QCOMPARE(m_home->prompt().texts().first(), box);
    QCOMPARE(SmsQueue::count(), qint64(queued));
    if (queued == 0) {
        // Nothing went: the window stays with its recipients and text for the user to correct.
        QVERIFY(w.isVisible());
        // w.owner() is the window's own staging key, so only its rows are counted.
        QCOMPARE(RecipientStaging::stagedSmsCount(w.owner()), withRecipients ? 2 : 0);
    } else {
        QTRY_VERIFY(!w.isVisible());
    }
}

// Two stations share the database: one closing its group send leaves the other's recipients in place.
void tst_TFGroupSend::closingEmptiesOnlyThisOperatorsList()
{
    const qint64 a = addCustomer(QStringLiteral("一"), QStringLiteral("13800000001"), QString());
    const qint64 b = addCustomer(QStringLiteral("二"), QStringLiteral("13800000002"), QString());
    const QString other = QStringLiteral("乙@另一台电脑");
    // b is staged under the other station's owner, a under this one through stageSms.
    RecipientStaging::addSms({b}, other);
    RecipientStaging::stageSms({a});
    {
        // fromSearch opens the window on the already staged rows, and only this owner's row is
        // shown.
        TFGroupSend w({{QStringLiteral("fromSearch"), true}});
        w.show();
        QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：1"));
        QTest::mouseClick(button(w, "BB_close"), Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
    QCOMPARE(RecipientStaging::stagedSmsCount(RecipientStaging::owner()), 0);
    QCOMPARE(RecipientStaging::stagedSmsCount(other), 1);
    // The other station's row is still in the shared staging table.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms")), 1);
}

void tst_TFGroupSend::cancelQueuesNothing()
{
    TFGroupSend w;
    w.show();
    // Stages 5000 rows directly under the window's owner; the number is 138 followed by i padded
    // to 8 digits, so i = 42 gives 13800000042.
    Sql::run(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                            "INSERT INTO Temp_Ready_sms(MobileNo, CustomName, CustomSex, StageOwner) "
                            "SELECT '138' || substr('00000000' || i, -8, 8), '客' || i, '女', ? FROM n"),
             {w.owner()});
    w.findChild<QComboBox *>(QStringLiteral("cxCB_head"))->setCurrentIndex(3);
    w.findChild<QPlainTextEdit *>(QStringLiteral("M_sms"))->setPlainText(QStringLiteral("?%?您好"));
    QSignalSpy finished(&w, &TFGroupSend::queuingFinished);
    // This connection holds the write lock, so the worker cannot get past its first write before the cancel.
    Sql::run(QStringLiteral("BEGIN IMMEDIATE"));
    QTest::mouseClick(button(w, "BB_ok"), Qt::LeftButton);
    QVERIFY(w.queuing());
    QVERIFY(button(w, "BB_cancel")->isVisible());
    QVERIFY(!button(w, "BB_ok")->isEnabled());
    QTest::mouseClick(button(w, "BB_cancel"), Qt::LeftButton);
    // Committing after the cancel releases the lock, so the worker can move on and notice the
    // cancel.
    Sql::run(QStringLiteral("COMMIT"));
    QVERIFY(finished.wait(60000));
    // The second argument of queuingFinished is true after a cancel.
    QCOMPARE(finished.first().at(1).toBool(), true);
    QCOMPARE(SmsQueue::count(), 0);
    // The staged rows remain, and none of them received a message text.
    QCOMPARE(RecipientStaging::stagedSmsCount(w.owner()), 5000);
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM Temp_Ready_sms WHERE SmsInfo IS NOT NULL")), 0);
    // No box is shown after a cancel.
    QVERIFY(m_home->prompt().texts().isEmpty());
    QVERIFY(w.isVisible());
    QVERIFY(!button(w, "BB_cancel")->isVisible());
    QVERIFY(button(w, "BB_ok")->isEnabled());
    QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：5000"));
}

void tst_TFGroupSend::fromSearchStartsWithTheStagedRows()
{
    const qint64 a = addCustomer(QStringLiteral("一"), QStringLiteral("13800000001"), QString());
    const qint64 b = addCustomer(QStringLiteral("二"), QStringLiteral("13800000002"), QString());
    RecipientStaging::stageSms({a, b});
    {
        TFGroupSend w({{QStringLiteral("fromSearch"), true}});
        // The count is read without show(): the staged rows are loaded when the window is built.
        QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：2"));
        // The search's recipients are not offered a second time.
        QTest::mouseClick(button(w, "BB_allCustomer"), Qt::LeftButton);
        // BB_allCustomer lists every customer except those already staged, so both are left out.
        QCOMPARE(text(w, "L_count"), QStringLiteral("记录数：0"));
        w.hide(); // leaves the list, as a crash would
    }
    // Opened on its own, the window does not send what an earlier one left behind.
    TFGroupSend w;
    // Without fromSearch the ready list starts empty even though the hidden window never cleared
    // the rows it staged.
    QCOMPARE(text(w, "L_readyCount"), QStringLiteral("记录数：0"));
}

QTEST_MAIN(tst_TFGroupSend)
#include "tst_TFGroupSend.moc"
