/*
 * Turns a swiped card's serial into an outcome for the caller: it looks up every customer whose
 * MyField12 holds the serial, stops with a beep and a message when there is none, and asks for the
 * search window when several share the card. With exactly one holder of one of the two card kinds,
 * it reads the card, rejects an expired one, and for the automatic kind deducts the per-swipe
 * money and uses through CardCommit before asking for the customer window. Messages are appended
 * in the order they occur. The static expired and recordMismatch checks hold no state and are used
 * by other card operations too.
 */
#include "CardSwipe.h"
#include "common/Clock.h"

#include "cards/CardBlocks.h"
#include "cards/CardCommit.h"
#include "cards/CardReader.h"
#include "common/Money.h"
#include "data/DbError.h"
#include "data/Sql.h"

namespace {
// Compared with the customer's AlarmContent text: both kinds make handle read the card and compare
// it with the record, but only AutoKind goes on to deduct.
const QString AutoKind = QStringLiteral("刷卡自动扣金额和次数");
const QString SaleKind = QStringLiteral("销售时手动扣卡金额和次数");
} // namespace

CardSwipe::CardSwipe(CardReader *reader, std::function<QDate()> today)
    : m_reader(reader)
    , m_today(std::move(today))
{
    // With no date function given, the shared clock's date is used; passing one fixes the date
    // that expiry is compared with.
    if (!m_today)
        m_today = [] { return Clock::current().today(); };
}

bool CardSwipe::expired(const QString &infoBlock, const QDate &today)
{
    const CardBlocks::Expiry expiry = CardBlocks::expiryOf(infoBlock);
    // Only a real date strictly before today counts, so a never-expiring card, an unreadable date
    // and an expiry on today's date all return false.
    return !expiry.never && expiry.date.isValid() && expiry.date < today;
}

// Money is checked before uses, so an unreadable money field returns at once without looking at
// the uses. For example, record 1000 fen and card 800 fen with equal uses gives the heading plus
// the money line only.
std::optional<QString> CardSwipe::recordMismatch(const QString &valueBlock, qint64 recordFen, qint64 recordUses)
{
    const auto cardFen = CardBlocks::moneyFen(valueBlock);
    if (!cardFen)
        return QStringLiteral("无效的金额");
    const auto cardUses = CardBlocks::uses(valueBlock);
    if (!cardUses)
        return QStringLiteral("无效的次数");
    QString diff;
    if (recordFen != *cardFen)
        diff += QStringLiteral("数据库中的目前金额：%1，卡中金额：%2\r\n\r\n")
                    .arg(Money::format(recordFen), Money::format(*cardFen));
    if (recordUses != *cardUses)
        diff += QStringLiteral("数据库中的目前次数：%1，卡中次数：%2\r\n\r\n").arg(recordUses).arg(*cardUses);
    if (diff.isEmpty())
        return std::nullopt;
    return QStringLiteral("数据库中的数据与卡的数据不一致，请核对！\r\n\r\n") + diff;
}

CardSwipe::Outcome CardSwipe::handle(const QString &serial, bool editorOpen)
{
    Outcome out;
    // Returns before any database query or card read, so nothing is touched on the card while that
    // window is open.
    if (editorOpen) {
        m_reader->errorSignal();
        out.messages << QStringLiteral("请先关闭客户详细资料窗口！");
        return out;
    }
    struct Row {
        qint64 id;
        QString kind;
        qint64 fen, uses, perFen, perUses;
    };
    QList<Row> rows;
    try {
        QSqlQuery q =
            Sql::exec(QStringLiteral("SELECT CustomId, AlarmContent, RemainMoney, RemainCount, realDef1, intDef "
                                     "FROM S_CustomInfo WHERE MyField12 = ?"),
                      {serial});
        while (q.next()) {
            // Ids are collected for every row so the search window can list them. They are cleared
            // again below when only one row comes back.
            out.holders << q.value(0).toLongLong();
            // Money columns are stored as doubles and converted to fen here. The last two columns
            // become the per-swipe money and the per-swipe uses that autoDeduct takes.
            rows.append(Row{q.value(0).toLongLong(), q.value(1).toString(), Money::toFen(q.value(2).toDouble()),
                            q.value(3).toLongLong(), Money::toFen(q.value(4).toDouble()), q.value(5).toLongLong()});
        }
    } catch (const DbError &e) {
        // A database error gives only its message: no beep, and no window is opened.
        out.messages << e.message();
        return out;
    }
    if (rows.isEmpty()) {
        m_reader->errorSignal();
        out.messages << QStringLiteral("数据库中不存在该卡！");
        return out;
    }
    // Several holders: the card is not read, and the caller opens the search with the serial and
    // the holder ids.
    if (rows.size() > 1) {
        m_reader->signal(9);
        out.open = Outcome::Open::Search;
        return out;
    }
    out.holders.clear();
    const Row &r = rows.first();
    // Other card kinds skip the card read entirely and go straight to the customer window.
    if (r.kind == AutoKind || r.kind == SaleKind) {
        QString error;
        // A failed read, including one that repaired differing value blocks, only adds its text.
        // The customer window still opens below.
        if (const auto card = m_reader->read(&error)) {
            if (expired(card->info, m_today()))
                out.messages << QStringLiteral("卡已过期！");
            else
                autoDeduct(r.id, r.kind, card->value, r.perUses, r.uses, r.perFen, r.fen, &out);
        } else {
            out.messages << error;
        }
    }
    // Reached on every single-holder path, including an expired card or a failed deduction, so the
    // customer window always follows.
    m_reader->signal(9);
    out.open = Outcome::Open::Customer;
    out.customId = r.id;
    return out;
}

void CardSwipe::autoDeduct(qint64 customId, const QString &kind, const QString &value, qint64 perUses,
                           qint64 recordUses, qint64 perFen, qint64 recordFen, Outcome *out)
{
    // A mismatch stops before any write. It also guarantees that the card's money and uses were
    // readable, so the optionals dereferenced below hold values.
    if (const std::optional<QString> mismatch = recordMismatch(value, recordFen, recordUses)) {
        out->messages << *mismatch;
        return;
    }
    const auto cardFen = CardBlocks::moneyFen(value);
    const auto cardUses = CardBlocks::uses(value);
    // The sale kind stops here, having only been checked; its deduction happens during a sale.
    if (kind != AutoKind)
        return;
    qint64 newFen = *cardFen, newUses = *cardUses;
    QString text;
    if (perFen != 0) {
        // Money is checked before uses, and each failure returns before anything is written. For
        // example, a card with 500 fen and a per-swipe charge of 800 fen gives this message and
        // leaves the card unchanged.
        if (perFen > *cardFen || perFen < 0) {
            out->messages << QStringLiteral("卡余额不够，无法扣款！");
            return;
        }
        newFen -= perFen;
        text += QStringLiteral("扣款：%1，余额：%2\r\n").arg(Money::format(perFen), Money::format(newFen));
    }
    if (perUses != 0) {
        if (perUses > *cardUses || perUses < 0) {
            out->messages << QStringLiteral("卡余次数不够，无法扣次数！");
            return;
        }
        newUses -= perUses;
        text += QStringLiteral("扣次数：%1，余次数：%2").arg(perUses).arg(newUses);
    }
    // When neither amount is set there is nothing to write, and no message is added.
    if (perFen == 0 && perUses == 0)
        return;
    CardLedger::Change c;
    c.customId = customId;
    c.flag = CardLedger::AutoDeduct;
    c.oldFen = *cardFen;
    c.newFen = newFen;
    c.oldUses = *cardUses;
    c.newUses = newUses;
    // The old values come from the card rather than the record, which agree at this point. The
    // value block as read is passed so the commit starts from the card's current contents.
    const CardCommit::Result r = CardCommit::apply(*m_reader, c, value);
    if (!r.ok) {
        out->messages << QStringLiteral("自动扣款/次数失败：") + r.error;
        return;
    }
    // The beep, the deducted flag and the deduction text come only after the commit succeeded.
    m_reader->signal(9);
    out->deducted = true;
    out->messages << text;
}
