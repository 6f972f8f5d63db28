/*
 * Names the log flags for display and saves a card change through the customer's card account,
 * turning a database error into a false result.
 */
#include "CardLedger.h"

#include "data/DbError.h"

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
        // An unknown flag shows as its number.
        return QString::number(flag);
    }
}

bool CardLedger::save(const Change &c, QString *error)
{
    try {
        CardAccount::apply(c);
        return true;
    } catch (const DbError &e) {
        if (error)
            *error = e.message();
        return false;
    }
}
