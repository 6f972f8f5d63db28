/*
 * Covers the login throttle's waits, a remembered-login token tied to the user's stored password,
 * the token file's permissions, and the autostart desktop entry. Each token test uses a fresh
 * TestHome. The autostart test points XDG_CONFIG_HOME at a temporary directory.
 */
#include "app/Autostart.h"
#include "app/LoginThrottle.h"
#include "app/RememberedLogin.h"
#include "app/Users.h"

#include "TestHome.h"

#include <QtTest>

class tst_LoginSecurity : public QObject
{
    Q_OBJECT
private slots:
    void throttle();
    void rememberedTokenIsBoundToTheStoredPassword();
    void rememberedTokenFileIsPrivate();
    void autostartEntry();
};

void tst_LoginSecurity::throttle()
{
    LoginThrottle t;
    // The first kFreeAttempts failures cause no wait at all.
    for (int i = 0; i < LoginThrottle::kFreeAttempts; ++i) {
        QCOMPARE(t.waitMs(1000), 0);
        t.failed(1000);
    }
    QCOMPARE(t.waitMs(1000), 0);
    t.failed(1000); // fourth failure: one second
    // The wait is counted from the failure's time: 1000 ms are owed at 1000, and none are left at
    // 2000.
    QCOMPARE(t.waitMs(1000), 1000);
    QCOMPARE(t.waitMs(2000), 0);
    t.failed(2000);
    // The next delayed failure doubles the wait to 2000 ms.
    QCOMPARE(t.waitMs(2000), 2000);
    for (int i = 0; i < 40; ++i)
        t.failed(5000);
    // Forty more failures reach the cap, kMaxDelayMs.
    QCOMPARE(t.waitMs(5000), LoginThrottle::kMaxDelayMs);
    // A success resets the throttle, so the next wait is zero.
    t.succeeded();
    QCOMPARE(t.waitMs(5000), 0);
}

void tst_LoginSecurity::rememberedTokenIsBoundToTheStoredPassword()
{
    TestHome home;
    const int admin = Users::list().first().id;
    Users::User other;
    other.name = QStringLiteral("乙");
    const int b = Users::save(other, Users::PasswordChange::Set, QStringLiteral("pw-1"));
    // No token has been saved yet, so the new user is not valid.
    QVERIFY(!RememberedLogin::valid(b));
    QVERIFY(RememberedLogin::save(b));
    QCOMPARE(RememberedLogin::rememberedUser(), b);
    QVERIFY(RememberedLogin::valid(b));
    // The token covers user b only; the admin is not remembered.
    QVERIFY(!RememberedLogin::valid(admin));
    const QByteArray content = [&] {
        QFile f(RememberedLogin::filePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // "-" is outside the token's base64 alphabet, so only a stored password could contain it.
    QVERIFY(!content.contains("pw-1"));

    // a new password voids the token
    QCOMPARE(Users::changePassword(b, QStringLiteral("pw-1"), QStringLiteral("pw-2")), Users::ChangeResult::Done);
    QVERIFY(!RememberedLogin::valid(b));

    // a token edited by hand does not pass
    QVERIFY(RememberedLogin::save(b));
    QFile f(RememberedLogin::filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    // The first line holds the user id; putting the admin's id there must not make a token for the
    // admin valid.
    lines[0] = QByteArray::number(admin);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
    f.close();
    QVERIFY(!RememberedLogin::valid(admin));

    RememberedLogin::forget();
    // forget leaves no remembered user, which is reported as -1.
    QCOMPARE(RememberedLogin::rememberedUser(), -1);
}

void tst_LoginSecurity::rememberedTokenFileIsPrivate()
{
    TestHome home;
    QVERIFY(RememberedLogin::save(Users::list().first().id));
    const QFileDevice::Permissions p = QFileInfo(RememberedLogin::filePath()).permissions();
    QVERIFY(p & QFileDevice::ReadOwner);
    QVERIFY(
        !(p & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther)));
}

void tst_LoginSecurity::autostartEntry()
{
    QTemporaryDir config;
    // The temporary config directory keeps the test away from the real autostart folder.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QVERIFY(!Autostart::enabled());
    QVERIFY(Autostart::setEnabled(true, QStringLiteral("/opt/棠岳 crm/tangyue-crm"),
                                  QStringLiteral("/home/u/my \"home\"")));
    QVERIFY(Autostart::enabled());
    QFile f(Autostart::entryPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QVERIFY(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    QVERIFY(text.contains(
        QStringLiteral("Exec=\"/opt/棠岳 crm/tangyue-crm\" --home \"/home/u/my \\\\\"home\\\\\"\" /install\n")));
    QVERIFY(Autostart::setEnabled(false, QString(), QString()));
    QVERIFY(!Autostart::enabled());
    // Disabling again, with no entry left, still reports success.
    QVERIFY(Autostart::setEnabled(false, QString(), QString()));
}

QTEST_GUILESS_MAIN(tst_LoginSecurity)
#include "tst_LoginSecurity.moc"
