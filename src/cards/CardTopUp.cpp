/*
 * Supports the top-up window in two steps. First, check reads the serial, makes sure the card
 * belongs to the customer, reads its blocks and compares the amounts with the record. Then perform
 * or cancel turns that Check into a CardLedger::Change and hands it to write. write reads the
 * serial again, refuses a card other than the checked one, and applies the change through
 * CardCommit using the value block kept in the Check. The static functions only build the texts
 * the dialogs show.
 */
#include "CardTopUp.h"

#include "cards/CardReader.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "customers/CardAccount.h"
#include "data/DbError.h"

#include <algorithm>

std::optional<CardTopUp::Check> CardTopUp::check(const Customer &customer, QString *error)
{
    QString readError;
    const auto serial = m_reader->serial(&readError);
    if (!serial) {
        *error = QStringLiteral("读卡错误：") + readError;
        return std::nullopt;
    }
    // A customer without a card may take any card that no other customer holds; their own id among
    // the holders is allowed. A customer with a card must present that serial, compared without
    // regard to case.
    if (customer.cardNo.isEmpty()) {
        try {
            const QList<qint64> holders = CardAccount::holdersOf(*serial);
            if (std::any_of(holders.begin(), holders.end(), [&](qint64 id) { return id != customer.id; })) {
                *error = QStringLiteral("该卡已经被别的用户使用！");
                return std::nullopt;
            }
        } catch (const DbError &e) {
            *error = e.message();
            return std::nullopt;
        }
    } else if (customer.cardNo.compare(*serial, Qt::CaseInsensitive) != 0) {
        *error = QStringLiteral("该会员使用的不是这张卡！");
        return std::nullopt;
    }
    // The read's own error text is passed on without the read-error prefix.
    const auto card = m_reader->read(error);
    if (!card)
        return std::nullopt;
    Check c;
    c.serial = *serial;
    c.value = card->value;
    c.info = card->info;
    c.topUpDate = CardBlocks::topUpDateOf(card->info);
    c.expiry = CardBlocks::expiryOf(card->info);
    // An unreadable value block counts as zero. It then matches the record only when the record is
    // zero too.
    c.cardFen = CardBlocks::moneyFen(card->value).value_or(0);
    c.cardUses = CardBlocks::uses(card->value).value_or(0);
    c.moneyMatches = c.cardFen == customer.fen;
    c.usesMatches = c.cardUses == customer.uses;
    m_reader->signal(9);
    return c;
}

QString CardTopUp::datesText(const Check &c)
{
    const auto text = [](const QString &digits, const QDate &date) {
        if (date.isValid())
            return Dates::display(date);
        // All-zero digits mean a date never written and show as empty, e.g. "000000". Empty or
        // other unparsable digits show the invalid-date text.
        const bool neverWritten = !digits.isEmpty() && digits.count(QLatin1Char('0')) == digits.size();
        return neverWritten ? QString() : QStringLiteral("无效的日期");
    };
    // The info block's first six digits hold the top-up date and the next six the expiry, matching
    // the slices here.
    const QString topUp = text(c.info.left(6), c.topUpDate);
    const QString expiry = c.expiry.never ? QStringLiteral("永不过期") : text(c.info.mid(6, 6), c.expiry.date);
    // The text is empty only when both parts are empty. One empty part still gives something like
    // " / 永不过期".
    if (topUp.isEmpty() && expiry.isEmpty())
        return {};
    return topUp + QStringLiteral(" / ") + expiry;
}

int CardTopUp::flagFor(const Plan &plan)
{
    // Either addition being negative is enough for the debit flag, even when the other one is
    // positive.
    return plan.addFen < 0 || plan.addUses < 0 ? CardLedger::TopUpDebit : CardLedger::TopUp;
}

QString CardTopUp::confirmation(const Check &c, const Plan &p)
{
    const QString expiry = p.expiry ? p.expiry->toString(QStringLiteral("yyyy-M-d")) : QStringLiteral("永不过期");
    return QStringLiteral("卡余金额：%1  现充金额：%2  总计金额：%3\r\n卡余次数：%4  现充次数：%5  总计次数：%6\r\n"
                          "过期日期：%7\r\n\r\n确定要充值吗？")
        .arg(Money::format(c.cardFen), Money::format(p.addFen), Money::format(c.cardFen + p.addFen))
        .arg(c.cardUses)
        .arg(p.addUses)
        .arg(c.cardUses + p.addUses)
        .arg(expiry);
}

QString CardTopUp::mismatchQuestion(const Customer &customer, const Check &c, const QString &action)
{
    return QStringLiteral("数据库中的数据与卡的数据不一致：\r\n数据库中的目前金额：%1，卡中金额：%2\r\n"
                          "数据库中的目前次数：%3，卡中次数：%4\r\n\r\n以卡中数据为准%5吗？")
        .arg(Money::format(customer.fen), Money::format(c.cardFen))
        .arg(customer.uses)
        .arg(c.cardUses)
        .arg(action);
}

QString CardTopUp::cancelQuestion(const Check &c)
{
    return QStringLiteral("卡余金额：%1  卡余次数：%2\r\n\r\n注销后卡中的金额和次数清零，请退还给客户。确定注销吗？")
        .arg(Money::format(c.cardFen))
        .arg(c.cardUses);
}

// The info block becomes 32 zeros, the same as a blank card, and both totals become zero. The old
// values are taken from the card as checked.
CardCommit::Result CardTopUp::cancel(const Customer &customer, const Check &c)
{
    CardLedger::Change change;
    change.customId = customer.id;
    change.flag = CardLedger::Cancelled;
    change.oldFen = c.cardFen;
    change.newFen = 0;
    change.oldUses = c.cardUses;
    change.newUses = 0;
    return write(c, change, QString(32, QLatin1Char('0')));
}

CardCommit::Result CardTopUp::perform(const Customer &customer, const Check &c, const Plan &plan)
{
    // Both validations run before the card is touched.
    if (!plan.topUpDate.isValid())
        return {false, QStringLiteral("请填写充值日期。")};
    const qint64 totalFen = c.cardFen + plan.addFen;
    const qint64 totalUses = c.cardUses + plan.addUses;
    // For example, 500 fen on the card with an addition of -800 fen gives -300 and is refused. A
    // debit that lands exactly on zero is accepted.
    if (totalFen < 0 || totalUses < 0)
        return {false, QStringLiteral("总计金额或次数不能小于零。")};
    CardLedger::Change change;
    change.customId = customer.id;
    change.flag = flagFor(plan);
    change.oldFen = c.cardFen;
    change.newFen = totalFen;
    change.oldUses = c.cardUses;
    change.newUses = totalUses;
    change.cardNo = c.serial;
    change.expiry = plan.expiry;
    // The new info block is built from the plan's top-up date and its optional expiry, where none
    // means never expires.
    return write(c, change, CardBlocks::infoBlock(plan.topUpDate, plan.expiry));
}

// The card on the reader must still be the checked one; then card and ledger change together and the
// reader beeps.
CardCommit::Result CardTopUp::write(const Check &c, const CardLedger::Change &change, const QString &infoBlock)
{
    QString error;
    const auto serial = m_reader->serial(&error);
    if (!serial)
        return {false, QStringLiteral("读卡错误：") + error};
    // Both serials come from the reader, so they are compared exactly here.
    if (*serial != c.serial)
        return {false, QStringLiteral("不是同一张卡！")};
    const CardCommit::Result r = CardCommit::apply(*m_reader, change, c.value, infoBlock);
    // The reader beeps only for a successful commit; on failure the result's error goes back
    // unchanged.
    if (r.ok)
        m_reader->signal(9);
    return r;
}
