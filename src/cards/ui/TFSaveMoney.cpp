/*
 * A dialog that tops up a member card or, in cancel mode, cancels it. The constructor loads the
 * customer's record, builds the form and opens a card-desk session, and the destructor closes it.
 * The operator checks the card first; that result, kept in m_check, turns on saving and feeds the
 * totals and the receipt. A successful save or cancel stores its plan in m_done, which makes Close
 * accept the dialog and supplies the receipt's amounts and dates. In cancel mode the amount,
 * total, date and expiry rows and the print button are hidden, and only the check and cancel steps
 * run.
 */
#include "TFSaveMoney.h"
#include "common/Clock.h"

#include "app/CompanyInfo.h"
#include "cards/CardDesk.h"
#include "cards/CardReader.h"
#include "common/AppHome.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "customers/CardAccount.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {
// The object name is what button() later passes to findChild, so each button must get its own
// name.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}
} // namespace

TFSaveMoney::TFSaveMoney(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_reader(CardDesk::reader())
{
    setObjectName(QStringLiteral("TFSaveMoney"));
    // A missing or non-boolean "cancelCard" reads as false, so the dialog opens as a top-up.
    m_cancel = args.value(QStringLiteral("cancelCard")).toBool();
    setWindowTitle(m_cancel ? QStringLiteral("会员卡注销") : QStringLiteral("会员卡充值"));
    m_customer.id = args.value(QStringLiteral("customId")).toLongLong();
    // If the lookup throws, the error is shown and the dialog still opens with the id set but with
    // empty customer fields and the default card values.
    try {
        const CardAccount::Holder h = CardAccount::holder(m_customer.id);
        m_customNo = h.customNo;
        m_customName = h.customName;
        m_mobile = h.mobile;
        m_customer.cardNo = h.cardNo;
        m_customer.fen = h.fen;
        m_customer.uses = h.uses;
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }

    m_cardNo = new QLabel(m_customer.cardNo, this);
    m_cardNo->setObjectName(QStringLiteral("LabelCardNo"));
    m_cardNo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_cardDates = new QLabel(this);
    m_cardDates->setObjectName(QStringLiteral("LabelCardDates"));
    m_cardMoney = new QLabel(QStringLiteral("0"), this);
    m_cardUses = new QLabel(QStringLiteral("0"), this);
    m_moneyState = new QLabel(this);
    m_usesState = new QLabel(this);
    m_totalMoney = new QLabel(this);
    m_totalUses = new QLabel(this);
    m_addMoney = new QLineEdit(this);
    m_addMoney->setObjectName(QStringLiteral("EditSaveMoney"));
    m_addUses = new QLineEdit(this);
    m_addUses->setObjectName(QStringLiteral("EditSaveCount"));
    // The top-up date starts at today and the expiry at one year later. A successful check
    // replaces the expiry with the card's own date when that date is valid.
    m_topUpDate = new QDateEdit(Clock::current().today(), this);
    m_topUpDate->setObjectName(QStringLiteral("DateSave"));
    m_topUpDate->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_topUpDate->setCalendarPopup(true);
    m_expiry = new QDateEdit(Clock::current().today().addYears(1), this);
    m_expiry->setObjectName(QStringLiteral("DateExpired"));
    m_expiry->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_expiry->setCalendarPopup(true);
    m_never = new QCheckBox(QStringLiteral("永不过期"), this);
    m_checkButton = makeButton(this, "BB_check", QStringLiteral("检测会员卡"));
    m_saveButton = makeButton(this, "BB_save", QStringLiteral("开始充值(&S)"));
    m_printButton = makeButton(this, "BB_print", QStringLiteral("打印充值单"));
    auto *closeButton = makeButton(this, "BB_close", QStringLiteral("关闭"));
    // Save stays disabled until a card check succeeds. Print stays disabled until a top-up is
    // committed.
    m_saveButton->setEnabled(false);
    m_printButton->setEnabled(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("客户编号："), new QLabel(m_customNo, this));
    form->addRow(QStringLiteral("客户名称："), new QLabel(m_customName, this));
    form->addRow(QStringLiteral("手机号码："), new QLabel(m_mobile, this));
    form->addRow(QStringLiteral("会员卡号："), m_cardNo);
    form->addRow(QStringLiteral("卡中日期："), m_cardDates);
    auto *moneyRow = new QHBoxLayout;
    moneyRow->addWidget(m_cardMoney);
    moneyRow->addWidget(m_moneyState);
    form->addRow(QStringLiteral("卡余金额："), moneyRow);
    auto *usesRow = new QHBoxLayout;
    usesRow->addWidget(m_cardUses);
    usesRow->addWidget(m_usesState);
    form->addRow(QStringLiteral("卡余次数："), usesRow);
    form->addRow(QStringLiteral("现充金额："), m_addMoney);
    form->addRow(QStringLiteral("现充次数："), m_addUses);
    form->addRow(QStringLiteral("总计金额："), m_totalMoney);
    form->addRow(QStringLiteral("总计次数："), m_totalUses);
    form->addRow(QStringLiteral("充值日期："), m_topUpDate);
    auto *expiryRow = new QHBoxLayout;
    expiryRow->addWidget(m_expiry);
    expiryRow->addWidget(m_never);
    form->addRow(QStringLiteral("过期日期："), expiryRow);
    // setRowVisible can take a field widget or a layout. The expiry row is a nested layout, so it
    // is hidden through expiryRow rather than through m_expiry.
    if (m_cancel) {
        for (QWidget *w :
             std::initializer_list<QWidget *>{m_addMoney, m_addUses, m_totalMoney, m_totalUses, m_topUpDate})
            form->setRowVisible(w, false);
        form->setRowVisible(expiryRow, false);
        m_saveButton->setText(QStringLiteral("注销卡(&S)"));
        // The cancel path never turns printing on, so the button is hidden as well as disabled.
        m_printButton->hide();
    }
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_checkButton, m_saveButton, m_printButton, closeButton})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_checkButton, &QPushButton::clicked, this, &TFSaveMoney::BB_checkClick);
    connect(m_saveButton, &QPushButton::clicked, this, &TFSaveMoney::BB_saveClick);
    connect(m_printButton, &QPushButton::clicked, this, &TFSaveMoney::BB_printClick);
    // The dialog is accepted only after a top-up or cancel has been committed; closing at any
    // earlier point rejects it.
    connect(closeButton, &QPushButton::clicked, this, [this] { m_done ? accept() : reject(); });
    connect(m_addMoney, &QLineEdit::textChanged, this, &TFSaveMoney::updateTotals);
    connect(m_addUses, &QLineEdit::textChanged, this, &TFSaveMoney::updateTotals);
    // Ticking "永不过期" disables the date edit. On save, a ticked box leaves the plan's expiry empty.
    connect(m_never, &QCheckBox::toggled, m_expiry, &QWidget::setDisabled);
    // No card has been checked yet, so the card values count as zero and each total is just the
    // typed amount. An empty field counts as zero.
    updateTotals();

    // A non-empty message means the card desk is not ready. With the check button disabled, save
    // can never be enabled in this dialog.
    const QString notReady = CardDesk::beginSession();
    if (!notReady.isEmpty()) {
        Prompt::warning(notReady);
        m_checkButton->setEnabled(false);
    }
}

TFSaveMoney::~TFSaveMoney()
{
    // Ends the session begun in the constructor, whether or not beginSession reported a problem.
    CardDesk::endSession();
}

QPushButton *TFSaveMoney::button(const QString &name) const
{
    // Looks the button up by the object name given in makeButton, for example "BB_save" or
    // "BB_print".
    return findChild<QPushButton *>(name);
}

std::optional<qint64> TFSaveMoney::addFen() const
{
    // An empty field counts as 0. Otherwise Money::parse decides, and its nullopt marks text that
    // is not a valid amount.
    const QString t = m_addMoney->text().trimmed();
    return t.isEmpty() ? std::optional<qint64>(0) : Money::parse(t);
}

std::optional<qint64> TFSaveMoney::addUses() const
{
    // Surrounding spaces are trimmed, so " 5 " gives 5 and "-3" gives -3 (negative counts take
    // uses off). Text such as "abc" fails toLongLong and returns nullopt.
    const QString t = m_addUses->text().trimmed();
    bool ok = true;
    const qint64 n = t.isEmpty() ? 0 : t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

QString TFSaveMoney::totalsText() const
{
    // Joins the two totals as "money/uses", for example "30.00/10".
    return m_totalMoney->text() + QLatin1Char('/') + m_totalUses->text();
}

void TFSaveMoney::updateTotals()
{
    // Each total is the card's checked value plus the typed amount. For example, a card with 4
    // uses and "6" typed shows 10. Before any check the card part is 0. Invalid text blanks only
    // its own total.
    const qint64 cardFen = m_check ? m_check->cardFen : 0, cardUses = m_check ? m_check->cardUses : 0;
    m_totalMoney->setText(addFen() ? Money::format(cardFen + *addFen()) : QString());
    m_totalUses->setText(addUses() ? QString::number(cardUses + *addUses()) : QString());
}

void TFSaveMoney::BB_checkClick()
{
    // A cancel needs a card number on record. Without one the check stops before the reader is
    // used.
    if (m_cancel && m_customer.cardNo.isEmpty()) {
        Prompt::warning(QStringLiteral("该用户没有登记卡。"));
        return;
    }
    m_reader->transact("0115", 2);
    // The prompt tells the operator to place the card before the reader is read.
    Prompt::info(QStringLiteral("请放上卡"));
    QString error;
    // check() returns nothing on failure and puts the reason into error. In that case the labels
    // keep their earlier text and save stays disabled.
    m_check = CardTopUp(m_reader.get()).check(m_customer, &error);
    if (!m_check) {
        Prompt::warning(error);
        return;
    }
    m_cardDates->setText(CardTopUp::datesText(*m_check));
    // The serial becomes the card number when money is first put on the card.
    m_cardNo->setText(m_check->serial);
    m_cardMoney->setText(Money::format(m_check->cardFen));
    m_cardUses->setText(QString::number(m_check->cardUses));
    // A mismatch between the record and the card is shown in red. On save, the operator must then
    // confirm it again.
    m_moneyState->setText(m_check->moneyMatches ? QStringLiteral("与卡金额一致，")
                                                : QStringLiteral("与卡金额不一致！"));
    m_moneyState->setStyleSheet(m_check->moneyMatches ? QString() : QStringLiteral("color: red"));
    m_usesState->setText(m_check->usesMatches ? QStringLiteral("与卡次数一致，") : QStringLiteral("与卡次数不一致！"));
    m_usesState->setStyleSheet(m_check->usesMatches ? QString() : QStringLiteral("color: red"));
    // The expiry edit is overwritten only when the card holds a valid date. The "never" box always
    // follows the card.
    if (m_check->expiry.date.isValid())
        m_expiry->setDate(m_check->expiry.date);
    m_never->setChecked(m_check->expiry.never);
    // The totals are recomputed now that the card's own money and uses are known.
    updateTotals();
    m_saveButton->setEnabled(true);
    // After one successful check, nothing in this dialog turns the check button back on.
    m_checkButton->setEnabled(false);
}

void TFSaveMoney::BB_saveClick()
{
    // Save does nothing until a check has succeeded. The check also supplies the card values the
    // plan is added to.
    if (!m_check)
        return;
    if (m_cancel) {
        cancelCard();
        return;
    }
    if (!m_topUpDate->date().isValid()) {
        Prompt::warning(QStringLiteral("请填写充值日期。"));
        return;
    }
    // Both amounts must parse. Empty fields count as zero, so a plan with only uses, or only
    // money, is allowed.
    const auto fen = addFen();
    const auto uses = addUses();
    if (!fen || !uses) {
        Prompt::warning(QStringLiteral("请输入正确的金额和次数。"));
        return;
    }
    // The plan starts with no expiry, which means never expiring. A date is set only when the
    // "never" box is unticked.
    CardTopUp::Plan plan{m_topUpDate->date(), std::nullopt, *fen, *uses};
    if (!m_never->isChecked())
        plan.expiry = m_expiry->date();
    // Money put on a card whose value the record does not show needs the operator's word.
    if ((!m_check->moneyMatches || !m_check->usesMatches) &&
        !Prompt::ask(CardTopUp::mismatchQuestion(m_customer, *m_check)))
        return;
    // The operator must confirm the summary built from the checked card and the plan. Declining
    // leaves everything as it was.
    if (!Prompt::ask(CardTopUp::confirmation(*m_check, plan)))
        return;
    const CardCommit::Result r = CardTopUp(m_reader.get()).perform(m_customer, *m_check, plan);
    // Save is disabled after the attempt whether or not it succeeded, so this dialog commits at
    // most once.
    m_saveButton->setEnabled(false);
    if (!r.ok) {
        Prompt::warning(r.error);
        return;
    }
    // Storing the plan makes Close accept the dialog and gives the receipt its added amounts and
    // dates. From here on the customer's card number is the card's serial.
    m_done = plan;
    m_customer.cardNo = m_check->serial;
    m_printButton->setEnabled(true);
    Prompt::info(QStringLiteral("充值完成。"));
}

void TFSaveMoney::cancelCard()
{
    // A mismatch is confirmed here as in a top-up, but the question is worded for cancelling.
    if ((!m_check->moneyMatches || !m_check->usesMatches) &&
        !Prompt::ask(CardTopUp::mismatchQuestion(m_customer, *m_check, QStringLiteral("注销"))))
        return;
    if (!Prompt::ask(CardTopUp::cancelQuestion(*m_check)))
        return;
    const CardCommit::Result r = CardTopUp(m_reader.get()).cancel(m_customer, *m_check);
    m_saveButton->setEnabled(false);
    if (!r.ok) {
        Prompt::warning(r.error);
        return;
    }
    // The cancel is recorded as a plan that takes everything off the card, dated today with no
    // expiry. For example, a card holding 5000 fen and 3 uses gives -5000 and -3.
    m_done = CardTopUp::Plan{Clock::current().today(), std::nullopt, -m_check->cardFen, -m_check->cardUses};
    // The card number is cleared from the record and from the label, matching the freed card.
    m_customer.cardNo.clear();
    m_cardNo->clear();
    Prompt::info(QStringLiteral("会员卡注销完成。"));
}

QString TFSaveMoney::receiptHtml(QString *error) const
{
    const QString name = QStringLiteral("充值小票.html");
    // A template in the program's home folder takes priority over the one built into the
    // resources.
    QString path = AppHome::filePath(QStringLiteral("cardreport/") + name);
    if (!QFile::exists(path))
        path = QStringLiteral(":/cardreport/") + name;
    QFile file(path);
    // If neither file opens, an empty string is returned with the message in *error. The caller
    // treats an empty result as failure.
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不存在报表文件，请到官方网站下载完整版软件安装到原目录。");
        return {};
    }
    QString html = QString::fromUtf8(file.readAll());
    CompanyInfo company;
    // A database error while loading the company is ignored. The company placeholders then stay
    // empty instead of stopping the receipt.
    try {
        company = CompanyInfo::load();
    } catch (const DbError &) {
    }
    // The card values come from the check made before the top-up, and the added values come from
    // m_done. For example, a card with 1000 fen and a 2000 fen top-up prints Remain 1000, Save
    // 2000 and Now 3000. Missing parts count as zero.
    const qint64 cardFen = m_check ? m_check->cardFen : 0, cardUses = m_check ? m_check->cardUses : 0;
    const qint64 fen = m_done ? m_done->addFen : 0, uses = m_done ? m_done->addUses : 0;
    const QList<std::pair<QString, QString>> vars{
        {QStringLiteral("CompanyName"), company.name},
        {QStringLiteral("CompanyTel"),
         QStringLiteral("电话：") + company.tel + QStringLiteral("   传真：") + company.fax},
        {QStringLiteral("CompanyAddress"), QStringLiteral("地址：") + company.address},
        {QStringLiteral("SaveTime"), m_done ? Dates::display(m_done->topUpDate) : QString()},
        {QStringLiteral("ExpiredTime"),
         m_done && m_done->expiry ? Dates::display(*m_done->expiry) : QStringLiteral("永不过期")},
        {QStringLiteral("CustomNo"), m_customNo},
        {QStringLiteral("CustomName"), m_customName},
        {QStringLiteral("CustomMobile"), m_mobile},
        {QStringLiteral("RemainMoney"), Money::format(cardFen)},
        {QStringLiteral("SaveMoney"), Money::format(fen)},
        {QStringLiteral("NowMoney"), Money::format(cardFen + fen)},
        {QStringLiteral("RemainCounter"), QString::number(cardUses)},
        {QStringLiteral("SaveCounter"), QString::number(uses)},
        {QStringLiteral("NowCounter"), QString::number(cardUses + uses)},
    };
    for (const auto &[key, value] : vars)
        html.replace(QStringLiteral("[%1]").arg(key), value.toHtmlEscaped());
    return html;
}

void TFSaveMoney::BB_printClick()
{
    QString error;
    const QString html = receiptHtml(&error);
    // An empty result means the template could not be read, and error then holds the message.
    if (html.isEmpty()) {
        Prompt::warning(error);
        return;
    }
    QPrinter printer;
    // Needs at least one installed printer and a valid default QPrinter before it prints.
    if (QPrinterInfo::availablePrinters().isEmpty() || !printer.isValid()) {
        Prompt::warning(QStringLiteral("您可能没有正确安装打印机！\r\n") + QStringLiteral("没有可用的打印机。"));
        return;
    }
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&printer);
}
