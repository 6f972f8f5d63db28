#pragma once

#include <QList>
#include <QString>
#include <optional>

// The goods categories (S_GoodsType), one level. Rows are found by id: two categories may once have been
// given the same name by an older program, and a name is what the user edits.
namespace GoodsTypes {

struct Type {
    qint64 id = 0;
    QString number; // TypeNo
    QString name;
    QString remark;
};

enum class RemoveResult { Removed, HasGoods, Missing };

QList<Type> all(); // ordered by TypeNo
// Empty when there is no such row.
std::optional<Type> byId(qint64 id);
// The ids of the categories with this name, for the command line, where a person names a category; the
// caller refuses a name that none or several carry.
QList<qint64> idsNamed(const QString &name);

// The refusal a save would meet ("请填写类别名称。", "该类别名称已存在。"), or empty when it may be saved. An edited
// category may keep its own name, never take another's.
QString checkSave(const Type &type);
// id 0 inserts. Returns the id; throws DbError. Call checkSave first.
qint64 save(const Type &type);
RemoveResult remove(qint64 id);
QString removeRefusal(RemoveResult result); // the text shown for a refusal, empty when removed

} // namespace GoodsTypes
