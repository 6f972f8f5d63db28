/*
 * Reads and writes the sender accounts of S_EmailSetup through the Sql helpers, and the pause
 * settings kept in the one s_CompanyName row. Each account row becomes a MailAccount through
 * fromRow, and save turns one back into bound values for an INSERT or an UPDATE. Flags are written
 * as -1 or 0 and read back as any non-zero value, while the default flag is stored as the text "是"
 * or "否". Passwords go through SecretBox under passwordPurpose(): they are sealed on save and
 * opened on read.
 */
#include "mail/MailAccountStore.h"

#include "common/SecretBox.h"
#include "data/Sql.h"
#include "mail/MailAddress.h"

#include <QSqlQuery>
#include <algorithm>
#include <stdexcept>

namespace MailAccountStore {
namespace {

const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

// Any non-zero value counts as set, so the -1 from yesNoValue and a 1 from elsewhere both read
// back as true.
bool yesNo(const QVariant &v)
{
    return v.toInt() != 0;
}
// True is written as -1 and false as 0; yesNo reads either form back correctly.
int yesNoValue(bool b)
{
    return b ? -1 : 0;
}

MailAccount fromRow(const QSqlQuery &q)
{
    MailAccount a;
    a.id = q.value(QStringLiteral("EMailSetupId")).toInt();
    a.showName = q.value(QStringLiteral("ShowName")).toString();
    a.emailAddress = q.value(QStringLiteral("EmailAddress")).toString();
    a.userName = q.value(QStringLiteral("UserName")).toString();
    a.replyAddress = q.value(QStringLiteral("userDefField3")).toString();
    a.smtpHost = q.value(QStringLiteral("SMTPHost")).toString();
    a.port = q.value(QStringLiteral("PortNum")).toString();
    a.needsAuth = yesNo(q.value(QStringLiteral("IsAuthor")));
    a.ssl = yesNo(q.value(QStringLiteral("IsSSL")));
    a.intervalSeconds = q.value(QStringLiteral("userDefField1")).toString();
    a.mailsPerConnection = q.value(QStringLiteral("userDefField2")).toString();
    a.testResult = q.value(QStringLiteral("userDefField4")).toString();
    // The default flag is text, so only an exact "是" counts; "否", an empty value or anything else
    // reads as false.
    a.isDefault = q.value(QStringLiteral("userDefField5")).toString() == Yes;
    a.showSignature = yesNo(q.value(QStringLiteral("isSign")));
    a.signature = q.value(QStringLiteral("SignText")).toString();
    // A password that cannot be opened (key file lost) must be typed again; the rest of the row still shows.
    a.passwordReadable =
        SecretBox().open(q.value(QStringLiteral("UserPassword")).toString(), passwordPurpose(), &a.password);
    return a;
}

// Maps every row the query returns; a query with no rows gives an empty list.
QList<MailAccount> read(const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q = Sql::exec(sql, values);
    QList<MailAccount> list;
    while (q.next())
        list << fromRow(q);
    return list;
}

} // namespace

QList<MailAccount> all()
{
    // Accounts with the same default flag keep the order of their ids.
    return read(QStringLiteral("SELECT * FROM S_EmailSetup ORDER BY userDefField5 DESC, EMailSetupId"));
}

std::optional<MailAccount> find(int id)
{
    // A missing id gives no rows, and so nullopt, rather than an empty account.
    const QList<MailAccount> list = read(QStringLiteral("SELECT * FROM S_EmailSetup WHERE EMailSetupId = ?"), {id});
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

bool isEmpty()
{
    return Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailSetup")) == 0;
}

QString addressProblem(const QString &address)
{
    // Only forbidden characters are checked; an empty or blank address passes and returns an empty
    // text.
    if (std::any_of(address.cbegin(), address.cend(), MailAddress::isForbiddenChar))
        return MailAddress::refusal(address);
    return {};
}

// The steps run in order: address check, sealing, width check, then the write. Any throw before
// the write leaves the row and a.id unchanged.
void save(MailAccount &a)
{
    // Refused here rather than first when a mail goes out, where it would only fail the whole run.
    for (const QString &address : {a.emailAddress, a.replyAddress}) {
        const QString problem = addressProblem(address);
        if (!problem.isEmpty())
            throw std::invalid_argument(problem.toStdString());
    }
    QString error;
    // An empty sealed text is treated as failure, with the reason in error.
    const QString sealed = SecretBox().seal(a.password, passwordPurpose(), &error);
    if (sealed.isEmpty())
        throw std::runtime_error(error.toStdString());
    if (sealed.size() > 100) // the width of UserPassword
        throw std::runtime_error(QStringLiteral("邮箱密码太长。").toStdString());
    // The order here must match the column list of both the INSERT and the UPDATE; the UPDATE
    // appends the id for its WHERE clause.
    const QVariantList values{a.showName,
                              a.emailAddress,
                              a.userName,
                              sealed,
                              a.replyAddress,
                              a.smtpHost,
                              a.port,
                              yesNoValue(a.needsAuth),
                              yesNoValue(a.ssl),
                              a.intervalSeconds,
                              a.mailsPerConnection,
                              a.testResult,
                              a.isDefault ? Yes : No,
                              yesNoValue(a.showSignature),
                              a.signature};
    if (a.id == 0) {
        QSqlQuery q = Sql::exec(
            QStringLiteral("INSERT INTO S_EmailSetup (ShowName, EmailAddress, UserName, UserPassword, userDefField3, "
                           "SMTPHost, PortNum, IsAuthor, IsSSL, userDefField1, userDefField2, userDefField4, "
                           "userDefField5, isSign, SignText) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            values);
        // Setting the new id on the caller's object means a second save of the same object updates
        // the row instead of inserting another one.
        a.id = int(Sql::lastInsertId(q));
    } else {
        Sql::run(
            QStringLiteral("UPDATE S_EmailSetup SET ShowName = ?, EmailAddress = ?, UserName = ?, UserPassword = ?, "
                           "userDefField3 = ?, SMTPHost = ?, PortNum = ?, IsAuthor = ?, IsSSL = ?, "
                           "userDefField1 = ?, userDefField2 = ?, userDefField4 = ?, userDefField5 = ?, "
                           "isSign = ?, SignText = ? WHERE EMailSetupId = ?"),
            values + QVariantList{a.id});
    }
}

void remove(int id)
{
    Sql::run(QStringLiteral("DELETE FROM S_EmailSetup WHERE EMailSetupId = ?"), {id});
}

// Unlike all(), this is ordered by id alone, so the first account added supplies the signature
// whether or not it is the default.
std::optional<MailAccount> signatureAccount()
{
    const QList<MailAccount> list = read(QStringLiteral("SELECT * FROM S_EmailSetup ORDER BY EMailSetupId"));
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

PauseSettings pauseSettings()
{
    // Only the first row is read; with no row both settings stay empty.
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT StrDef2, StrDef3 FROM s_CompanyName"));
    PauseSettings s;
    if (q.next()) {
        s.afterMails = q.value(0).toString();
        s.minutes = q.value(1).toString();
    }
    return s;
}

// The UPDATE has no WHERE clause and so touches every row. The INSERT runs only when the UPDATE
// changed nothing, and it writes an empty CompanyName.
void savePauseSettings(const PauseSettings &s)
{
    // The table holds the one company row; a database without it gets it here.
    if (Sql::run(QStringLiteral("UPDATE s_CompanyName SET StrDef2 = ?, StrDef3 = ?"), {s.afterMails, s.minutes}) == 0)
        Sql::run(QStringLiteral("INSERT INTO s_CompanyName (CompanyName, StrDef2, StrDef3) VALUES (?, ?, ?)"),
                 {QString(), s.afterMails, s.minutes});
}

} // namespace MailAccountStore
