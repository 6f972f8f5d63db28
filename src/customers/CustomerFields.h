#pragma once

#include "customers/CustomerDraft.h"

#include <QList>
#include <QString>

// The editor's fields in page order: the stored column, the label, the kind of box and the page. The
// editor builds its boxes by walking this table; the draft and the rules use it to read and check values.
namespace CustomerFields {

// The userDefField columns mean something else in every table; in S_CustomInfo they hold these.
inline constexpr const char *kQqColumn = "userDefField1";
inline constexpr const char *kMsnColumn = "userDefField2";
inline constexpr const char *kAreaCodeColumn = "userDefField3";
inline constexpr const char *kReminderDaysColumn = "userDefField4";     // days ahead of the birthday reminder
inline constexpr const char *kBirthdayReminderColumn = "userDefField5"; // solar, lunar or none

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
