/*
 * Exercises the login dialog. Users are seeded straight into S_User through Sql and chosen by id
 * in the combo box, then the OK handler is called and the dialog result, the loggedIn signal, the
 * prompts and Session are checked. Password rows cover hashed, clear-text and NULL stored values.
 * Other cases check that rights are loaded, that repeated wrong passwords impose a delay measured
 * by an injected clock, and that a remembered user logs in without a typed password until the
 * stored password changes. Each case ends with Session::clear so no logged-in user carries into
 * the next.
 */
#include "app/RememberedLogin.h"
#include "app/Session.h"
#include "app/ui/TFLogin.h"
#include "common/PasswordHash.h"
#include "data/DataModule.h"
#include "data/Sql.h"

#include "TestHome.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

class tst_TFLogin : public QObject
{
    Q_OBJECT
private slots:
    // Settings written during a test go to a temporary directory; the directory lives as long as
    // the test object, so every test in the run shares it.
    void init() { qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8()); }
    void password_data();
    void password();
    void rightsAreLoadedAtLogIn();
    void guessingIsSlowedDown();
    void rememberedLogInWithoutThePassword();
    void autoLogInWithInstallSwitch();

private:
    QTemporaryDir m_config;
};

namespace {
// An invalid variant is bound as Sql::nullText(). A non-empty flag names a column that is set to
// -1 for the new row, and the name is spliced into the SQL by arg. Returns the new User_Id.
int addUser(const QString &name, const QVariant &stored, const QString &flag = QString())
{
    QSqlQuery q = Sql::exec(QStringLiteral("INSERT INTO S_User (user_name, user_Pass) VALUES (?, ?)"),
                            {name, stored.isValid() ? stored : Sql::nullText()});
    const int id = int(Sql::lastInsertId(q));
    if (!flag.isEmpty())
        Sql::run(QStringLiteral("UPDATE S_User SET %1 = -1 WHERE User_Id = ?").arg(flag), {id});
    return id;
}
void choose(TFLogin &w, int id, const QString &typed)
{
    // The user is selected by item data, which is the id, not by the shown name.
    w.cbUser->setCurrentIndex(w.cbUser->findData(id));
    w.Epass->setText(typed);
}
} // namespace

void tst_TFLogin::password_data()
{
    QTest::addColumn<QVariant>("stored"); // "#hash:x" is stored hashed
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("ok");
    QTest::newRow("right") << QVariant("#hash:s3cret") << "s3cret" << true;
    QTest::newRow("wrong") << QVariant("#hash:s3cret") << "secret" << false;
    // The typed text must be compared as a value, so quote tricks fail whether the stored password
    // is hashed or clear.
    QTest::newRow("injection") << QVariant("#hash:s3cret") << "x' or 'a'='a" << false;
    QTest::newRow("injection on clear text") << QVariant("s3cret") << "x' or 'a'='a" << false;
    // A NULL stored password accepts an empty box or one holding only spaces, but refuses any
    // typed text.
    QTest::newRow("null, empty box") << QVariant() << "" << true;
    QTest::newRow("null, spaces") << QVariant() << "  " << true;
    QTest::newRow("null, typed") << QVariant() << "abc" << false;
}

void tst_TFLogin::password()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, typed);
    QFETCH(bool, ok);
    TestHome home;
    // mid(6) drops the six-character marker, so "#hash:s3cret" becomes the hash of "s3cret".
    if (stored.toString().startsWith(QStringLiteral("#hash:")))
        stored = PasswordHash::hash(stored.toString().mid(6));
    const int id = addUser(QStringLiteral("店员"), stored);
    TFLogin w;
    QSignalSpy spy(&w, &TFLogin::loggedIn);
    choose(w, id, typed);
    w.BB_okClick();
    // Success means four things together: Accepted, one loggedIn emission, no wrong-password
    // prompt and the session user set; failure means the reverse of each.
    QCOMPARE(w.result() == QDialog::Accepted, ok);
    QCOMPARE(spy.size(), ok ? 1 : 0);
    QCOMPARE(home.prompt().shown(QStringLiteral("密码错误！")), !ok);
    QCOMPARE(Session::userName(), ok ? QStringLiteral("店员") : QString());
    Session::clear();
}

void tst_TFLogin::rightsAreLoadedAtLogIn()
{
    TestHome home;
    const int id = addUser(QStringLiteral("短信禁止"), QVariant(), QStringLiteral("L5"));
    TFLogin w;
    choose(w, id, QString());
    w.BB_okClick();
    // The L5 column set to -1 by addUser reads as forbidden after login, while L1, left at its
    // default, does not.
    QVERIFY(DataModule::instance().isForbidden(QStringLiteral("L5")));
    QVERIFY(!DataModule::instance().isForbidden(QStringLiteral("L1")));
    QCOMPARE(w.userId(), id);
    Session::clear();
}

void tst_TFLogin::guessingIsSlowedDown()
{
    TestHome home;
    const int id = addUser(QStringLiteral("甲"), PasswordHash::hash(QStringLiteral("right")));
    qint64 now = 0;
    TFLogin w;
    // The clock becomes a lambda reading now, which stays 0 through the four wrong tries.
    w.setClock([&] { return now; });
    for (int i = 0; i < 4; ++i) {
        choose(w, id, QStringLiteral("wrong"));
        w.BB_okClick();
    }
    QCOMPARE(home.prompt().count(QStringLiteral("密码错误！")), 4);
    // Even the right password waits out the delay.
    choose(w, id, QStringLiteral("right"));
    // The fifth try is refused with the too-many-tries message although the password is right.
    w.BB_okClick();
    QVERIFY(w.result() != QDialog::Accepted);
    QVERIFY(home.prompt().lastText().startsWith(QStringLiteral("密码错误次数过多")));
    // Moving the clock on by 1000 is enough for the same click to be accepted.
    now += 1000;
    w.BB_okClick();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    Session::clear();
}

void tst_TFLogin::rememberedLogInWithoutThePassword()
{
    TestHome home;
    const int id = addUser(QStringLiteral("乙"), PasswordHash::hash(QStringLiteral("pw")));
    {
        TFLogin w;
        w.show();
        w.cbUser->setCurrentIndex(w.cbUser->findData(id));
        QTest::keyClicks(w.Epass, QStringLiteral("pw"));
        // The click checks the remember box before the login.
        w.cbRemember->click();
        w.BB_okClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    QCOMPARE(RememberedLogin::rememberedUser(), id);
    {
        TFLogin w;
        w.show();
        QCOMPARE(w.cbUser->currentData().toInt(), id);
        QVERIFY(w.cbRemember->isChecked());
        QVERIFY(w.Epass->text().isEmpty()); // the password itself is never kept
        // The empty box is accepted because the user was remembered.
        w.BB_okClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    // A changed password voids the remembered log-in.
    Sql::run(QStringLiteral("UPDATE S_User SET user_Pass = ? WHERE User_Id = ?"),
             {PasswordHash::hash(QStringLiteral("new")), id});
    {
        TFLogin w;
        w.show();
        // The remembered user is preselected again with an empty box, but the changed hash now
        // makes the login fail.
        w.BB_okClick();
        QVERIFY(w.result() != QDialog::Accepted);
        QVERIFY(home.prompt().shown(QStringLiteral("密码错误！")));
    }
    Session::clear();
}

void tst_TFLogin::autoLogInWithInstallSwitch()
{
    TestHome home;
    const int id = addUser(QStringLiteral("丙"), PasswordHash::hash(QStringLiteral("pw")));
    QVERIFY(RememberedLogin::save(id));
    // With true as the second argument, showing the dialog emits nothing at once; loggedIn arrives
    // later from the event loop, within the 3000 ms wait, carrying the saved id.
    TFLogin w(nullptr, true);
    QSignalSpy spy(&w, &TFLogin::loggedIn);
    w.show();
    QCOMPARE(spy.size(), 0);
    QVERIFY(spy.wait(3000));
    QCOMPARE(spy.first().at(0).toInt(), id);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    Session::clear();
}

QTEST_MAIN(tst_TFLogin)
#include "tst_TFLogin.moc"
