/*
 * Drives the received-message window TFRecieveSms against a real database held by TestHome. Each
 * test seeds Receive_sms through receive or seedFour, builds the window, works its boxes and
 * buttons, then checks the model rows, the count label, the ReceivedSms totals and the prompts
 * shown. init empties the messages, customers and categories, resets prompts, rights and user, and
 * registers the window factories before every test; cleanup removes them again. recordOpenings
 * swaps the composer and customer windows for plain dialogs and an opener that only logs each
 * request into m_opened, so commands can be checked without running those windows.
 */
#include "OnDialog.h"
#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/GbkText.h"
#include "customers/CustomerRepository.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/TFEditPerson.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"
#include "telephony/ReceivedSms.h"
#include "telephony/ui/TFRecieveSms.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

// The received-message window, offscreen, over a real database.
class tst_TFRecieveSms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void opensOnAnEmptyDatabase();
    void filtersFromTheBoxes_data();
    void filtersFromTheBoxes();
    void clickingMarksRead();
    void deleteAsksFirst();
    void exportAndPrintNeedTheSmsRight_data();
    void exportAndPrintNeedTheSmsRight();
    void composerCommands();
    void customerEditorShowsOneNumber();
    void viewCustomer_data();
    void viewCustomer();
    void copyToCustomers();

private:
    // One Receive_sms row to insert. The defaults give the placeholder "未知" for name, category and
    // company and "移动" as carrier, so a caller need give only number, time and text.
    struct Message {
        const char *mobile;
        const char *time;
        const char *text;
        const char *name = "未知";
        const char *node = "未知";
        const char *company = "未知";
        const char *carrier = "移动";
    };
    // Inserts one message and returns the key the database gave it.
    static qint64 receive(const Message &m);
    // The four messages the filter table works on.
    static void seedFour();
    // Stands in for the other windows and records how they are opened.
    void recordOpenings();
    static QPushButton *button(TFRecieveSms &w, const char *name) { return w.button(QLatin1String(name)); }
    static QString countText(TFRecieveSms &w) { return w.findChild<QLabel *>(QStringLiteral("E_recCount"))->text(); }
    static QStringList texts(TFRecieveSms &w);
    static void clickRow(TFRecieveSms &w, int row, bool twice = false);

    // Holds the temporary home with its database and prompt recorder; made once in initTestCase
    // and shared by every test.
    TestHome *m_home = nullptr;
    // Each window the tested window asked to open, in order, with its arguments; filled only after
    // recordOpenings has installed the logging opener.
    QList<QPair<QString, QVariantMap>> m_opened;
};

void tst_TFRecieveSms::initTestCase()
{
    m_home = new TestHome;
}

void tst_TFRecieveSms::cleanupTestCase()
{
    // std::exchange hands the old pointer to delete and leaves the member null in one step.
    delete std::exchange(m_home, nullptr);
}

void tst_TFRecieveSms::init()
{
    // Customers and categories are cleared as well as messages, because viewCustomer and
    // copyToCustomers add rows that a later sender lookup would otherwise find.
    for (const char *t : {"Receive_sms", "S_CustomInfo", "S_ClassType"})
        Sql::run(QStringLiteral("DELETE FROM ") + QLatin1String(t));
    m_home->prompt().clear();
    // With Yes as the default, any confirmation a test has not planned for, such as the delete
    // question, goes ahead.
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    // An empty rights map; exportAndPrintNeedTheSmsRight sets the right it needs on its own.
    DataModule::instance().setRights({});
    Session::setUser(1, QStringLiteral("管理员"));
    // The registrations are made again each test because cleanup clears the registry.
    registerTelephonyWindows();
    registerCustomersWindows();
    m_opened.clear();
}

void tst_TFRecieveSms::cleanup()
{
    // The opener is reset first so the next test does not log into a list captured from this one.
    WindowRegistry::setOpener({});
    WindowRegistry::clear();
}

qint64 tst_TFRecieveSms::receive(const Message &m)
{
    // The values follow the column list, not the struct: carrier goes to MobileType, node to
    // nodeName and name to CustomName.
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO Receive_sms (MobileNo, sms_time, sms_content, MobileType, "
                                           "nodeName, CustomName, CustomCompany) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {QString::fromUtf8(m.mobile), QString::fromUtf8(m.time), QString::fromUtf8(m.text),
                             QString::fromUtf8(m.carrier), QString::fromUtf8(m.node), QString::fromUtf8(m.name),
                             QString::fromUtf8(m.company)});
    return Sql::lastInsertId(q);
}

void tst_TFRecieveSms::seedFour()
{
    // The times sit on day edges, 23:59:59 on 03-02 and 00:00:00 on 03-03, and the texts hold %, '
    // and _, so the date and text filters can be checked at their limits. Two messages share
    // 13800000001.
    receive({"13800000001", "2026-02-28 12:00:00", "再见", "张三", "老客户", "棠岳商贸"});
    receive({"13800000001", "2026-03-01 08:00:00", "生日快乐", "张三", "老客户", "棠岳商贸"});
    receive({"13000000002", "2026-03-02 23:59:59", "50% off", "未知", "未知", "未知", "联通"});
    receive({"13300000003", "2026-03-03 00:00:00", "it's fine_1", "O'Brien", "新客户", "A_B公司", "电信"});
}

void tst_TFRecieveSms::recordOpenings()
{
    // Each name gets a factory returning a plain QDialog, so the window finds the composer and
    // customer windows registered and enables the buttons that open them.
    for (const char *name : {"TFSendOneSms", "TFEditPerson", "TFSearchPerson"})
        WindowRegistry::add(QLatin1String(name),
                            [](QWidget *parent, const QVariantMap &) -> QWidget * { return new QDialog(parent); });
    // Logs the name and arguments and reports Rejected, so nothing is shown modally and the window
    // sees a cancelled dialog.
    WindowRegistry::setOpener([this](const QString &name, const QVariantMap &args, QWidget *) {
        m_opened.append({name, args});
        return int(QDialog::Rejected);
    });
}

QStringList tst_TFRecieveSms::texts(TFRecieveSms &w)
{
    QStringList out;
    // Reads sms_content in model order, which the tests compare against a newest-first list.
    for (int r = 0; r < w.model()->rowCount(); ++r)
        out << w.model()->value(r, QStringLiteral("sms_content")).toString();
    return out;
}

void tst_TFRecieveSms::clickRow(TFRecieveSms &w, int row, bool twice)
{
    QTableView *view = w.grid()->view();
    // The click goes to the MobileNo cell of the given row.
    const QModelIndex cell = w.model()->index(row, w.model()->columnOf(QStringLiteral("MobileNo")));
    // Scrolling first keeps the cell inside the viewport, so its visual rectangle is a real target
    // for the click.
    view->scrollTo(cell);
    const QPoint at = view->visualRect(cell).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    // The view takes a double-click only on the cell the button went down on.
    if (twice)
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

void tst_TFRecieveSms::opensOnAnEmptyDatabase()
{
    // Removing the registrations init made leaves reply, forward, view and copy with no window to
    // open.
    WindowRegistry::clear();
    TFRecieveSms w;
    QCOMPARE(w.objectName(), QStringLiteral("TFRecieveSms"));
    QCOMPARE(w.windowTitle(), QStringLiteral("接收的短信"));
    QCOMPARE(countText(w), QStringLiteral("0"));
    for (const char *tick : {"CB_from", "CB_to"})
        QVERIFY(!w.findChild<QCheckBox *>(QLatin1String(tick))->isChecked());
    // Without the composer and the customer editor these have nothing to open.
    for (const char *b : {"BB_reply", "BB_forward", "BB_viewCustomer", "BB_copyCustomer"})
        QVERIFY2(!button(w, b)->isEnabled(), b);
    // Commands on an empty list do nothing and ask nothing.
    for (const char *b : {"BB_reply", "BB_forward", "BB_delete", "BB_viewCustomer", "BB_copyCustomer"})
        QTest::mouseClick(button(w, b), Qt::LeftButton);
    // Even delete, with nothing selected, asks no question.
    QVERIFY(m_home->prompt().boxes().isEmpty());

    // A "title" argument replaces the default caption.
    TFRecieveSms titled({{QStringLiteral("title"), QStringLiteral("查询接收到的短信")}});
    QCOMPARE(titled.windowTitle(), QStringLiteral("查询接收到的短信"));
}

void tst_TFRecieveSms::filtersFromTheBoxes_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QStringList>("shown"); // newest first

    // An empty string leaves a box blank or a date unticked.
    const QString none;
    const QStringList all{"it's fine_1", "50% off", "生日快乐", "再见"};
    QTest::newRow("no condition") << none << none << none << none << none << none << none << all;
    // Whole days: the first second of the first day and the last second of the last day are inside.
    QTest::newRow("from a day") << none << "2026-03-02" << none << none << none << none << none
                                << QStringList{"it's fine_1", "50% off"};
    QTest::newRow("to a day") << none << none << "2026-03-02" << none << none << none << none
                              << QStringList{"50% off", "生日快乐", "再见"};
    QTest::newRow("one day") << none << "2026-03-03"
                             << "2026-03-03" << none << none << none << none << QStringList{"it's fine_1"};
    // A start after the end is not swapped: the query simply finds nothing.
    QTest::newRow("reversed days") << none << "2026-03-03"
                                   << "2026-03-01" << none << none << none << none << QStringList{};
    QTest::newRow("name contains") << none << none << none << "三" << none << none << none
                                   << QStringList{"生日快乐", "再见"};
    QTest::newRow("name with apostrophe")
        << none << none << none << "O'B" << none << none << none << QStringList{"it's fine_1"};
    // No name holds a percent sign, so an empty result shows that "%" is matched as text rather
    // than as a wildcard.
    QTest::newRow("percent in a name is text") << none << none << none << "%" << none << none << none << QStringList{};
    QTest::newRow("category is exact") << none << none << none << none << "老客户" << none << none
                                       << QStringList{"生日快乐", "再见"};
    // "客户" is part of both categories but matches neither, because the category must match whole.
    QTest::newRow("part of a category") << none << none << none << none << "客户" << none << none << QStringList{};
    // As a wildcard "_" would match any name; here only the company holding a real underscore is
    // shown.
    QTest::newRow("company contains underscore")
        << none << none << none << none << none << "_" << none << QStringList{"it's fine_1"};
    QTest::newRow("company wildcard is text") << none << none << none << none << none << "A%B" << none << QStringList{};
    QTest::newRow("number is exact") << none << none << none << none << none << none << "13800000001"
                                     << QStringList{"生日快乐", "再见"};
    // These ten digits begin the seeded eleven-digit number yet match nothing, so the number must
    // match whole.
    QTest::newRow("part of a number") << none << none << none << none << none << none << "1380000000" << QStringList{};
    QTest::newRow("content percent") << "%" << none << none << none << none << none << none << QStringList{"50% off"};
    QTest::newRow("content apostrophe") << "'" << none << none << none << none << none << none
                                        << QStringList{"it's fine_1"};
    QTest::newRow("content underscore") << "_" << none << none << none << none << none << none
                                        << QStringList{"it's fine_1"};
    // Every condition must hold at once; only the 03-01 message from 13800000001 passes them all.
    QTest::newRow("all together") << "生日"
                                  << "2026-03-01"
                                  << "2026-03-01"
                                  << "张"
                                  << "老客户"
                                  << "棠岳"
                                  << "13800000001" << QStringList{"生日快乐"};
}

void tst_TFRecieveSms::filtersFromTheBoxes()
{
    QFETCH(QString, content);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, name);
    QFETCH(QString, node);
    QFETCH(QString, company);
    QFETCH(QString, mobile);
    QFETCH(QStringList, shown);
    seedFour();
    TFRecieveSms w;
    // Checks that the model stays consistent through the requery and fails the test through QtTest
    // if it does not.
    QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(countText(w), QStringLiteral("4"));
    const auto set = [&](const char *box, const QString &text) {
        w.findChild<QLineEdit *>(QLatin1String(box))->setText(text);
    };
    set("E_content", content);
    set("E_name", name);
    set("E_nodeName", node);
    set("E_company", company);
    set("E_mobileNo", mobile);
    const auto setDate = [&](const char *tick, const char *edit, const QString &day) {
        // The tick follows whether a date was given; a date left unticked plays no part.
        w.findChild<QCheckBox *>(QLatin1String(tick))->setChecked(!day.isEmpty());
        if (!day.isEmpty())
            w.findChild<QDateEdit *>(QLatin1String(edit))->setDate(QDate::fromString(day, Qt::ISODate));
    };
    setDate("CB_from", "DT_from", from);
    setDate("CB_to", "DT_to", to);
    // The boxes take effect only when the query button is clicked.
    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    QCOMPARE(texts(w), shown);
    // The count label follows the filtered rows, not the table total.
    QCOMPARE(countText(w), QString::number(shown.size()));
}

void tst_TFRecieveSms::clickingMarksRead()
{
    seedFour();
    TFRecieveSms w;
    // The window is shown and exposed so mouse clicks land on real cell geometry.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(ReceivedSms::unreadCount(), 4);
    const auto bold = [&](int row) {
        // An unread message is drawn bold, read through FontRole on column 0.
        return w.model()->data(w.model()->index(row, 0), Qt::FontRole).value<QFont>().bold();
    };
    for (int r = 0; r < 4; ++r)
        QVERIFY(bold(r));
    // Newest first, row 1 is "50% off"; a single click marks only that message read.
    clickRow(w, 1);
    QVERIFY(!bold(1));
    QVERIFY(bold(0));
    QCOMPARE(ReceivedSms::unreadCount(), 3);
    // keyAt gives the row's key, so the flag can be checked in the database and not only in the
    // view.
    const qint64 id = w.model()->keyAt(1).toLongLong();
    QVERIFY(ReceivedSms::row(id)->read);
    // A second click changes nothing; the mark survives a new query.
    clickRow(w, 1);
    QTest::mouseClick(button(w, "BB_query"), Qt::LeftButton);
    QCOMPARE(ReceivedSms::unreadCount(), 3);
    QVERIFY(!bold(1));
    // Marking a message read neither adds nor removes any.
    QCOMPARE(ReceivedSms::count(), 4);
}

void tst_TFRecieveSms::deleteAsksFirst()
{
    seedFour();
    TFRecieveSms w;
    // Rows 0 and 2 are "it's fine_1" and "生日快乐", leaving "50% off" and "再见" once they are deleted.
    w.grid()->view()->selectRow(0);
    w.grid()->view()->selectionModel()->select(w.model()->index(2, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Only the first question is answered No; the second falls to the default Yes set in init.
    m_home->prompt().plan({Prompt::No});
    QTest::mouseClick(button(w, "BB_delete"), Qt::LeftButton);
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("确定要删除所选记录吗？"));
    QCOMPARE(ReceivedSms::count(), 4);
    QCOMPARE(countText(w), QStringLiteral("4"));

    // This time the default Yes lets the delete go through.
    QTest::mouseClick(button(w, "BB_delete"), Qt::LeftButton);
    QCOMPARE(ReceivedSms::count(), 2);
    QCOMPARE(countText(w), QStringLiteral("2"));
    QCOMPARE(texts(w), (QStringList{"50% off", "再见"}));
}

void tst_TFRecieveSms::exportAndPrintNeedTheSmsRight_data()
{
    QTest::addColumn<bool>("forbidden");
    QTest::addColumn<QString>("file");
    // Both file types are tried with the right allowed; the refusal needs only one.
    QTest::newRow("allowed, text") << false << QStringLiteral("received.txt");
    QTest::newRow("allowed, workbook") << false << QStringLiteral("received.xlsx");
    QTest::newRow("forbidden") << true << QStringLiteral("received.txt");
}

void tst_TFRecieveSms::exportAndPrintNeedTheSmsRight()
{
    QFETCH(bool, forbidden);
    QFETCH(QString, file);
    receive({"13800000001", "2026-03-01 08:00:00", "导出的短信", "张三", "老客户", "棠岳商贸"});
    // Setting L5 to true hides export and print; false leaves them available.
    DataModule::instance().setRights({{QStringLiteral("L5"), forbidden}});
    TFRecieveSms w;
    // isVisibleTo judges visibility relative to the window, so it works without showing the
    // window.
    QCOMPARE(button(w, "BB_export")->isVisibleTo(&w), !forbidden);
    QCOMPARE(button(w, "BB_print")->isVisibleTo(&w), !forbidden);
    // The file goes inside the temporary home.
    const QString path = m_home->file(file);
    QCOMPARE(w.exportTo(path), !forbidden);
    QCOMPARE(QFile::exists(path), !forbidden);
    if (forbidden) {
        // Refused where it runs, not only by the hidden buttons: no file, no printer dialog.
        QVERIFY(!w.print());
        QVERIFY(m_home->prompt().boxes().isEmpty());
        return;
    }
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("导出完成"));
    if (file.endsWith(QLatin1String(".txt"))) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // decodeAuto detects the text's encoding instead of assuming one, then the header, the
        // message and its time are looked for.
        const QString text = GbkText::decodeAuto(f.readAll());
        QVERIFY(text.contains(QStringLiteral("短信内容")));
        QVERIFY(text.contains(QStringLiteral("导出的短信")));
        // The time is written without leading zeros on month, day and hour.
        QVERIFY(text.contains(QStringLiteral("2026-3-1 8:00:00")));
    }
    // Removed so that no file is left behind in the temporary home.
    QFile::remove(path);
}

void tst_TFRecieveSms::composerCommands()
{
    seedFour();
    // The opener is installed before the window is built, so the composer buttons find their
    // targets registered.
    recordOpenings();
    TFRecieveSms w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // A double-click shows the message read-only, and counts as reading it.
    clickRow(w, 2, true);
    QCOMPARE(m_opened.size(), 1);
    QCOMPARE(m_opened[0].first, QStringLiteral("TFSendOneSms"));
    QCOMPARE(m_opened[0].second.value(QStringLiteral("mode")).toString(), QStringLiteral("view"));
    QCOMPARE(m_opened[0].second.value(QStringLiteral("mobileNo")).toString(), QStringLiteral("13800000001"));
    QCOMPARE(m_opened[0].second.value(QStringLiteral("text")).toString(), QStringLiteral("生日快乐"));
    QCOMPARE(ReceivedSms::unreadCount(), 3);

    // A reply goes to every chosen sender once.
    w.grid()->selectAllRows();
    QTest::mouseClick(button(w, "BB_reply"), Qt::LeftButton);
    QCOMPARE(m_opened.size(), 2);
    QCOMPARE(m_opened[1].second.value(QStringLiteral("mobileNo")).toString(),
             QStringLiteral("13300000003;13000000002;13800000001"));
    // A reply passes no mode and no text.
    QCOMPARE(m_opened[1].second.value(QStringLiteral("mode")).toString(), QString());
    QCOMPARE(m_opened[1].second.value(QStringLiteral("text")).toString(), QString());

    // Forwarding takes the current message's text and no number.
    w.grid()->setCurrentRow(1);
    QTest::mouseClick(button(w, "BB_forward"), Qt::LeftButton);
    QCOMPARE(m_opened.size(), 3);
    QCOMPARE(m_opened[2].second.value(QStringLiteral("mode")).toString(), QStringLiteral("forward"));
    QCOMPARE(m_opened[2].second.value(QStringLiteral("text")).toString(), QStringLiteral("50% off"));
    QCOMPARE(m_opened[2].second.value(QStringLiteral("mobileNo")).toString(), QString());
}

void tst_TFRecieveSms::customerEditorShowsOneNumber()
{
    seedFour();
    // What the customer editor's "已收短信" hands over.
    TFRecieveSms w({{QStringLiteral("customId"), 7}, {QStringLiteral("mobileNo"), QStringLiteral("13800000001")}});
    QCOMPARE(texts(w), (QStringList{"生日快乐", "再见"}));
}

void tst_TFRecieveSms::viewCustomer_data()
{
    QTest::addColumn<int>("customers"); // with the sender's number
    QTest::newRow("stranger") << 0;
    QTest::newRow("one customer") << 1;
    QTest::newRow("two customers") << 2;
}

void tst_TFRecieveSms::viewCustomer()
{
    QFETCH(int, customers);
    // A category row is needed because each customer is saved with a nodeId.
    const qint64 node = Sql::lastInsertId(
        Sql::exec(QStringLiteral("INSERT INTO S_ClassType(nodeName) VALUES(?)"), {QStringLiteral("老客户")}));
    QList<qint64> ids;
    for (int i = 0; i < customers; ++i) {
        CustomerRepository::SaveRequest r;
        r.changes = {{QStringLiteral("nodeId"), node},
                     {QStringLiteral("CustomName"), QStringLiteral("客户%1").arg(i)},
                     {QStringLiteral("mobileNo"), QStringLiteral("13800000001")}};
        // Keys are kept in save order to compare with the list handed to the search window.
        ids << CustomerRepository::save(r).customId;
    }
    // Another customer whose number merely contains the sender's is not the sender.
    CustomerRepository::SaveRequest other;
    other.changes = {{QStringLiteral("nodeId"), node},
                     {QStringLiteral("CustomName"), QStringLiteral("别人")},
                     {QStringLiteral("mobileNo"), QStringLiteral("138000000012")}};
    CustomerRepository::save(other);
    // The message keeps the placeholder name, category and company.
    receive({"13800000001", "2026-03-01 08:00:00", "你好"});
    recordOpenings();
    TFRecieveSms w;
    // The window is not shown; the button is clicked directly on the current row.
    w.grid()->setCurrentRow(0);
    QTest::mouseClick(button(w, "BB_viewCustomer"), Qt::LeftButton);
    // With no match the window only prompts and opens nothing.
    if (customers == 0) {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("没有该号码的客户资料。"));
        return;
    }
    QCOMPARE(m_opened.size(), 1);
    // One match opens the editor on that customer; several open the search window with all their
    // keys in creation order.
    if (customers == 1) {
        QCOMPARE(m_opened[0].first, QStringLiteral("TFEditPerson"));
        QCOMPARE(m_opened[0].second.value(QStringLiteral("customId")).toLongLong(), ids.first());
        QCOMPARE(m_opened[0].second.value(QStringLiteral("title")).toString(), QStringLiteral("客户资料"));
    } else {
        QCOMPARE(m_opened[0].first, QStringLiteral("TFSearchPerson"));
        QVariantList expected;
        for (const qint64 id : ids)
            expected << id;
        QCOMPARE(m_opened[0].second.value(QStringLiteral("customIds")).toList(), expected);
    }
}

void tst_TFRecieveSms::copyToCustomers()
{
    // The category the editor can be given when the sender is saved.
    const qint64 node = Sql::lastInsertId(
        Sql::exec(QStringLiteral("INSERT INTO S_ClassType(nodeName) VALUES(?)"), {QStringLiteral("新朋友")}));
    receive({"13000000002", "2026-03-02 10:00:00", "我是王五", "未知", "未知", "未知", "联通"});
    TFRecieveSms w;
    w.grid()->setCurrentRow(0);

    // Declined: nothing is added and the list stays as it was.
    onDialog<TFEditPerson>([&](TFEditPerson &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("编辑人员信息"));
        QVERIFY(d.isAddMode());
        QCOMPARE(d.categoryBox()->currentText(), QStringLiteral("请选择目录"));
        QCOMPARE(d.text(QStringLiteral("mobileNo")), QStringLiteral("13000000002"));
        QCOMPARE(d.text(QStringLiteral("MobileType")), QStringLiteral("联通"));
        // A stranger's placeholder is no name.
        QCOMPARE(d.text(QStringLiteral("CustomName")), QString());
        auto *mobile = qobject_cast<QLineEdit *>(d.box(QStringLiteral("mobileNo")));
        QVERIFY(mobile && mobile->isReadOnly());
        m_home->prompt().plan({Prompt::No}); // "客户资料已经被修改，是否保存？"
    });
    QTest::mouseClick(button(w, "BB_copyCustomer"), Qt::LeftButton);
    // Nothing was added.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo")), 0);

    // Saved: the customer has the sender's number and the list shows the sender by name.
    onDialog<TFEditPerson>([&](TFEditPerson &d) {
        d.categoryBox()->setCurrentIndex(d.categoryBox()->findData(node));
        d.setText(QStringLiteral("CustomName"), QStringLiteral("王五"));
        // Saving and closing adds the customer and returns to the list.
        d.BB_saveCloseClick();
    });
    QTest::mouseClick(button(w, "BB_copyCustomer"), Qt::LeftButton);
    // Exactly one customer now has the sender's number.
    QCOMPARE(CustomerRepository::idsWithMobile(QStringLiteral("13000000002")).size(), 1);
    // After the save the list shows the sender by the new name and category.
    QCOMPARE(w.model()->value(0, QStringLiteral("CustomName")).toString(), QStringLiteral("王五"));
    QCOMPARE(w.model()->value(0, QStringLiteral("nodeName")).toString(), QStringLiteral("新朋友"));
}

// Builds the application object and runs every private slot as a test.
QTEST_MAIN(tst_TFRecieveSms)
#include "tst_TFRecieveSms.moc"
