#include "CardLedger.h"

#include "common/Dates.h"
#include "common/Money.h"
#include "customers/CustomerRules.h"
#include "data/DbError.h"
#include "data/Sql.h"
#include "data/Transaction.h"

QString CardLedger::flagText(int flag)
{
    switch (flag) {
    case Cancelled:
        return QStringLiteral("注销");
    case Edited:
        return QStringLiteral("直接修改数据库");
    case TopUp:
        return QStringLiteral("充值");
    case AutoDeduct:
        return QStringLiteral("自动扣值");
    case CardDeduct:
        return QStringLiteral("手动扣卡值");
    case NoCardDeduct:
        return QStringLiteral("手动扣值（无卡）");
    case TopUpDebit:
        return QStringLiteral("充值扣款");
    default:
        return QString::number(flag);
    }
}

CardLedger::Balance CardLedger::balance(qint64 customId)
{
    Balance b;
    QSqlQuery q =
        Sql::exec(QStringLiteral("SELECT RemainMoney, RemainCount FROM S_CustomInfo WHERE CustomId = ?"), {customId});
    if (q.next()) {
        b.found = true;
        b.fen = Money::toFen(q.value(0).toDouble());
        b.uses = q.value(1).toLongLong();
    }
    return b;
}

namespace {
void writeLog(qint64 customId, int flag, const QString &time, qint64 oldFen, qint64 newFen, qint64 oldUses,
              qint64 newUses, int oldKind = -1, int newKind = -1)
{
    const auto kind = [](int k) { return k < 0 ? QVariant(QMetaType::fromType<int>()) : QVariant(k); };
    Sql::run(QStringLiteral("INSERT INTO S_MoneyLog (LogFlag, LogTime, OldMoney, NewMoney, OldCounter, NewCounter, "
                            "CustomID, OldCardType, newCardType) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {flag, time, Money::fromFen(oldFen), Money::fromFen(newFen), oldUses, newUses, customId, kind(oldKind),
              kind(newKind)});
}
} // namespace

bool CardLedger::save(const Change &c, QString *error)
{
    try {
        Transaction tx;
        const Balance record = balance(c.customId);
        if (!record.found)
            throw DbError(QStringLiteral("客户不存在。"));
        const QString time =
            (c.when.isValid() ? c.when : QDateTime::currentDateTime()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        int changed;
        int oldKind = -1, newKind = -1;
        if (c.flag == Cancelled) {
            // The card goes out of use: its number is freed for another customer and a kind that needs a card
            // falls back to none.
            oldKind = CustomerRules::cardKindCode(
                Sql::scalar(QStringLiteral("SELECT AlarmContent FROM S_CustomInfo WHERE CustomId = ?"), {c.customId})
                    .toString());
            newKind = oldKind >= 1 && oldKind <= 3 ? 0 : oldKind;
            changed =
                Sql::run(QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = ?, RemainCount = ?, MyField12 = ?, "
                                        "AlarmContent = ? WHERE CustomId = ?"),
                         {Money::fromFen(c.newFen), c.newUses, QString(QLatin1String("")),
                          CustomerRules::cardKinds().at(newKind), c.customId});
        } else if (c.flag == TopUp || c.flag == TopUpDebit) {
            const QVariant end = c.expiry && c.expiry->isValid()
                                     ? QVariant(c.expiry->toString(QStringLiteral("yyyy-MM-dd")))
                                     : Sql::nullText();
            changed =
                Sql::run(QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = ?, RemainCount = ?, MyField12 = ?, "
                                        "endDate = ? WHERE CustomId = ?"),
                         {Money::fromFen(c.newFen), c.newUses, c.cardNo, end, c.customId});
        } else {
            changed =
                Sql::run(QStringLiteral("UPDATE S_CustomInfo SET RemainMoney = ?, RemainCount = ? WHERE CustomId = ?"),
                         {Money::fromFen(c.newFen), c.newUses, c.customId});
        }
        if (changed != 1)
            throw DbError(QStringLiteral("客户不存在。"));
        if (record.fen != c.oldFen || record.uses != c.oldUses)
            writeLog(c.customId, Edited, time, record.fen, c.oldFen, record.uses, c.oldUses);
        writeLog(c.customId, c.flag, time, c.oldFen, c.newFen, c.oldUses, c.newUses, oldKind, newKind);
        tx.commit();
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}
