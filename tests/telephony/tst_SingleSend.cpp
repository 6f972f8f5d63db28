/*
 * Exercises single sending end to end. SingleSend splits the number field and looks up each number
 * among the customers. CustomerRepository finds who owns a number, SingleSend::queue writes
 * Ready_sms rows, and the TFSendOneSms dialog ties these together with prompts, length counters,
 * the message library and the phonebook. initTestCase builds a home with a database and registers
 * the window factories. init empties the queue, customer and category tables before each slot,
 * adds one category whose name holds a semicolon, and resets the queue's add flag. Prompts go to
 * the home's recorder, which answers Yes by default and keeps every text shown.
 */
#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "customers/CustomerRepository.h"
#include "customers/ui/SearchWindows.h"
#include "customers/ui/TFSearchPerson.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "shell/CoreModules.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/SingleSend.h"
#include "telephony/SmsQueue.h"
#include "telephony/ui/TFSendOneSms.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// One Ready_sms row as read back by queued(). priorType stays a QVariant so a NULL can be told
// apart from 0.
struct Row {
    QString mobileNo, nodeName, customName, mobileType, smsInfo;
    QVariant priorType;
    QString whoSend;
};

// Reads the whole queue in ReadySmsId order, which is the order rows were added, and maps the
// columns by position onto the fields of Row.
QList<Row> queued()
{
    QList<Row> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT MobileNo, NodeName, CustomName, MobileType, SmsInfo, priorType, "
                                           "WhoSend FROM Ready_sms ORDER BY ReadySmsId"));
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(4).toString(), q.value(5), q.value(6).toString()});
    return out;
}

QStringList queuedNumbers()
{
    QStringList out;
    for (const Row &r : queued())
        out << r.mobileNo;
    return out;
}

// A stand-in for the message library in choose mode: hands its text over as the contract says.
class StandInLibrary : public QDialog
{
public:
    // A plain QDialog subclass, so a test can find it among the window's children by its type;
    // each test gives it its behaviour through a timer set in the factory that builds it.
    explicit StandInLibrary(QWidget *parent)
        : QDialog(parent)
    {
    }
};

} // namespace

// The single-send window: numbers split on ";", each looked up among the customers, one queue row per number.
class tst_SingleSend : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void numbersOfTheField_data();
    void numbersOfTheField();
    void lookUpNamesTheCustomer_data();
    void lookUpNamesTheCustomer();
    void sharedNumberNamesTheFirstCustomer();
    void checksBeforeQueuing_data();
    void checksBeforeQueuing();
    void twoNumbersQueueTwoRowsWithOneText();
    void oneBadNumberQueuesNothing();
    void windowQueuesAndCloses();
    void windowRefusesAndAsks_data();
    void windowRefusesAndAsks();
    void quoteCannotBeTyped();
    void openingModes_data();
    void openingModes();
    void libraryReplacesTheText();
    void phonebookAppendsTheChosenNumber();
    void opensFromTheMainWindow();

private:
    qint64 addCustomer(const QString &name, const QString &mobile, const QString &mobileType = QString());

    TestHome *m_home = nullptr;
    // Id of the category that init creates; addCustomer puts every customer in it.
    qint64 m_node = 0;
};

void tst_SingleSend::initTestCase()
{
    m_home = new TestHome;
    // These registrations let windows be opened by name through WindowRegistry and by command from
    // the main window.
    registerCoreModules();
    registerTelephonyWindows();
    registerSearchWindows();
}

void tst_SingleSend::cleanupTestCase()
{
    WindowRegistry::clear();
    delete std::exchange(m_home, nullptr);
}

void tst_SingleSend::init()
{
    // Each slot starts with no recorded prompts and Yes as the answer, so a slot that changes the
    // answer does not affect the next.
    m_home->prompt().clear();
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    for (const char *t : {"Ready_sms", "S_CustomInfo", "S_ClassType"})
        Sql::run(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    // The semicolon in the category name lets the window tests check that it is dropped when names
    // are joined with ";".
    m_node = Sql::lastInsertId(Sql::exec(QStringLiteral("INSERT INTO S_ClassType(nodeName, prentId) VALUES(?, 0)"),
                                         {QStringLiteral("老;客户")}));
    // The value is dropped here, so a later takeAddFlag in the slot reflects only what that slot
    // queued.
    SmsQueue::takeAddFlag();
}

// Saves the customer through CustomerRepository with mobileChanged set, then overwrites MobileType
// directly, and returns the new CustomId.
qint64 tst_SingleSend::addCustomer(const QString &name, const QString &mobile, const QString &mobileType)
{
    CustomerRepository::SaveRequest r;
    r.changes = {
        {QStringLiteral("nodeId"), m_node}, {QStringLiteral("CustomName"), name}, {QStringLiteral("mobileNo"), mobile}};
    r.mobileChanged = true;
    const qint64 id = CustomerRepository::save(r).customId;
    // The editor fills the carrier; here it is set as given (empty: none recorded).
    Sql::run(QStringLiteral("UPDATE S_CustomInfo SET MobileType = ? WHERE CustomId = ?"), {mobileType, id});
    return id;
}

void tst_SingleSend::numbersOfTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("numbers");
    // Splits on ";", trims each piece and drops empty ones, keeping their order.
    QTest::newRow("one") << "13812345678" << QStringList{"13812345678"};
    QTest::newRow("two") << "13812345678;13912345678" << QStringList{"13812345678", "13912345678"};
    QTest::newRow("empty between") << "13812345678;;13912345678" << QStringList{"13812345678", "13912345678"};
    QTest::newRow("trailing and spaces") << " 13812345678 ; ;13912345678;" << QStringList{"13812345678", "13912345678"};
    QTest::newRow("only separators") << ";;" << QStringList{};
    QTest::newRow("nothing") << "" << QStringList{};
}

void tst_SingleSend::numbersOfTheField()
{
    QFETCH(QString, field);
    QFETCH(QStringList, numbers);
    QCOMPARE(SingleSend::numbers(field), numbers);
}

void tst_SingleSend::lookUpNamesTheCustomer_data()
{
    QTest::addColumn<QString>("stored");     // the customer's number, empty: no customer
    QTest::addColumn<QString>("storedType"); // the customer's recorded carrier
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("carrier");
    // The customer's recorded 移动 is used even though the 186 prefix belongs to 联通 in the table.
    QTest::newRow("customer's carrier wins") << "18612345678"
                                             << "移动"
                                             << "18612345678"
                                             << "王'五"
                                             << "移动";
    // An empty recorded carrier falls back to the prefix table, so 133 gives 电信.
    QTest::newRow("customer without carrier") << "13312345678"
                                              << ""
                                              << "13312345678"
                                              << "王'五"
                                              << "电信";
    // Carriers the old short table did not know or got wrong: the shipped table answers.
    QTest::newRow("unicom 186") << ""
                                << ""
                                << "18612345678"
                                << ""
                                << "联通";
    QTest::newRow("telecom 133") << ""
                                 << ""
                                 << "13312345678"
                                 << ""
                                 << "电信";
    // The carrier is read from the digits after +86, so 188 decides; the number itself is returned
    // as typed.
    QTest::newRow("mobile 188 after +86") << ""
                                          << ""
                                          << "+8618812345678"
                                          << ""
                                          << "移动";
    // A short number such as 10086 matches no prefix and gives 未知.
    QTest::newRow("unknown") << ""
                             << ""
                             << "10086"
                             << ""
                             << "未知";
    // A customer with another number is not matched, so the name stays empty and 139 gives 移动 from
    // the table.
    QTest::newRow("other customer's number") << "13800000000"
                                             << "移动"
                                             << "13900000000"
                                             << ""
                                             << "移动";
}

void tst_SingleSend::lookUpNamesTheCustomer()
{
    QFETCH(QString, stored);
    QFETCH(QString, storedType);
    QFETCH(QString, typed);
    QFETCH(QString, name);
    QFETCH(QString, carrier);
    // With stored empty no customer is added, so the lookup runs against an empty customer table.
    if (!stored.isEmpty())
        addCustomer(QStringLiteral("王'五"), stored, storedType);
    const SingleSend::Recipient r = SingleSend::lookUp(typed);
    QCOMPARE(r.mobileNo, typed);
    QCOMPARE(r.customName, name);
    // A category is expected only when a customer was found, and its name keeps its semicolon
    // here.
    QCOMPARE(r.nodeName, name.isEmpty() ? QString() : QStringLiteral("老;客户"));
    QCOMPARE(r.mobileType, carrier);
}

void tst_SingleSend::sharedNumberNamesTheFirstCustomer()
{
    // Two customers share one number and a third has the same number minus one digit; the lookup
    // must pick the first saved and must trim the number it is given.
    const qint64 first = addCustomer(QStringLiteral("甲"), QStringLiteral("13712345678"), QStringLiteral("移动"));
    addCustomer(QStringLiteral("乙"), QStringLiteral("13712345678"), QStringLiteral("联通"));
    addCustomer(QStringLiteral("丙"), QStringLiteral("1371234567"), QString());
    const auto owner = CustomerRepository::ownerOfMobile(QStringLiteral(" 13712345678 "));
    QVERIFY(owner);
    QCOMPARE(owner->customId, first);
    QCOMPARE(owner->customName, QStringLiteral("甲"));
    QCOMPARE(owner->mobileType, QStringLiteral("移动"));
    // Exact numbers only: a part of one, a pattern or an empty number names no one.
    for (const char *n : {"13712345", "1371234567%", "_3712345678", "", "   "})
        QVERIFY2(!CustomerRepository::ownerOfMobile(QLatin1String(n)), n);
    // The shorter number still finds its own owner, so the match is exact in both directions.
    QCOMPARE(CustomerRepository::ownerOfMobile(QStringLiteral("1371234567"))->customName, QStringLiteral("丙"));
}

void tst_SingleSend::checksBeforeQueuing_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // problem returns the message of the first problem found, or an empty string when the input
    // can be queued.
    QTest::newRow("no number") << ""
                               << "你好"
                               << "请填写手机号码。";
    // A field with only separators has no numbers after splitting, so it counts as empty.
    QTest::newRow("only separators") << ";;"
                                     << "你好"
                                     << "请填写手机号码。";
    QTest::newRow("no text") << "13812345678"
                             << ""
                             << "不能发送消息。\n\r\n\r必须填写短信内容。";
    // The valid first number does not hide the refused one, and the message names only the refused
    // piece after the colon.
    QTest::newRow("number the queue refuses") << "13812345678;#12"
                                              << "你好"
                                              << "手机号码必须为11位数字:#12";
    QTest::newRow("lone plus") << "+"
                               << "你好"
                               << "手机号码必须为11位数字:+";
    // Empty pieces are skipped and +86 followed by eleven digits is accepted.
    QTest::newRow("fine") << "13812345678;;+8613912345678"
                          << "你好"
                          << "";
}

void tst_SingleSend::checksBeforeQueuing()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QCOMPARE(SingleSend::problem(field, text), message);
}

void tst_SingleSend::twoNumbersQueueTwoRowsWithOneText()
{
    addCustomer(QStringLiteral("张三"), QStringLiteral("13812345678"), QStringLiteral("移动"));
    // Single quotes in the text check that it is stored exactly as given.
    const QString text = QStringLiteral("周末店庆，全场八折 'VIP' 专享");
    // Two numbers with one known customer: both rows share the text, the known number carries its
    // customer's name, category and carrier, and the unknown number only a carrier from the table.
    const auto result = SingleSend::queue(QStringLiteral("13812345678;;18612345678"), text);
    QCOMPARE(result.queued, 2);
    QVERIFY(SmsQueue::takeAddFlag());
    const QList<Row> rows = queued();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].mobileNo, QStringLiteral("13812345678"));
    QCOMPARE(rows[0].customName, QStringLiteral("张三"));
    QCOMPARE(rows[0].nodeName, QStringLiteral("老;客户"));
    QCOMPARE(rows[0].mobileType, QStringLiteral("移动"));
    QCOMPARE(rows[1].mobileNo, QStringLiteral("18612345678"));
    QCOMPARE(rows[1].customName, QString());
    QCOMPARE(rows[1].mobileType, QStringLiteral("联通"));
    for (const Row &r : rows) {
        QCOMPARE(r.smsInfo, text);
        // priorType must be 0 and not NULL, which is why Row keeps it as a QVariant.
        QCOMPARE(r.priorType.toInt(), 0);
        QVERIFY(!r.priorType.isNull());
        QCOMPARE(r.whoSend, QStringLiteral("默认"));
    }
}

void tst_SingleSend::oneBadNumberQueuesNothing()
{
    // Queuing is all or nothing: one refused number leaves the queue empty and the flag unset, and
    // rejected names just that number.
    const auto result = SingleSend::queue(QStringLiteral("13812345678;12#3;13912345678"), QStringLiteral("hi"));
    QCOMPARE(result.queued, 0);
    QCOMPARE(result.rejected.size(), 1);
    QCOMPARE(result.rejected.first().mobileNo, QStringLiteral("12#3"));
    QVERIFY(queued().isEmpty());
    QVERIFY(!SmsQueue::takeAddFlag());
}

void tst_SingleSend::windowQueuesAndCloses()
{
    addCustomer(QStringLiteral("李四"), QStringLiteral("13912345678"), QString());
    TFSendOneSms w;
    QCOMPARE(w.windowTitle(), QStringLiteral("单条短信发送"));
    w.E_num->setText(QStringLiteral("13912345678;;18612345678"));
    // setText does not emit editingFinished, so it is emitted here to make the window fill the
    // category, name and carrier fields from the lookups.
    emit w.E_num->editingFinished();
    // The ";" of the category name is left out so the pieces stay in step with the numbers.
    QCOMPARE(w.E_cat->text(), QStringLiteral("老客户;"));
    // Each field has one entry per number, joined with ";", and an unknown number leaves its entry
    // empty.
    QCOMPARE(w.E_name->text(), QStringLiteral("李四;"));
    // 李四 has no recorded carrier, so 139 gives 移动 from the table, and 186 gives 联通.
    QCOMPARE(w.E_numType->text(), QStringLiteral("移动;联通"));
    w.M_sms->setPlainText(QStringLiteral("hello"));
    // Latin text counts against 160 characters; any Chinese character switches the counter to the
    // 70-character limit.
    QCOMPARE(w.L_count->text(), QStringLiteral("(英文：5/160)"));
    w.M_sms->setPlainText(QStringLiteral("您好"));
    QCOMPARE(w.L_count->text(), QStringLiteral("(中文：2/70)"));
    // The spy must exist before the click to see the queue change.
    QSignalSpy changed(&SmsQueue::Notifier::instance(), &SmsQueue::Notifier::queueChanged);
    QTest::mouseClick(w.BB_ok, Qt::LeftButton);
    QCOMPARE(m_home->prompt().texts(), QStringList{QStringLiteral("短信添加到待发送列表完成。")});
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(queuedNumbers(), (QStringList{"13912345678", "18612345678"}));
    QCOMPARE(queued().first().customName, QStringLiteral("李四"));
    // The signal may fire more than once, so only at least one emission is required.
    QVERIFY(changed.size() >= 1);
}

void tst_SingleSend::windowRefusesAndAsks_data()
{
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("answer");
    // boxes lists every prompt text in the order shown; answer is the recorder's reply to each
    // question.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("rows");
    // 71 Chinese characters are one over the limit of 70, and 161 Latin ones one over 160; each
    // case asks whether to send in parts.
    const QString wide = QString(71, QChar(u'好'));
    const QString narrow = QString(161, QLatin1Char('a'));
    const QString done = QStringLiteral("短信添加到待发送列表完成。");
    QTest::newRow("no number") << ""
                               << "hi" << int(Prompt::Yes) << QStringList{"请填写手机号码。"} << 0;
    QTest::newRow("no text") << "13812345678"
                             << "" << int(Prompt::Yes) << QStringList{"不能发送消息。\n\r\n\r必须填写短信内容。"} << 0;
    QTest::newRow("bad number") << "13812345678;(12"
                                << "hi" << int(Prompt::Yes) << QStringList{"手机号码必须为11位数字:(12"} << 0;
    QTest::newRow("wide, back to the text")
        << "13812345678" << wide << int(Prompt::No) << QStringList{"中文短信内容超过70字将分批发送，继续吗？"} << 0;
    QTest::newRow("wide, go on") << "13812345678" << wide << int(Prompt::Yes)
                                 << QStringList{"中文短信内容超过70字将分批发送，继续吗？", done} << 1;
    QTest::newRow("narrow, back to the text")
        << "13812345678" << narrow << int(Prompt::No) << QStringList{"英文短信内容超过160字将分批发送，继续吗？"} << 0;
    // 160 Latin characters fit, so no question is asked and the No answer is never used.
    QTest::newRow("narrow, fits") << "13812345678" << QString(160, QLatin1Char('a')) << int(Prompt::No)
                                  << QStringList{done} << 1;
}

void tst_SingleSend::windowRefusesAndAsks()
{
    QFETCH(QString, numbers);
    QFETCH(QString, text);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(int, rows);
    m_home->prompt().setDefaultAnswer(Prompt::Answer(answer));
    TFSendOneSms w({{QStringLiteral("mobileNo"), numbers}, {QStringLiteral("text"), text}});
    // The click handler is called directly, so the dialog is never shown.
    w.BB_okClick();
    QCOMPARE(m_home->prompt().texts(), boxes);
    QCOMPARE(queued().size(), rows);
    // The dialog is accepted exactly when a row was queued; a No answer or a refusal leaves it
    // rejected.
    QCOMPARE(w.result(), rows ? int(QDialog::Accepted) : int(QDialog::Rejected));
    if (rows)
        QCOMPARE(queued().first().smsInfo, text);
}

void tst_SingleSend::quoteCannotBeTyped()
{
    TFSendOneSms w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.E_num->setFocus();
    // Typed keys are filtered: the apostrophe, the space and the letter are dropped, while digits,
    // ";", "+" and the shown punctuation stay.
    QTest::keyClicks(w.E_num, QStringLiteral("138'1234 5678;+86#$%&(.a"));
    QCOMPARE(w.E_num->text(), QStringLiteral("13812345678;+86#$%&(."));
    // A number handed over by another window keeps only what could have been typed, so it stays editable.
    TFSendOneSms reply({{QStringLiteral("mobileNo"), QStringLiteral("138-1234 5678;139'00")}});
    // The dash, space and apostrophe are removed, so 138-1234 5678 becomes 13812345678 and 139'00
    // becomes 13900.
    QCOMPARE(reply.E_num->text(), QStringLiteral("13812345678;13900"));
    QVERIFY(reply.E_num->hasAcceptableInput());
}

void tst_SingleSend::openingModes_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("editable");
    // An empty mode is plain sending; forward stays editable; view makes the text and number
    // read-only and disables sending and the phonebook.
    QTest::newRow("reply") << ""
                           << "单条短信发送" << true;
    QTest::newRow("forward") << "forward"
                             << "转发短信" << true;
    QTest::newRow("view") << "view"
                          << "查看短信" << false;
}

void tst_SingleSend::openingModes()
{
    QFETCH(QString, mode);
    QFETCH(QString, title);
    QFETCH(bool, editable);
    addCustomer(QStringLiteral("张三"), QStringLiteral("13812345678"), QStringLiteral("移动"));
    // The lambda checks the dialog that WindowRegistry::open shows below; its BB_okClick queues
    // one row and accepts in the editable modes.
    onDialog<TFSendOneSms>([&](TFSendOneSms &w) {
        QCOMPARE(w.windowTitle(), title);
        QCOMPARE(w.E_num->text(), QStringLiteral("13812345678"));
        // The name comes from the customer added above, whose number matches the one passed in.
        QCOMPARE(w.E_name->text(), QStringLiteral("张三"));
        QCOMPARE(w.M_sms->toPlainText(), QStringLiteral("明天见"));
        QCOMPARE(w.BB_ok->isEnabled(), editable);
        QCOMPARE(w.M_sms->isReadOnly(), !editable);
        QCOMPARE(w.E_num->isReadOnly(), !editable);
        QCOMPARE(w.BB_num->isEnabled(), editable);
        w.BB_okClick(); // refused quietly in view mode
    });
    const int result = WindowRegistry::open(QStringLiteral("TFSendOneSms"),
                                            {{QStringLiteral("mobileNo"), QStringLiteral("13812345678")},
                                             {QStringLiteral("text"), QStringLiteral("明天见")},
                                             {QStringLiteral("mode"), mode}});
    // open returns the dialog's result, so view mode ends rejected and queues nothing.
    QCOMPARE(result, editable ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(queued().size(), editable ? 1 : 0);
}

void tst_SingleSend::libraryReplacesTheText()
{
    // With the registry cleared there is no TFManSmsLib factory, so a newly built window disables
    // its library button.
    WindowRegistry::clear();
    {
        TFSendOneSms w;
        QVERIFY(!w.BB_smsLib->isEnabled()); // no library
    }
    WindowRegistry::add(QStringLiteral("TFManSmsLib"), [](QWidget *parent, const QVariantMap &args) -> QWidget * {
        auto *lib = new StandInLibrary(parent);
        // The timer uses lib as its context, so it fires on the first turn of the library's own
        // event loop. The dialog accepts with a chosenText property only when the window asked
        // with choose set, and rejects otherwise.
        QTimer::singleShot(0, lib, [lib, choose = args.value(QStringLiteral("choose")).toBool()] {
            if (!choose)
                return lib->reject();
            lib->setProperty("chosenText", QStringLiteral("新品到店"));
            lib->accept();
        });
        return lib;
    });
    TFSendOneSms w({{QStringLiteral("text"), QStringLiteral("旧的")}});
    QVERIFY(w.BB_smsLib->isEnabled());
    w.BB_smsLibClick();
    // The chosen text replaces 旧的 entirely, and the counter is updated for its four Chinese
    // characters.
    QCOMPARE(w.M_sms->toPlainText(), QStringLiteral("新品到店"));
    QCOMPARE(w.L_count->text(), QStringLiteral("(中文：4/70)"));
    QVERIFY(!w.findChild<StandInLibrary *>()); // not left behind
    WindowRegistry::add(QStringLiteral("TFManSmsLib"), [](QWidget *parent, const QVariantMap &) -> QWidget * {
        auto *lib = new StandInLibrary(parent);
        // This library closes without a choice, so there is no chosenText to take.
        QTimer::singleShot(0, lib, &QDialog::reject);
        return lib;
    });
    w.BB_smsLibClick(); // closed without a choice: the text stays
    QCOMPARE(w.M_sms->toPlainText(), QStringLiteral("新品到店"));
    WindowRegistry::clear();
    // The usual factories are registered again so later slots find the windows they open.
    registerTelephonyWindows();
    registerSearchWindows();
}

void tst_SingleSend::phonebookAppendsTheChosenNumber()
{
    // The customer's number is stored with spaces; the appended number has them removed, so the
    // field still passes its validator.
    addCustomer(QStringLiteral("赵六"), QStringLiteral("135 0000 1111"), QStringLiteral("移动"));
    TFSendOneSms w({{QStringLiteral("mobileNo"), QStringLiteral("13812345678")}});
    QVERIFY(w.BB_num->isEnabled());
    onDialog<TFSearchPerson>([](TFSearchPerson &book) {
        book.BB_searchClick();
        // The search fills its model asynchronously, so the test waits up to ten seconds for the
        // one customer.
        QTRY_VERIFY_WITH_TIMEOUT(book.model()->rowCount() == 1, 10000);
        book.BB_editClick(); // with no current row: nothing
        QVERIFY(book.isVisible());
        book.grid()->setCurrentRow(0);
        // With row 0 current, edit hands the customer's number back to the send window, which
        // appends it after a ";".
        book.BB_editClick();
    });
    w.BB_numClick();
    QCOMPARE(w.E_num->text(), QStringLiteral("13812345678;13500001111"));
    QVERIFY(w.E_num->hasAcceptableInput());
    // 138 gives 移动 from the table, and 赵六's recorded carrier gives the second 移动.
    QCOMPARE(w.E_numType->text(), QStringLiteral("移动;移动"));
}

void tst_SingleSend::opensFromTheMainWindow()
{
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    // The main window's tile lights up once the window is registered.
    const auto *tiles = main.findChild<QListWidget *>(QStringLiteral("lvSMS"));
    QVERIFY(tiles);
    const QListWidgetItem *tile = nullptr;
    for (int i = 0; i < tiles->count(); ++i)
        if (tiles->item(i)->data(Qt::UserRole).toString() == QLatin1String("sms.sendOne"))
            tile = tiles->item(i);
    QVERIFY(tile);
    QVERIFY(tile->flags() & Qt::ItemIsEnabled);
    bool opened = false;
    onDialog<TFSendOneSms>([&](TFSendOneSms &w) {
        opened = true;
        QCOMPARE(w.windowTitle(), QStringLiteral("单条短信发送"));
    });
    // runCommand opens the window through the same command id that the tile carries.
    main.runCommand(QStringLiteral("sms.sendOne"));
    QVERIFY(opened);
}

QTEST_MAIN(tst_SingleSend)
#include "tst_SingleSend.moc"
