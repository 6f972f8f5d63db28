/*
 * Commits a card change card-first: the new value goes to the card, then the ledger change and any
 * extra writes run in one database transaction. On a database failure, the card's old value is
 * written back.
 */
#include "CardCommit.h"
#include "common/Clock.h"

#include "cards/CardBlocks.h"
#include "cards/CardReader.h"
#include "data/DbError.h"
#include "data/Transaction.h"

namespace CardCommit {

Result apply(CardReader &reader, const CardLedger::Change &change, const QString &oldValue,
             const std::optional<QString> &info, const std::function<void()> &alongside)
{
    const auto value = CardBlocks::encodeValue(change.newFen, change.newUses);
    if (!value)
        return {false, QStringLiteral("金额或次数不能小于零。")};
    // The same time stamps the card and the ledger row, so both record one moment.
    const QDateTime when = change.when.isValid() ? change.when : Clock::current().now();
    QString error;
    if (!reader.writeValue(info, *value, when, &error))
        return {false, error};
    QString dbError;
    CardLedger::Change c = change;
    c.when = when;
    try {
        Transaction tx;
        if (alongside)
            alongside();
        CardAccount::apply(c);
        tx.commit();
        return {true, {}};
    } catch (const DbError &e) {
        dbError = e.message();
    }
    // The stamp a second later, so that this write is the one the card keeps.
    QString ignored;
    // Only the value and stamp are rewritten here; the info block written earlier is not restored.
    if (reader.writeValue(std::nullopt, oldValue, when.addSecs(1), &ignored))
        return {false, QStringLiteral("无法保存到数据库，卡中金额、次数已恢复原值，请重新操作。\r\n") + dbError};
    return {false, QStringLiteral("无法保存到数据库，请在客户资料编辑窗口修改修改金额、次数！\r\n") + dbError};
}

} // namespace CardCommit
