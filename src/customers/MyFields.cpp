/*
 * Reads the S_MyField rows describing the user-defined customer fields, checks that the shown ones
 * form an unbroken run, and writes captions and visibility back, matching each row by the same
 * "MyFieldN" name that all builds.
 */
#include "MyFields.h"

#include "data/Sql.h"
#include "data/Transaction.h"

namespace MyFields {

QList<Field> all()
{
    QList<Field> out;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT MyFieldName, MyFieldShow, MyFieldDefault, IsShow FROM S_MyField "
                                           "ORDER BY MyFieldID"));
    while (q.next()) {
        const QString name = q.value(0).toString();
        // Only the last character counts: "MyField7" gives 7, while a name ending in "0" or a
        // non-digit gives 0 and the row is skipped.
        const int n = name.right(1).toInt();
        if (n < 1 || n > 9)
            continue;
        Field f;
        f.number = n;
        f.column = QStringLiteral("MyField") + QString::number(n);
        f.caption = q.value(1).toString().isEmpty() ? q.value(2).toString() : q.value(1).toString();
        f.shown = q.value(3).toBool();
        out << f;
    }
    return out;
}

bool isUnbrokenRun(const QList<bool> &shown)
{
    bool metShown = false;
    // Walking up from the last field, any hidden field above a shown one fails the check: {shown,
    // hidden, shown} fails, and an empty list passes.
    for (qsizetype i = shown.size() - 1; i >= 0; --i) {
        if (shown.at(i))
            metShown = true;
        else if (metShown)
            return false;
    }
    return true;
}

bool isUnbrokenRun(const QList<Field> &fields)
{
    QList<bool> shown;
    for (const Field &f : fields)
        shown << f.shown;
    return isUnbrokenRun(shown);
}

void save(const QList<Field> &fields)
{
    Transaction tx;
    for (const Field &f : fields)
        Sql::run(QStringLiteral("UPDATE S_MyField SET MyFieldShow = ?, IsShow = ? WHERE MyFieldName = ?"),
                 {f.caption, f.shown, f.column});
    tx.commit();
}

} // namespace MyFields
