#pragma once

#include "common/Clock.h"
#include "data/Db.h"
#include "data/PagedQueryModel.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

// The goods catalogue (S_GoodsLib), the one place where stock lives. Purchases and sales change the stock
// and the sold quantity only through changeStock(), by relative updates, so that two stations saving bills
// at once both count.
// IntDef2 (never an editable column) marks a goods whose history is complete: 1 when it was created with stock
// and sold quantity 0 and both have moved only through bills since; a hand edit, an import or a repaired null
// sets it to 0 (null in older databases: not complete). The ledger check compares only those goods with their
// purchase and sales lines.
class GoodsCatalogue
{
public:
    // A goods row by column name (as S_GoodsLib spells them); id 0 for one not saved yet.
    struct Goods {
        qint64 id = 0;
        QVariantMap values;
        QVariant value(const QString &column) const { return values.value(column); }
        void set(const QString &column, const QVariant &v) { values.insert(column, v); }
    };
    // A refused save: the text shown and the column whose field gets the focus.
    struct Refusal {
        QString text;
        QString column;
    };
    struct RemoveReport {
        QList<qint64> removed;
        QStringList refusals; // one line per goods kept, naming it
    };
    // What the quick search of the catalogue asks for; empty texts and cleared boxes are left out.
    struct Criteria {
        QString name, number, pinyin, size; // "contains"
        QString barcode;                    // exact
        bool lowStock = false;
        bool inStock = false; // stock > 0
        bool missingCost = false;
        qint64 typeId = 0; // 0: every category
        QList<qint64> ids; // not empty: exactly these goods (a bill hands its candidates to the chooser)
    };
    struct Found {
        qint64 id = 0;
        QString number, name, barcode, unit;
        QVariant price, stock;
        QString pinyin, size; // GOODSPY, StrDef1: what the pinyin drop-down shows next to the name
    };
    // One row of a batch save: the row as it was read and as it was edited.
    struct Change {
        Goods loaded;
        Goods edited;
    };

    // The columns the editor reads and writes (GoodsLibId aside).
    static const QStringList &columns();

    // A new goods as the editor starts it: stock, points, sold 0, warning level 1, prices 0, 2 decimals,
    // on sale from today.
    static Goods newGoods(qint64 typeId, const QDate &today = Clock::current().today());
    static std::optional<Goods> byId(qint64 id);
    // The first refusal of a save in the editor's order (name, unit, retail price, then the category), or nothing.
    static std::optional<Refusal> checkSave(const Goods &goods);
    // Whether another goods has this article number (the editor asks before a duplicate).
    static bool numberExists(const QString &number, qint64 exceptId = 0);
    // The decimals of a goods' prices: IntDef1 when 3 to 6, else 2.
    static int decimals(const QVariant &intDef1);
    // The display format of prices with that many decimals: "0.00" for 2 (and anything outside 3..6), "0.000" ...
    // "0.000000". Bills keep the longest any of their lines needed.
    static QString priceFormat(int decimals);
    // The decimals of such a format, 2 to 6 (an empty or odd text counts as 2).
    static int formatDecimals(const QString &format);
    // The longer of a bill's format (empty: "0.00") and the one that many decimals need.
    static QString widerFormat(const QString &current, int decimals);

    // Inserts; empty counters become 0 and a missing GOODSPY is made from the name. Returns the id. Throws DbError,
    // also under right L6 when the stock, purchase price or cost is other than 0.
    static qint64 add(Goods goods);
    // The columns edited differs in from loaded (an empty text and null count as the same).
    static QStringList changedColumns(const Goods &loaded, const Goods &edited);
    // Writes only the columns that differ between the row as loaded and as edited, so that an editor open for
    // a while never puts back a stock or a sold quantity that a bill changed meanwhile. Returns the number of
    // columns written. Throws DbError, also under right L6 when the stock, purchase price or cost changed.
    static int update(const Goods &loaded, const Goods &edited);
    // The batch grid's save: every row through update() in one transaction, so that either all or none are
    // written. Each edited row must pass checkSave(); without the right to see purchase prices and change stock
    // (L6) a change of stock, purchase or cost price is refused. Returns the refusal (nothing written) or
    // nothing. Throws DbError.
    static std::optional<Refusal> updateAll(const QList<Change> &changes);
    // The columns that L6 keeps from a user: stock, purchase and cost price.
    static const QStringList &guardedColumns();

    // The only way bills change stock: GoodsStock += stockDelta, SaleAmount += soldDelta. Call inside the
    // bill's own transaction on its connection. Throws DbError.
    static void changeStock(qint64 id, double stockDelta, double soldDelta = 0, QSqlDatabase db = Db::connection());
    // What a purchase writes to its goods: LastPrice = price and, when cost is given, BuyNowPrice = cost. Call
    // inside the bill's transaction on its connection. Returns the rows changed (0: the goods is gone). Throws
    // DbError.
    static int setPurchasePrices(qint64 id, double price, std::optional<double> cost = std::nullopt,
                                 QSqlDatabase db = Db::connection());
    // The stock and sold quantity left null by older programs become 0. Returns the rows changed.
    static int zeroMissingCounters(QSqlDatabase db = Db::connection());

    // Deletes the goods without sales or purchase lines in one transaction; the others are kept and named.
    static RemoveReport remove(const QList<qint64> &ids);
    // GOODSPY of every row from its name, in one transaction. Returns the rows changed.
    static int refreshPinyin();

    // The fast look-ups (each answered from an index): barcode and number exactly, pinyin initials and name
    // by prefix.
    static QList<Found> findByBarcode(const QString &barcode, int limit = 100);
    static QList<Found> findByNumber(const QString &number, int limit = 100);
    static QList<Found> findByPinyin(const QString &initials, int limit = 100);
    static QList<Found> findByNamePrefix(const QString &name, int limit = 100);
    // What the command line and the scanner ask: barcode, number, pinyin initials or the start of the name,
    // and failing those a name that contains the text (that one reads the whole table: no index helps).
    static QList<Found> find(const QString &text, int limit = 100);

    // The catalogue grid: source, columns (with the stock value LastPrice * GoodsStock), colours; the caller
    // sets the filter and reloads.
    static void setupModel(PagedQueryModel &model);
    // The batch grid: every column the editor writes (GoodsLibId as the key), the category's name and the stock
    // value for reading, sorted by article number.
    static void setupBatchModel(PagedQueryModel &model);
    // The goods without a cost (BuyNowPrice 0 or missing), whose sales would store no cost.
    static int missingCostCount();
    // The warning the catalogue shows on opening, unless retailconfig.ini [OTHER] ProfitChk turns it off; empty
    // when there is nothing to warn about.
    static QString missingCostWarning();
    struct Filter {
        QString where;
        QVariantList values;
    };
    static Filter filter(const Criteria &criteria);
    static void setFilter(PagedQueryModel &model, const Criteria &criteria);
};
