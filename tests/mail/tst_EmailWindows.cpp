/*
 * Tests the mail account editor and the account list window offscreen: registration, defaults,
 * validators, filling fields from the address, save checks, the account test, and the list's edit,
 * append, delete and pause settings. Each test makes its own TestHome, whose prompt records
 * message boxes and gives planned answers, and reads accounts back through MailAccountStore. The
 * account test goes through SmtpProbe's runner. init empties that runner before every test. Tests
 * then install either a timer-driven fake or, through registerMailWindows, the program's runner
 * against a local SmtpTestServer.
 */
#include "SmtpTestServer.h"
#include "TestHome.h"

#include "app/ui/WindowRegistry.h"
#include "data/Sql.h"
#include "mail/MailAccountStore.h"
#include "mail/SmtpProbe.h"
#include "mail/ui/MailWindows.h"
#include "mail/ui/TFEmailSetup.h"
#include "mail/ui/TFManEmailAcount.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QtTest>

namespace {

QLineEdit *field(QWidget *w, const char *name)
{
    // Returns null when no line edit has that object name.
    return w->findChild<QLineEdit *>(QLatin1String(name));
}

void fill(TFEmailSetup &w, const QHash<QString, QString> &values)
{
    // Keys are object names, converted to Latin-1 for the lookup and filled in the hash's own
    // order.
    for (auto it = values.begin(); it != values.end(); ++it)
        field(&w, it.key().toLatin1().constData())->setText(it.value());
}

QHash<QString, QString> goodFields()
{
    // Passes every save check without a question; newAccountDefaults saves it and sees only the
    // completion message.
    return {{"edEmailAddress", "zhang@163.com"},
            {"edUserName", "zhang"},
            {"edPassword", "secret"},
            {"edSmtpHost", "smtp.163.com"},
            {"edPort", "25"}};
}

} // namespace

class tst_EmailWindows : public QObject
{
    Q_OBJECT

private slots:
    // An empty runner means no sender is available; testWithoutSender depends on it, and it undoes
    // the runner that testAgainstLocalServer installs.
    void init() { SmtpProbe::setRunner({}); }
    void registered();
    void newAccountDefaults();
    void autoFill_data();
    void autoFill();
    void saveChecks_data();
    void saveChecks();
    void intervalKeptAsTyped();
    void emptyPortIsAnnounced();
    void editClearsTestResult();
    void testWithoutSender();
    void testRunsWithoutBlocking_data();
    void testRunsWithoutBlocking();
    void testAgainstLocalServer_data();
    void testAgainstLocalServer();
    void listWindow();
};

void tst_EmailWindows::registered()
{
    // Clearing first makes has() depend on registerMailWindows alone.
    WindowRegistry::clear();
    registerMailWindows();
    QVERIFY(WindowRegistry::has(QStringLiteral("TFManEmailAcount")));
    QVERIFY(WindowRegistry::has(QStringLiteral("TFEmailSetup")));
}

void tst_EmailWindows::newAccountDefaults()
{
    TestHome home;
    TFEmailSetup w;
    QCOMPARE(w.windowTitle(), QStringLiteral("邮件设置"));
    QCOMPARE(field(&w, "edPort")->text(), QStringLiteral("25"));
    QCOMPARE(field(&w, "edInterval")->text(), QStringLiteral("1"));
    QCOMPARE(field(&w, "edPerConnection")->text(), QStringLiteral("5"));
    QVERIFY(!w.findChild<QCheckBox *>(QStringLiteral("cbDefault"))->isChecked());
    QCOMPARE(field(&w, "edPassword")->echoMode(), QLineEdit::Password);
    // Each sample must be refused outright (Invalid, not Intermediate): a non-ASCII address, a
    // space in the reply address, a plus in the login, a letter in the port, an interval of 12 and
    // a per-connection count of 100.
    for (const auto &[name, text] : {std::pair{"edEmailAddress", "张@x.com"},
                                     {"edReplyAddress", "a b@x.com"},
                                     {"edUserName", "a+b"},
                                     {"edPort", "2a"},
                                     {"edInterval", "12"},
                                     {"edPerConnection", "100"}}) {
        QString value = QString::fromUtf8(text);
        int pos = 0;
        QCOMPARE(field(&w, name)->validator()->validate(value, pos), QValidator::Invalid);
    }
    fill(w, goodFields());
    w.BB_saveClick();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(home.prompt().texts(), QStringList{QStringLiteral("保存完成！")});
    // With the default box unchecked, userDefField5 holds 否.
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT userDefField5 FROM S_EmailSetup")).toString(), QStringLiteral("否"));
}

void tst_EmailWindows::autoFill_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("showNameBefore");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("showName");
    QTest::newRow("address") << "wang.li@sina.com.cn"
                             << ""
                             << "wang.li"
                             << "smtp.sina.com.cn"
                             << "收件人看到的姓名";
    // A show name already typed is kept.
    QTest::newRow("name kept") << "a@qq.com"
                               << "王丽"
                               << "a"
                               << "smtp.qq.com"
                               << "王丽";
    QTest::newRow("no at sign") << "wangli"
                                << ""
                                << ""
                                << ""
                                << "";
    QTest::newRow("other characters refused") << "a b@q!q.com"
                                              << ""
                                              << "ab"
                                              << "smtp.qq.com"
                                              << "收件人看到的姓名";
}

void tst_EmailWindows::autoFill()
{
    QFETCH(QString, typed);
    QFETCH(QString, showNameBefore);
    QFETCH(QString, user);
    QFETCH(QString, host);
    QFETCH(QString, showName);
    TestHome home;
    TFEmailSetup w;
    field(&w, "edShowName")->setText(showNameBefore);
    QTest::keyClicks(field(&w, "edEmailAddress"), typed); // through the character filter
    // Called directly in place of the field losing focus.
    w.edEmailAddressExit();
    QCOMPARE(field(&w, "edUserName")->text(), user);
    QCOMPARE(field(&w, "edSmtpHost")->text(), host);
    QCOMPARE(field(&w, "edShowName")->text(), showName);

    // leaving the field again without a change fills nothing
    field(&w, "edUserName")->setText(QStringLiteral("mine"));
    w.edEmailAddressExit();
    // The login typed after the first fill survives the second exit.
    QCOMPARE(field(&w, "edUserName")->text(), QStringLiteral("mine"));
}

void tst_EmailWindows::saveChecks_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<Prompt::Answer>>("answers");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("focus"); // empty: saved
    const QString askAddress = QStringLiteral("您输入的Email地址可能有误，现在核对吗？");
    const QString askUser = QStringLiteral("您输入的邮件账户名可能有误，现在核对吗？");
    const QString done = QStringLiteral("保存完成！");
    using A = QList<Prompt::Answer>;

    // The address, reply address, login and password are checked in that order. A Yes to a
    // question stops the save and focuses the doubtful field, and a No goes on to the next check.
    QTest::newRow("no address") << ""
                                << ""
                                << "u"
                                << "p" << A{} << QStringList{"请填写Email地址"} << "edEmailAddress";
    QTest::newRow("bad address, check it") << "a@b"
                                           << ""
                                           << "a"
                                           << "p" << A{Prompt::Yes} << QStringList{askAddress} << "edEmailAddress";
    QTest::newRow("bad address, go on") << "a@b"
                                        << ""
                                        << "a"
                                        << "p" << A{Prompt::No} << QStringList{askAddress, done} << "";
    // The reply address is questioned with the same text as the sender address.
    QTest::newRow("bad reply, check it") << "a@b.com"
                                         << "r@"
                                         << "a"
                                         << "p" << A{Prompt::Yes} << QStringList{askAddress} << "edReplyAddress";
    QTest::newRow("odd login, check it") << "a@b.com"
                                         << ""
                                         << "bob"
                                         << "p" << A{Prompt::Yes} << QStringList{askUser} << "edUserName";
    QTest::newRow("odd login, go on") << "a@b.com"
                                      << ""
                                      << "bob"
                                      << "p" << A{Prompt::No} << QStringList{askUser, done} << "";
    QTest::newRow("whole address as login") << "a@b.com"
                                            << "r@b.com"
                                            << "a@b.com"
                                            << "p" << A{} << QStringList{done} << "";
    const QString refused = QStringLiteral("邮件地址含有控制字符或尖括号，不能使用：");
    // Control characters and angle brackets are refused with no question and nothing saved; the
    // box shows the CR LF as the visible characters \r\n, not as a line break.
    QTest::newRow("line break in the address")
        << "a@b.com\r\nRSET"
        << ""
        << "a"
        << "p" << A{} << QStringList{refused + "a@b.com\\r\\nRSET"} << "edEmailAddress";
    QTest::newRow("bracket in the reply")
        << "a@b.com"
        << "r@b.com> NOTIFY=NEVER"
        << "a"
        << "p" << A{} << QStringList{refused + "r@b.com> NOTIFY=NEVER"} << "edReplyAddress";
    QTest::newRow("no password") << "a@b.com"
                                 << ""
                                 << "a"
                                 << "" << A{} << QStringList{"请填写密码"} << "edPassword";
    // Three No answers pass both address questions and the login question in turn; the save then
    // stops at the empty password.
    QTest::newRow("all questions, then no password")
        << "a@b"
        << "r@"
        << "x"
        << "" << A{Prompt::No, Prompt::No, Prompt::No} << QStringList{askAddress, askAddress, askUser, "请填写密码"}
        << "edPassword";
}

void tst_EmailWindows::saveChecks()
{
    QFETCH(QString, address);
    QFETCH(QString, reply);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QList<Prompt::Answer>, answers);
    QFETCH(QStringList, boxes);
    QFETCH(QString, focus);
    TestHome home;
    TFEmailSetup w;
    w.show();
    // The window must be active for QApplication::focusWidget to report where a failed check put
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    fill(w, {{"edEmailAddress", address}, {"edReplyAddress", reply}, {"edUserName", user}, {"edPassword", password}});
    home.prompt().plan(answers);
    w.BB_saveClick();
    QCOMPARE(home.prompt().texts(), boxes);
    // An empty focus marks a row whose save went through, so only those rows leave an account in
    // the store.
    QCOMPARE(MailAccountStore::isEmpty(), !focus.isEmpty());
    if (!focus.isEmpty())
        QCOMPARE(QApplication::focusWidget(), field(&w, focus.toLatin1().constData()));
}

void tst_EmailWindows::intervalKeptAsTyped()
{
    TestHome home;
    TFEmailSetup w;
    fill(w, goodFields());
    // Interval and per-connection count are stored as typed text, so the cleared count is saved
    // empty rather than as the default 5.
    field(&w, "edInterval")->setText(QStringLiteral("3"));
    field(&w, "edPerConnection")->setText(QString());
    w.BB_saveClick();
    const MailAccount saved = MailAccountStore::all().value(0);
    QCOMPARE(saved.intervalSeconds, QStringLiteral("3"));
    QCOMPARE(saved.mailsPerConnection, QString());
}

void tst_EmailWindows::emptyPortIsAnnounced()
{
    TestHome home;
    TFEmailSetup w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QLineEdit *port = field(&w, "edPort");
    port->setFocus();
    port->clear();
    // Moving the focus off the cleared port field raises the message; QTRY_COMPARE polls until the
    // focus is back on the port field.
    field(&w, "edPassword")->setFocus(); // leaving the empty field
    QCOMPARE(home.prompt().texts(), QStringList{QStringLiteral("请填写端口号，默认为25")});
    QTRY_COMPARE(QApplication::focusWidget(), port);
}

void tst_EmailWindows::editClearsTestResult()
{
    TestHome home;
    MailAccount a;
    a.emailAddress = QStringLiteral("a@b.com");
    a.userName = QStringLiteral("a");
    a.password = QStringLiteral("pw");
    a.testResult = QStringLiteral("成功");
    a.isDefault = true;
    MailAccountStore::save(a);
    // Opening by id loads the stored password and default flag into the form.
    TFEmailSetup w(a.id);
    QCOMPARE(field(&w, "edPassword")->text(), QStringLiteral("pw"));
    QVERIFY(w.findChild<QCheckBox *>(QStringLiteral("cbDefault"))->isChecked());
    w.BB_saveClick();
    // Saving an edited account clears its stored test result and updates the same record instead
    // of adding a second one.
    QCOMPARE(MailAccountStore::find(a.id)->testResult, QString());
    QCOMPARE(MailAccountStore::all().size(), 1);
}

void tst_EmailWindows::testWithoutSender()
{
    TestHome home;
    TFEmailSetup w;
    fill(w, goodFields());
    // With no runner installed, the test shows the unavailable message, records no result and is
    // not left running.
    w.BB_testClick();
    QCOMPARE(home.prompt().texts(), QStringList{SmtpProbe::unavailableMessage()});
    QCOMPARE(w.account().testResult, QString());
    QVERIFY(!w.testRunning());
}

void tst_EmailWindows::testRunsWithoutBlocking_data()
{
    QTest::addColumn<int>("outcome");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    using O = SmtpProbe::Result::Outcome;
    // Each outcome gives one message and one stored result. The connect message adds the SSL note
    // only when the result's tlsConnect is set, even though the SSL box is checked in every row.
    QTest::newRow("passed") << int(O::Passed) << false << ""
                            << "身份验证通过。"
                            << "成功";
    QTest::newRow("connect") << int(O::ConnectFailed) << false << "refused"
                             << "连接服务器失败：smtp.163.com端口:25\n\r\n\r错误信息：refused"
                             << "失败";
    QTest::newRow("tls connect") << int(O::ConnectFailed) << true << "timeout"
                                 << "连接服务器失败：smtp.163.com端口:25,SSL连接。\n\r\n\r错误信息：timeout"
                                 << "失败";
    QTest::newRow("auth") << int(O::AuthFailed) << false << "535 bad"
                          << "身份验证失败：\r\n535 bad"
                          << "失败";
    QTest::newRow("tls auth") << int(O::TlsAuthFailed) << false << "535 bad"
                              << "SSL身份验证失败：\r\n535 bad"
                              << "失败";
}

void tst_EmailWindows::testRunsWithoutBlocking()
{
    QFETCH(int, outcome);
    QFETCH(bool, tls);
    QFETCH(QString, detail);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    TestHome home;
    SmtpProbe::Request seen;
    SmtpProbe::setRunner([&](const SmtpProbe::Request &request, QObject *context, SmtpProbe::Done done) {
        seen = request;
        // The fake answers 20 ms later through a timer on the window's context, so BB_testClick
        // returns first and the test sees the window mid-run.
        QTimer::singleShot(20, context, [=] {
            SmtpProbe::Result r;
            r.outcome = SmtpProbe::Result::Outcome(outcome);
            r.tlsConnect = tls;
            r.detail = detail;
            done(r);
        });
    });
    TFEmailSetup w;
    fill(w, goodFields());
    w.findChild<QCheckBox *>(QStringLiteral("cbIsSSL"))->setChecked(true);
    w.BB_testClick();
    QVERIFY(w.testRunning()); // the window goes on while the test runs
    // The test button stays disabled while a run is in progress.
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("BB_test"))->isEnabled());
    QVERIFY(home.prompt().texts().isEmpty());
    QCOMPARE(seen.host, QStringLiteral("smtp.163.com"));
    QCOMPARE(seen.password, QStringLiteral("secret"));
    QVERIFY(seen.ssl);
    // Polling runs the event loop until the timer fires and done delivers the result.
    QTRY_VERIFY(!w.testRunning());
    QCOMPARE(home.prompt().texts(), QStringList{message});
    QCOMPARE(w.account().testResult, stored);
    QVERIFY(MailAccountStore::isEmpty()); // written only with the account
    home.prompt().clear();
    w.BB_saveClick();
    // The result held on the window is written when the account is saved.
    QCOMPARE(MailAccountStore::all().value(0).testResult, stored);
}

void tst_EmailWindows::testAgainstLocalServer_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    QTest::newRow("accepted") << "secret-pw"
                              << "身份验证通过。"
                              << "成功";
    QTest::newRow("refused") << "wrong"
                             << "身份验证失败：\r\n535"
                             << "失败";
}

void tst_EmailWindows::testAgainstLocalServer()
{
    QFETCH(QString, password);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    TestHome home;
    SmtpTestServer::Config config;
    config.users = {QStringLiteral("shop:secret-pw")};
    // The local server accepts user shop with password secret-pw, and its port comes from the
    // started process.
    SmtpTestServer server(config);
    registerMailWindows(); // the program's runner
    TFEmailSetup w;
    fill(w, {{"edEmailAddress", "shop@example.com"},
             {"edUserName", "shop"},
             {"edPassword", password},
             {"edSmtpHost", "127.0.0.1"},
             {"edPort", server.portText()}});
    w.BB_testClick();
    QVERIFY(w.testRunning());
    // A real SMTP exchange gets up to 30 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!w.testRunning(), 30000);
    QCOMPARE(home.prompt().texts().size(), 1);
    // Compared by prefix because the refused message goes on after 535 with whatever the server
    // replied.
    QVERIFY2(home.prompt().lastText().startsWith(message), qPrintable(home.prompt().lastText()));
    QCOMPARE(w.account().testResult, stored);
}

void tst_EmailWindows::listWindow()
{
    TestHome home;
    for (auto [address, isDefault] : {std::pair{"a@x.com", false}, {"b@x.com", true}}) {
        MailAccount a;
        a.emailAddress = QString::fromLatin1(address);
        a.password = QStringLiteral("p");
        a.isDefault = isDefault;
        MailAccountStore::save(a);
    }
    QStringList opened;
    int editorAnswer = QDialog::Rejected;
    // Records name:id for every window the list opens and answers editorAnswer instead of showing
    // anything.
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
        opened << name + QLatin1Char(':') + args.value(QStringLiteral("id")).toString();
        return editorAnswer;
    });

    {
        TFManEmailAcount w;
        QCOMPARE(w.windowTitle(), QStringLiteral("邮件账户"));
        auto *grid = w.findChild<QTableView *>(QStringLiteral("grdAccounts"));
        QCOMPARE(grid->model()->rowCount(), 2);
        // The default account is listed first, and its first column shows 是.
        QCOMPARE(grid->model()->index(0, 1).data().toString(), QStringLiteral("b@x.com"));
        QCOMPARE(grid->model()->index(0, 0).data().toString(), QStringLiteral("是"));
        grid->selectRow(1);
        // Edit opens the editor with the selected row's id; append opens it with an empty id.
        w.BB_editClick(); // editor cancelled: nothing changed
        w.BB_appendClick();
        QCOMPARE(opened,
                 (QStringList{"TFEmailSetup:" + QString::number(MailAccountStore::all().at(1).id), "TFEmailSetup:"}));
        w.reject();
        // With the editor cancelled and nothing deleted, closing gives Rejected.
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
    {
        TFManEmailAcount w;
        auto *grid = w.findChild<QTableView *>(QStringLiteral("grdAccounts"));
        grid->selectRow(0);
        // Delete asks first: No keeps both rows, and Yes removes the selected default account.
        home.prompt().plan({Prompt::No});
        w.BB_deleteClick();
        QCOMPARE(grid->model()->rowCount(), 2);
        home.prompt().plan({Prompt::Yes});
        w.BB_deleteClick();
        QCOMPARE(home.prompt().count(QStringLiteral("确定要删除所选记录吗？")), 2);
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(MailAccountStore::all().value(0).emailAddress, QStringLiteral("a@x.com"));
        w.findChild<QSpinBox *>(QStringLiteral("edPauseAfter"))->setValue(40);
        w.findChild<QSpinBox *>(QStringLiteral("edPauseMinutes"))->setValue(3);
        QCOMPARE(MailAccountStore::pauseSettings().afterMails, QString()); // saved when the window closes
        w.reject();
        QCOMPARE(w.result(), int(QDialog::Accepted)); // a row was deleted
    }
    // Closing saved the pause values as text.
    QCOMPARE(MailAccountStore::pauseSettings().afterMails, QStringLiteral("40"));
    QCOMPARE(MailAccountStore::pauseSettings().minutes, QStringLiteral("3"));
    {
        // An append whose editor returns Accepted is enough for the list to return Accepted.
        editorAnswer = QDialog::Accepted;
        TFManEmailAcount w;
        // The saved pause value is loaded back into the spin box.
        QCOMPARE(w.findChild<QSpinBox *>(QStringLiteral("edPauseAfter"))->value(), 40);
        w.BB_appendClick();
        w.reject();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    // Resets the opener, whose lambda holds references to locals of this test.
    WindowRegistry::setOpener({});
}

QTEST_MAIN(tst_EmailWindows)
#include "tst_EmailWindows.moc"
