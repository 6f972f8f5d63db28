/*
 * Edits one mail account in a tabbed dialog. The constructor reads the account by id and
 * loadFields copies it into the widgets. Save runs checkFields, copies the widgets back with
 * readFields and stores the result through MailAccountStore. The connection test runs the same
 * checkFields, then builds an SmtpProbe request straight from the widgets, and its callback
 * records the result on m_account. Focus loss on the address and port fields reaches
 * edEmailAddressExit and edPortExit through eventFilter, and m_addressEdited ties the address
 * field's textEdited signal to the address exit handler.
 */
#include "mail/ui/TFEmailSetup.h"

#include "common/Prompt.h"
#include "mail/MailAccountStore.h"
#include "mail/SmtpProbe.h"

#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Signature length cap, applied both while typing (the textChanged handler) and again in
// readFields.
constexpr int SignMax = 255;

// The object name lets the field be found by name, for example by tests.
QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// The validator is parented to the edit, so it is deleted with it. QRegularExpressionValidator
// matches the whole text, so a keystroke that would leave text outside the pattern is refused.
void restrict(QLineEdit *edit, const QString &pattern)
{
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
}

} // namespace

// A missing id or a read error leaves m_account default-constructed, so the dialog opens with
// defaults; a read error also shows a message.
TFEmailSetup::TFEmailSetup(int id, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEmailSetup"));
    setWindowTitle(QStringLiteral("邮件设置"));
    buildUi();
    if (id > 0) {
        try {
            if (auto found = MailAccountStore::find(id))
                m_account = *found;
        } catch (const std::exception &e) {
            Prompt::error(QStringLiteral("无法读取邮件账户。\r\n") + QString::fromUtf8(e.what()));
        }
        m_account.testResult.clear(); // a new test decides it
    }
    loadFields();
}

bool TFEmailSetup::isValidAddress(const QString &address)
{
    static const QRegularExpression re(QStringLiteral("^[\\w-]+(\\.[\\w-]+)*@[\\w-]+(\\.[\\w-]+)+$"));
    return address.isEmpty() || re.match(address).hasMatch();
}

void TFEmailSetup::buildUi()
{
    pageControl = new QTabWidget(this);
    pageControl->setObjectName(QStringLiteral("pageControl"));

    auto *general = new QWidget;
    auto *generalForm = new QFormLayout(general);
    edShowName = lineEdit(general, "edShowName");
    edEmailAddress = lineEdit(general, "edEmailAddress");
    edReplyAddress = lineEdit(general, "edReplyAddress");
    edUserName = lineEdit(general, "edUserName");
    edPassword = lineEdit(general, "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setMaxLength(40); // sealed, it still fits its column
    // Only ASCII letters, digits and "@._-" can be typed, of any length, into the address and
    // login fields.
    const QString addressChars = QStringLiteral("[A-Za-z0-9@._-]*");
    for (QLineEdit *e : {edEmailAddress, edReplyAddress, edUserName})
        restrict(e, addressChars);
    generalForm->addRow(QStringLiteral("发信人姓名"), edShowName);
    generalForm->addRow(QStringLiteral("电子邮件地址"), edEmailAddress);
    generalForm->addRow(QStringLiteral("回复地址"), edReplyAddress);
    generalForm->addRow(QStringLiteral("邮箱账户"), edUserName);
    generalForm->addRow(QStringLiteral("邮箱密码"), edPassword);
    pageControl->addTab(general, QStringLiteral("常规"));

    auto *server = new QWidget;
    auto *serverForm = new QFormLayout(server);
    edSmtpHost = lineEdit(server, "edSmtpHost");
    edPort = lineEdit(server, "edPort");
    // At most five digits; empty is allowed while typing, and edPortExit and the save checks
    // handle that case.
    restrict(edPort, QStringLiteral("[0-9]{0,5}"));
    cbIsAuthor = new QCheckBox(QStringLiteral("SMTP服务器需要身份验证"), server);
    cbIsAuthor->setObjectName(QStringLiteral("cbIsAuthor"));
    cbIsSSL = new QCheckBox(QStringLiteral("此服务器要求安全连接(SSL)"), server);
    cbIsSSL->setObjectName(QStringLiteral("cbIsSSL"));
    edInterval = lineEdit(server, "edInterval");
    // The interval takes a single digit (0 to 9 seconds) or nothing, and mails per connection
    // takes at most two digits.
    restrict(edInterval, QStringLiteral("[0-9]?"));
    edPerConnection = lineEdit(server, "edPerConnection");
    restrict(edPerConnection, QStringLiteral("[0-9]{0,2}"));
    serverForm->addRow(QStringLiteral("发送邮件服务器(SMTP)"), edSmtpHost);
    serverForm->addRow(QStringLiteral("SMTP服务器端口"), edPort);
    serverForm->addRow(cbIsAuthor);
    serverForm->addRow(cbIsSSL);
    auto *intervalRow = new QHBoxLayout;
    intervalRow->addWidget(new QLabel(QStringLiteral("群发时每封邮件间隔"), server));
    intervalRow->addWidget(edInterval);
    intervalRow->addWidget(new QLabel(QStringLiteral("秒"), server));
    intervalRow->addStretch();
    serverForm->addRow(intervalRow);
    auto *countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(QStringLiteral("一次连续发送最多"), server));
    countRow->addWidget(edPerConnection);
    countRow->addWidget(new QLabel(QStringLiteral("封后换下一个邮箱"), server));
    countRow->addStretch();
    serverForm->addRow(countRow);
    edInterval->setMaximumWidth(40);
    edPerConnection->setMaximumWidth(40);
    pageControl->addTab(server, QStringLiteral("服务器"));

    auto *sign = new QWidget;
    auto *signLayout = new QVBoxLayout(sign);
    cbIsSign = new QCheckBox(QStringLiteral("是否显示签名"), sign);
    cbIsSign->setObjectName(QStringLiteral("cbIsSign"));
    mmSignText = new QPlainTextEdit(sign);
    mmSignText->setObjectName(QStringLiteral("mmSignText"));
    signLayout->addWidget(cbIsSign);
    signLayout->addWidget(new QLabel(QStringLiteral("签名信息(不超过255字符)："), sign));
    signLayout->addWidget(mmSignText);
    // A paste of 300 characters is cut to 255. setPlainText raises textChanged once more, but the
    // text then fits, so the handler does not loop.
    connect(mmSignText, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = mmSignText->toPlainText();
        if (text.size() > SignMax)
            mmSignText->setPlainText(text.left(SignMax));
    });
    pageControl->addTab(sign, QStringLiteral("签名"));

    cbDefault = new QCheckBox(QStringLiteral("默认邮箱"), this);
    cbDefault->setObjectName(QStringLiteral("cbDefault"));
    BB_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    BB_save->setObjectName(QStringLiteral("BB_save"));
    BB_close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    BB_close->setObjectName(QStringLiteral("BB_close"));
    BB_test = new QPushButton(QStringLiteral("测试(&T)"), this);
    BB_test->setObjectName(QStringLiteral("BB_test"));
    // Push buttons in a QDialog are auto-default, so Enter in a field would click one of them;
    // turning that off keeps Enter from saving or testing.
    BB_save->setAutoDefault(false);
    BB_close->setAutoDefault(false);
    BB_test->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cbDefault);
    buttons->addStretch();
    buttons->addWidget(BB_test);
    buttons->addWidget(BB_save);
    buttons->addWidget(BB_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pageControl);
    layout->addLayout(buttons);

    connect(BB_save, &QPushButton::clicked, this, &TFEmailSetup::BB_saveClick);
    connect(BB_test, &QPushButton::clicked, this, &TFEmailSetup::BB_testClick);
    connect(BB_close, &QPushButton::clicked, this, &QDialog::reject);
    // textEdited fires only on user typing, not on setText, so loading the account never sets the
    // flag.
    connect(edEmailAddress, &QLineEdit::textEdited, this, [this] { m_addressEdited = true; });
    edEmailAddress->installEventFilter(this);
    edPort->installEventFilter(this);
    resize(420, 360);
}

// Port, interval and mails per connection are held as text in the account, so they are shown
// without conversion.
void TFEmailSetup::loadFields()
{
    const MailAccount &a = m_account;
    edShowName->setText(a.showName);
    edEmailAddress->setText(a.emailAddress);
    edReplyAddress->setText(a.replyAddress);
    edUserName->setText(a.userName);
    edPassword->setText(a.password);
    if (!a.passwordReadable)
        edPassword->setPlaceholderText(QStringLiteral("无法读取保存的密码，请重新填写"));
    edSmtpHost->setText(a.smtpHost);
    edPort->setText(a.port);
    cbIsAuthor->setChecked(a.needsAuth);
    cbIsSSL->setChecked(a.ssl);
    edInterval->setText(a.intervalSeconds);
    edPerConnection->setText(a.mailsPerConnection);
    cbIsSign->setChecked(a.showSignature);
    mmSignText->setPlainText(a.signature);
    cbDefault->setChecked(a.isDefault);
    // Clears any earlier edit, so the next focus loss does not overwrite user name and host.
    m_addressEdited = false;
}

// testResult is not touched here, so a result set by testFinished is kept and stored by the next
// save.
void TFEmailSetup::readFields()
{
    MailAccount &a = m_account;
    a.showName = edShowName->text();
    a.emailAddress = edEmailAddress->text();
    a.replyAddress = edReplyAddress->text();
    a.userName = edUserName->text();
    a.password = edPassword->text();
    a.smtpHost = edSmtpHost->text();
    a.port = edPort->text();
    a.needsAuth = cbIsAuthor->isChecked();
    a.ssl = cbIsSSL->isChecked();
    a.intervalSeconds = edInterval->text(); // kept as typed: the sender reads whatever the row holds
    a.mailsPerConnection = edPerConnection->text();
    a.showSignature = cbIsSign->isChecked();
    a.signature = mmSignText->toPlainText().left(SignMax);
    a.isDefault = cbDefault->isChecked();
}

bool TFEmailSetup::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // Switching to another window is not leaving the field.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Tab, click and shortcut focus changes count as leaving the field; window switches and
        // popups do not.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == edEmailAddress)
                edEmailAddressExit();
            else if (watched == edPort)
                edPortExit();
        }
    }
    // The base result is returned, so the focus event still reaches the field.
    return QDialog::eventFilter(watched, event);
}

void TFEmailSetup::edEmailAddressExit()
{
    // Runs only after the user typed in the address since the last exit, so tabbing through an
    // untouched field keeps the other fields.
    if (!m_addressEdited)
        return;
    m_addressEdited = false;
    const QString address = edEmailAddress->text();
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 0)
        return;
    edUserName->setText(address.left(at));
    edSmtpHost->setText(QStringLiteral("smtp.") + address.mid(at + 1));
    if (edShowName->text().isEmpty())
        edShowName->setText(QStringLiteral("收件人看到的姓名"));
}

void TFEmailSetup::edPortExit()
{
    if (!edPort->text().isEmpty())
        return;
    Prompt::info(QStringLiteral("请填写端口号，默认为25"));
    // after the focus change that triggered this has finished
    QTimer::singleShot(0, edPort, [this] {
        pageControl->setCurrentWidget(edPort->parentWidget());
        edPort->setFocus();
    });
}

// Hard stops (empty address, addressProblem, empty password) always return false. Soft checks
// return false only when Prompt::ask returns true; otherwise checking goes on.
bool TFEmailSetup::checkFields()
{
    auto focus = [this](QLineEdit *edit) {
        pageControl->setCurrentWidget(edit->parentWidget());
        edit->setFocus();
    };
    const QString address = edEmailAddress->text();
    if (address.isEmpty()) {
        Prompt::warning(QStringLiteral("请填写Email地址"));
        focus(edEmailAddress);
        return false;
    }
    // A line break or bracket is refused outright (the store would refuse it too), before the softer checks.
    for (QLineEdit *edit : {edEmailAddress, edReplyAddress}) {
        const QString problem = MailAccountStore::addressProblem(edit->text());
        if (!problem.isEmpty()) {
            Prompt::warning(problem);
            focus(edit);
            return false;
        }
    }
    const QString askAddress = QStringLiteral("您输入的Email地址可能有误，现在核对吗？");
    if (!isValidAddress(address) && Prompt::ask(askAddress)) {
        focus(edEmailAddress);
        return false;
    }
    if (!edReplyAddress->text().isEmpty() && !isValidAddress(edReplyAddress->text()) && Prompt::ask(askAddress)) {
        focus(edReplyAddress);
        return false;
    }
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    const QString login = edUserName->text();
    if (at >= 0 && login != address && login != address.left(at) &&
        Prompt::ask(QStringLiteral("您输入的邮件账户名可能有误，现在核对吗？"))) {
        focus(edUserName);
        return false;
    }
    if (edPassword->text().isEmpty()) {
        Prompt::warning(QStringLiteral("请填写密码"));
        focus(edPassword);
        return false;
    }
    return true;
}

// On a store error the dialog stays open with the fields as typed. Only a successful save closes
// it with accept.
void TFEmailSetup::BB_saveClick()
{
    if (!checkFields())
        return;
    readFields();
    try {
        MailAccountStore::save(m_account);
    } catch (const std::exception &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。") + QStringLiteral("\r\n") +
                      QString::fromUtf8(e.what()));
        return;
    }
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
}

void TFEmailSetup::BB_testClick()
{
    // m_testRunning stops a second probe while one is pending; the disabled button covers the same
    // case from the UI.
    if (m_testRunning || !checkFields())
        return;
    SmtpProbe::Request request;
    // The request is built from the widgets rather than m_account, so it tests unsaved input. The
    // host is trimmed here but not in readFields.
    request.host = edSmtpHost->text().trimmed();
    request.port = edPort->text();
    request.userName = edUserName->text();
    request.password = edPassword->text();
    request.ssl = cbIsSSL->isChecked();
    request.needsAuth = cbIsAuthor->isChecked();
    m_testRunning = true;
    BB_test->setEnabled(false);
    // request is captured by value so the result message can name the tested settings after this
    // method returns.
    const bool started = SmtpProbe::start(request, this, [this, request](const SmtpProbe::Result &result) {
        testFinished(result.outcome == SmtpProbe::Result::Outcome::Passed, SmtpProbe::message(request, result));
    });
    // When the probe cannot start, the callback never comes, so the running flag and the button
    // are reset here.
    if (!started) {
        m_testRunning = false;
        BB_test->setEnabled(true);
        Prompt::warning(SmtpProbe::unavailableMessage());
    }
}

void TFEmailSetup::testFinished(bool passed, const QString &text)
{
    m_testRunning = false;
    BB_test->setEnabled(true);
    // The result is stored as text in m_account and reaches the store only through a later save.
    m_account.testResult = passed ? QStringLiteral("成功") : QStringLiteral("失败");
    if (passed)
        Prompt::info(text);
    else
        Prompt::error(text);
}
