#pragma once

#include "customers/CustomerDraft.h"

#include <QList>
#include <QString>

// The editor's fields in page order: the stored column, the label, the kind of box and the page. The
// editor builds its boxes by walking this table; the draft and the rules use it to read and check values.
namespace CustomerFields {

enum class Kind { Line, Combo, EditCombo, Date, Memo, Number, Money };
enum class Page { Basic, Other, Memo, MyFields, Member };

struct Field {
    QString column; // as S_CustomInfo spells it
    QString label;
    Kind kind;
    Page page;
    QString CustomerDraft::*member;
};

const QList<Field> &all();
// By column name in any case; nullptr when the column is no editor field.
const Field *find(const QString &column);

} // namespace CustomerFields
