/*
 * Drives the incoming-call pop-ups end to end: simulated phone and caller-ID box write lines,
 * IncomingCallService looks the number up and logs it in S_TelRecord, and IncomingCallPopups turns
 * the result into an editor or a search window. Each test gets a fresh TestHome, devices, service
 * and popups in init() and loses them in cleanup(), so tests share no state. The service reads the
 * communication settings through a lambda over m_state, so a test sets m_state fields before
 * making the device ring. waitPopup() takes shown windows from the popupShown spy in order, and
 * URLs the popups would open are collected in m_urls instead.
 */
#include "SimCallDevices.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "calls/IncomingCallService.h"
#include "calls/PhoneLineHandler.h"
#include "calls/ui/IncomingCallPopups.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/SearchWindows.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QUrlQuery>
#include <QtTest>

// The windows that incoming calls open, from the simulated phone and caller-ID box on pseudo-terminals.
class tst_CallPopups : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void editorOpens_data();
    void editorOpens();
    void severalCustomersOpenTheSearch();
    void strangerWithoutNewRecordOnlyLogsAndSearchesTheWeb();
    void lockedScreenPopsUpAfterUnlock();
    void repeatedNumberReusesItsEditor();

private:
    void addCustomer(qint64 id, const QString &mobile, const QString &telephone);
    QWidget *waitPopup();
    qint64 rows() const { return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_TelRecord")); }

    TestHome *m_home = nullptr;
    SimCallDevices *m_devices = nullptr;
    SimPhone *m_phone = nullptr;     // m_devices->phone
    SimCallerIdBox *m_box = nullptr; // m_devices->box
    IncomingCallService *m_service = nullptr;
    IncomingCallPopups *m_popups = nullptr;
    // Records each window the popups show; waitPopup() consumes it front first.
    QSignalSpy *m_shown = nullptr;
    // Records each call the service has finished with, used where a call may show no window.
    QSignalSpy *m_handled = nullptr;
    // Every URL handed to the opener, in order; nothing is opened for real.
    QList<QUrl> m_urls;
    // Returned on every call of the state source, so changes made by a test before a call are what
    // the service sees.
    CommState m_state;
    // Category node created in init() that new customers go into and that is made the default.
    qint64 m_node = 0;
};

void tst_CallPopups::initTestCase()
{
    registerCustomersWindows();
    registerSearchWindows();
}

void tst_CallPopups::addCustomer(qint64 id, const QString &mobile, const QString &telephone)
{
    Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomId, nodeId, CustomName, mobileNo, ContactTel) "
                            "VALUES (?, ?, ?, ?, ?)"),
             {id, m_node, QStringLiteral("客户%1").arg(id), mobile, telephone});
}

void tst_CallPopups::init()
{
    m_home = new TestHome;
    m_devices = new SimCallDevices;
    m_phone = &m_devices->phone;
    m_box = &m_devices->box;
    QString error;
    QVERIFY2(m_devices->open(&error), qPrintable(error));
    m_state = CommState();
    m_urls.clear();
    m_service = new IncomingCallService(m_devices->phoneChannel(), m_devices->boxChannel());
    m_service->setStateSource([this] { return m_state; });
    // The send run is always reported idle, so a ring is never turned away as busy.
    m_service->phoneLine()->setSender([] { return false; }, [] {});
    m_popups = new IncomingCallPopups(m_service);
    // Replaces the real opener so web searches only land in m_urls.
    m_popups->setUrlOpener([this](const QUrl &url) { m_urls << url; });
    m_shown = new QSignalSpy(m_popups, &IncomingCallPopups::popupShown);
    m_handled = new QSignalSpy(m_service, &IncomingCallService::callHandled);

    // New records go to the default category.
    m_node = Sql::lastInsertId(Sql::exec(QStringLiteral("INSERT INTO S_ClassType(nodeName, prentId) VALUES(?, 0)"),
                                         {QStringLiteral("新客户")}));
    // Without a default node a new-record editor would have no category to save into.
    QVERIFY(CategoryTree::setDefaultNode(m_node));
    addCustomer(1, QStringLiteral("13912345678"), QString());
    // Customers 2 and 3 hold the same telephone written with a dash and with a space, so
    // 051265432100 finds two customers.
    addCustomer(2, QString(), QStringLiteral("0512-65432100"));
    addCustomer(3, QStringLiteral("13800000003"), QStringLiteral("0512 65432100"));
    // The number carries an extension after it; only the 8-digit part is expected to match and be
    // selected.
    addCustomer(4, QString(), QStringLiteral("010-88888888 转 12"));
}

void tst_CallPopups::cleanup()
{
    // Windows of a window go with it, so collect them first. Deleted while shown, with the focus in a field:
    // the editor must not run its field rules while it is torn down.
    QList<QPointer<QWidget>> windows;
    // Only dialogs are deleted; QPointer skips those already gone as children of a window deleted
    // earlier in the loop.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog *>(w))
            windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    delete m_shown;
    delete m_handled;
    delete m_popups;
    delete m_service;
    // The devices pointer is nulled while freed so it is never left dangling between tests.
    delete std::exchange(m_devices, nullptr);
    delete m_home;
}

QWidget *tst_CallPopups::waitPopup()
{
    // A window already recorded is used at once; otherwise up to 5 s are waited, and null means
    // nothing showed.
    if (m_shown->isEmpty() && !m_shown->wait(5000))
        return nullptr;
    // Taking the first entry means successive calls return windows in the order they were shown.
    return m_shown->takeFirst().at(0).value<QWidget *>();
}

void tst_CallPopups::editorOpens_data()
{
    QTest::addColumn<QString>("device"); // clip: the phone's +CLIP line; num: the caller-ID box
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<qint64>("customId");
    QTest::addColumn<QString>("focus");      // the box holding the number
    QTest::addColumn<QStringList>("filled"); // column=value pairs of a new record

    // The two editor captions: one for a known customer, one for a new record.
    const QString known = QStringLiteral("来电显示客户信息"), added = QStringLiteral("新来电添加客户");
    QTest::newRow("+86 mobile of a customer")
        << "clip" << QByteArray("+8613912345678") << known << qint64(1) << "mobileNo" << QStringList{};
    QTest::newRow("telephone of a customer")
        << "num" << QByteArray("01088888888") << known << qint64(4) << "ContactTel" << QStringList{};
    // A new mobile caller also gets a MobileType filled in for the number.
    QTest::newRow("new mobile caller") << "clip" << QByteArray("13300001111") << added << qint64(0) << "mobileNo"
                                       << QStringList{"mobileNo=13300001111", "MobileType=电信"};
    // 051287654321 is split into area code 0512 and local 87654321, stored in separate fields.
    QTest::newRow("new long-distance caller")
        << "num" << QByteArray("051287654321") << added << qint64(0) << "ContactTel"
        << QStringList{"ContactTel=87654321", "userDefField3=0512"};
    // A 7-digit local number goes to the telephone and leaves the mobile empty.
    QTest::newRow("new local caller") << "num" << QByteArray("7654321") << added << qint64(0) << "ContactTel"
                                      << QStringList{"ContactTel=7654321", "mobileNo="};
}

void tst_CallPopups::editorOpens()
{
    QFETCH(QString, device);
    QFETCH(QByteArray, number);
    QFETCH(qint64, customId);
    QFETCH(QString, focus);
    QFETCH(QStringList, filled);
    // Turning on new records makes a stranger open the new-customer editor instead of only being
    // logged.
    m_state.isAutoRecieve = true;
    if (device == QLatin1String("clip")) {
        // 145 is the +CLIP type of an international number, matching the +86 prefix.
        m_phone->clip(number, 145);
    } else {
        m_box->ring();
        m_box->number(number);
    }
    auto *editor = qobject_cast<TFEditPerson *>(waitPopup());
    QVERIFY(editor);
    QTEST(editor->windowTitle(), "caption");
    QVERIFY(editor->isVisible());
    QVERIFY(editor->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(editor->customId(), customId);
    // The box holding the caller's number is set bold in both known and new editors.
    QVERIFY(editor->box(focus)->font().bold());
    if (customId > 0) {
        QCOMPARE(editor->focusWidget(), editor->box(focus));
        // For customer 4, whose telephone is "010-88888888 转 12", the part that matched is what is
        // selected.
        if (auto *tel = qobject_cast<QLineEdit *>(editor->box(QStringLiteral("ContactTel"))); focus == "ContactTel")
            QCOMPARE(tel->selectedText(), QStringLiteral("88888888"));
    }
    for (const QString &pair : filled)
        QCOMPARE(editor->text(pair.section(QLatin1Char('='), 0, 0)), pair.section(QLatin1Char('='), 1));
    // Exactly one log row per call; a stranger is logged with -1 before any record exists.
    QCOMPARE(rows(), 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomId FROM S_TelRecord")).toLongLong(),
             customId > 0 ? customId : -1);
    // A new record is saved only after a name is given, and its telephone is stored as shown in
    // the editor.
    if (customId == 0) {
        // What was filled in is saved as the new customer's numbers.
        editor->setText(QStringLiteral("CustomName"), QStringLiteral("来电客户"));
        QVERIFY(editor->save());
        QVERIFY(editor->customId() > 0);
        const QVariant tel =
            Sql::scalar(QStringLiteral("SELECT ContactTel FROM S_CustomInfo WHERE CustomId = ?"), {editor->customId()});
        QCOMPARE(tel.toString(), editor->text(QStringLiteral("ContactTel")));
    }
}

void tst_CallPopups::severalCustomersOpenTheSearch()
{
    m_box->ring();
    m_box->number("051265432100");
    auto *chooser = qobject_cast<TFSearchPerson *>(waitPopup());
    QVERIFY(chooser);
    QVERIFY(chooser->isVisible());
    // Customers 2 and 3 share the number, so the search lists both rows.
    QCOMPARE(chooser->model()->rowCount(), 2);
    // The call is logged as -1 until one customer is chosen.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomId FROM S_TelRecord")).toLongLong(), qint64(-1));

    // Choosing customer 3 and editing opens its editor and rewrites the existing log row to 3; the
    // row count stays 1.
    chooser->grid()->setCurrentRow(chooser->model()->rowOfKey(qint64(3)));
    chooser->BB_editClick();
    auto *editor = qobject_cast<TFEditPerson *>(waitPopup());
    QVERIFY(editor);
    QCOMPARE(editor->customId(), qint64(3));
    QCOMPARE(editor->windowTitle(), QStringLiteral("来电显示客户信息"));
    QCOMPARE(rows(), 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomId FROM S_TelRecord")).toLongLong(), qint64(3));
}

void tst_CallPopups::strangerWithoutNewRecordOnlyLogsAndSearchesTheWeb()
{
    // Show-telephone on with new records off: the stranger is only logged and searched on the web.
    m_state.isShowTel = true;
    // The local origin is told before the number goes to the web site.
    QStringList memoAtSearch;
    QStringList memo;
    const auto listening =
        connect(m_service, &IncomingCallService::memo, this, [&memo](const QString &line) { memo << line; });
    // The opener snapshots the memo lines at the moment of the search, to check their order.
    m_popups->setUrlOpener([this, &memo, &memoAtSearch](const QUrl &url) {
        memoAtSearch = memo;
        m_urls << url;
    });
    // The lambdas hold references to locals, so they are disconnected and replaced before the
    // function returns, even on a failed check.
    const auto restore = qScopeGuard([this, listening] {
        disconnect(listening);
        m_popups->setUrlOpener([this](const QUrl &url) { m_urls << url; });
    });
    m_box->ring();
    m_box->number("051287654321");
    QVERIFY(m_handled->wait(5000));
    QCOMPARE(rows(), 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomId FROM S_TelRecord")).toLongLong(), qint64(-1));
    QTRY_COMPARE(m_urls.size(), 1);
    QCOMPARE(m_urls.first().path(), QStringLiteral("/search"));
    // The web query is the area code and local number separated by a space.
    QCOMPARE(QUrlQuery(m_urls.first()).queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded),
             QStringLiteral("0512 87654321"));
    QVERIFY2(memoAtSearch.filter(QStringLiteral("陌生来电")).join(QString()).contains(QStringLiteral("苏州")),
             qPrintable(memoAtSearch.join(QLatin1Char('|'))));

    // Pop-ups come in the order of the calls: the next call's editor is the first window shown.
    m_phone->clip("13912345678", 129);
    auto *editor = qobject_cast<TFEditPerson *>(waitPopup());
    QVERIFY(editor);
    QCOMPARE(editor->customId(), qint64(1));
    // The editor was the first window shown after the search, and no second search took place.
    QCOMPARE(m_shown->size(), 0);
    QCOMPARE(m_urls.size(), 1);
}

void tst_CallPopups::lockedScreenPopsUpAfterUnlock()
{
    // No screen-lock callback is set here; the shown dialog with this title is what holds the
    // pop-up back.
    QDialog login;
    login.setWindowTitle(QStringLiteral("系统登录"));
    login.show();
    m_phone->clip("+8613912345678", 145);
    QVERIFY(m_handled->wait(5000));
    QCOMPARE(rows(), 1);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomId FROM S_TelRecord")).toLongLong(), qint64(1));
    // The call is logged at once, while its pop-up waits for the dialog to go.
    QCOMPARE(m_service->waitingCount(), 1);
    QVERIFY(m_popups->editors().isEmpty());

    // Hiding the dialog releases the waiting call, which pops up without being logged again.
    login.hide();
    auto *editor = qobject_cast<TFEditPerson *>(waitPopup());
    QVERIFY(editor);
    QCOMPARE(editor->customId(), qint64(1));
    QCOMPARE(m_service->waitingCount(), 0);
    QCOMPARE(rows(), 1);
}

void tst_CallPopups::repeatedNumberReusesItsEditor()
{
    m_phone->clip("13912345678", 129);
    QWidget *first = waitPopup();
    QVERIFY(first);
    const QPoint firstPos = first->pos();
    // A second call from a number whose editor is open is reported as repeated instead of opening
    // a window.
    QSignalSpy repeated(m_service, &IncomingCallService::popupRepeated);
    m_phone->clip("13912345678", 129);
    QVERIFY(repeated.wait(5000));
    // Still one editor and one log row after the repeated call.
    QCOMPARE(m_popups->editors().size(), 1);
    QCOMPARE(rows(), 1);

    // Another caller's editor opens beside the first.
    m_phone->clip("13800000003", 129);
    QWidget *second = waitPopup();
    QVERIFY(second);
    // The next editor is offset by 40 and 20 pixels from the previous one.
    QCOMPARE(second->pos(), firstPos + QPoint(40, 20));

    // Once its editor is closed, the number pops up and is logged again.
    QVERIFY(first->close());
    QTRY_COMPARE(m_popups->editors().size(), 1);
    m_phone->clip("13912345678", 129);
    QVERIFY(waitPopup());
    // Three rows: the first call, the second caller and the call after the first editor closed;
    // the repeated call added none.
    QCOMPARE(rows(), 3);
}

QTEST_MAIN(tst_CallPopups)
#include "tst_CallPopups.moc"
