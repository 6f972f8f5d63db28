/*
 * Composes one SMS to one or more numbers and puts it on the send queue. The constructor takes
 * "mobileNo", "text" and "mode" from the caller: "view" makes everything read-only, and "forward"
 * only changes the caption. E_numExit looks up every number in the field and shows their
 * categories, names and carriers. It runs after typing, after the address-book choice and again
 * before queuing. BB_okClick checks the field and text through SingleSend, asks about splitting,
 * then queues and closes on success.
 */
#include "TFSendOneSms.h"

#include "SmsLibraryWindows.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/CustomerRepository.h"
#include "customers/ui/TFSearchPerson.h"
#include "data/DbError.h"
#include "telephony/SingleSend.h"
#include "telephony/SmsLength.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The characters a number may be typed with. No quote: numbers reach the database only as bound values, and a
// quote in one is a typing slip.
const QString kNumberChars = QStringLiteral("0-9;+#$%&(.");

// A number handed over by another window keeps only what could have been typed (the spaces and dashes of a
// stored number go), so the field stays editable under its validator.
QString typable(const QString &raw)
{
    // Built once and reused. The class negates kNumberChars, so "12-34 5" becomes "12345".
    static const QRegularExpression other(QStringLiteral("[^%1]").arg(kNumberChars));
    return QString(raw).remove(other);
}

QLineEdit *shownField(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}

} // namespace

TFSendOneSms::TFSendOneSms(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , E_num(new QLineEdit(this))
    , E_cat(shownField(this, "E_cat"))
    , E_name(shownField(this, "E_name"))
    , E_numType(shownField(this, "E_numType"))
    , M_sms(new QPlainTextEdit(this))
    , L_count(new QLabel(this))
    , BB_num(namedButton(this, "BB_num", QStringLiteral("手机号码")))
    , BB_smsLib(namedButton(this, "BB_smsLib", QStringLiteral("短信库...")))
    , BB_ok(namedButton(this, "BB_ok", QStringLiteral("确定(&S)")))
    , BB_cancel(namedButton(this, "BB_cancel", QStringLiteral("取消(&C)")))
{
    setObjectName(QStringLiteral("TFSendOneSms"));
    const QString mode = args.value(QStringLiteral("mode")).toString();
    m_viewOnly = mode == QLatin1String("view");
    setWindowTitle(m_viewOnly                         ? QStringLiteral("查看短信")
                   : mode == QLatin1String("forward") ? QStringLiteral("转发短信")
                                                      : QStringLiteral("单条短信发送"));

    E_num->setObjectName(QStringLiteral("E_num"));
    // Only the allowed characters pass, and an empty field is accepted.
    E_num->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[%1]*").arg(kNumberChars)), E_num));
    M_sms->setObjectName(QStringLiteral("M_sms"));
    L_count->setObjectName(QStringLiteral("L_count"));

    auto *layout = new QVBoxLayout(this);
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(BB_num);
    numbers->addWidget(E_num, 1);
    layout->addLayout(numbers);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("所属目录："), E_cat);
    form->addRow(QStringLiteral("姓名："), E_name);
    form->addRow(QStringLiteral("号码类型："), E_numType);
    layout->addLayout(form);
    auto *textHead = new QHBoxLayout;
    textHead->addWidget(new QLabel(QStringLiteral("短信内容："), this));
    textHead->addWidget(L_count);
    textHead->addStretch();
    textHead->addWidget(BB_smsLib);
    layout->addLayout(textHead);
    layout->addWidget(M_sms, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_cancel);
    layout->addLayout(buttons);

    connect(BB_ok, &QPushButton::clicked, this, &TFSendOneSms::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BB_num, &QPushButton::clicked, this, &TFSendOneSms::BB_numClick);
    connect(BB_smsLib, &QPushButton::clicked, this, &TFSendOneSms::BB_smsLibClick);
    connect(E_num, &QLineEdit::editingFinished, this, &TFSendOneSms::E_numExit);
    // Also run once directly below, so the label shows the count for the handed-over text from the
    // start.
    auto count = [this] { L_count->setText(SmsLength::counterText(M_sms->toPlainText())); };
    connect(M_sms, &QPlainTextEdit::textChanged, this, count);

    E_num->setText(typable(args.value(QStringLiteral("mobileNo")).toString()));
    M_sms->setPlainText(args.value(QStringLiteral("text")).toString());
    count();
    // The lookup is a database query, so it is skipped when no number came in.
    if (!E_num->text().isEmpty())
        E_numExit();

    // Set after the arguments are read, so view mode disables these whatever the registry holds.
    BB_smsLib->setEnabled(!m_viewOnly && WindowRegistry::has(QStringLiteral("TFManSmsLib")));
    BB_num->setEnabled(!m_viewOnly && WindowRegistry::has(QStringLiteral("TFSearchPerson")));
    if (m_viewOnly) {
        E_num->setReadOnly(true);
        M_sms->setReadOnly(true);
        BB_ok->setEnabled(false);
    }
    resize(520, 400);
}

void TFSendOneSms::E_numExit()
{
    try {
        const SingleSend::Shown s = SingleSend::shown(SingleSend::lookUpAll(E_num->text()));
        E_cat->setText(s.categories);
        E_name->setText(s.names);
        E_numType->setText(s.carriers);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

void TFSendOneSms::BB_okClick()
{
    if (m_viewOnly)
        return;
    const QString field = E_num->text();
    const QString text = M_sms->toPlainText();
    // An empty reason means the number and text may be sent.
    const QString why = SingleSend::problem(field, text);
    if (!why.isEmpty()) {
        Prompt::warning(why);
        // The focus goes to the text only when numbers were found and the text is empty, which is
        // the case where the text caused the problem. Otherwise it goes to the number field.
        if (SingleSend::numbers(field).isEmpty() || !text.isEmpty())
            E_num->setFocus();
        else
            M_sms->setFocus();
        return;
    }
    const QString question = SmsLength::splitQuestion(text);
    // A non-empty question needs a yes; a no leaves the dialog open at the text.
    if (!question.isEmpty() && !Prompt::ask(question)) {
        M_sms->setFocus();
        return;
    }
    try {
        // Refreshes the shown owners so they match the numbers being queued. A lookup failure
        // shows its own message and does not stop queuing.
        E_numExit();
        const SmsQueue::EnqueueResult result = SingleSend::queue(field, text);
        // Nothing queued means the dialog stays open with the reason, even though no exception was
        // thrown.
        if (result.queued == 0) {
            Prompt::warning(result.message());
            return;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("保存出错！\r\n") + e.message());
        return;
    }
    Prompt::info(QStringLiteral("短信添加到待发送列表完成。"));
    accept();
}

void TFSendOneSms::BB_numClick()
{
    auto *book = qobject_cast<TFSearchPerson *>(
        WindowRegistry::create(QStringLiteral("TFSearchPerson"),
                               {{QStringLiteral("bookMode"), true}, {QStringLiteral("chooseMode"), true}}, this));
    if (!book)
        return;
    book->setWindowModality(Qt::WindowModal);
    QString chosen;
    // The captured reference is safe because exec() blocks until the book closes. The book is
    // deleted right after, which ends the connection.
    connect(book, &TFSearchPerson::customerChosen, this, [&chosen](qint64 customId) {
        try {
            chosen = CustomerRepository::load(customId)
                         .value(CustomerRepository::canonicalColumn(QStringLiteral("mobileNo")))
                         .toString()
                         .trimmed();
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
    });
    book->exec();
    delete book;
    // A choice with no typable characters, or no choice at all, leaves the field as it is.
    if (typable(chosen).isEmpty())
        return;
    // withNumber adds the chosen number to the numbers already typed rather than replacing them.
    E_num->setText(SingleSend::withNumber(E_num->text(), typable(chosen)));
    E_numExit();
}

void TFSendOneSms::BB_smsLibClick()
{
    // An empty result means nothing was chosen, so the text is kept.
    if (const std::optional<QString> text = chooseSmsLibraryText(this))
        M_sms->setPlainText(*text);
}
