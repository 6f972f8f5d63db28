#pragma once

#include <QString>
#include <QStringList>

// The personal salutations of the group send: the text "?%?" in a message stands for a salutation made from each
// recipient's name, position and sex, in one of twelve forms (the list cxCB_head, 0 "无称呼" to 11 "仅姓").
namespace Salutation {

inline constexpr int kNone = 0;
inline constexpr int kTypeCount = 12;

// What a salutation is made of: the staged row's CustomName, CustomPosition, CustomSex and nickname (StrDef1).
struct Person {
    QString name;
    QString position;
    QString sex;
    QString nickname;
};

// The twelve texts of the list, index = type.
const QStringList &typeNames();
bool isValidType(int type);

// The placeholder, and the text with every full-width "？％？" turned into it (typed with a Chinese keyboard).
QString placeholder();
QString normalise(const QString &text);

// The salutation of one person. With useNickname a non-blank nickname wins whatever the type. Names are taken
// in UTF-16 characters: the first is the surname, the rest the given name.
QString of(int type, const Person &person, bool useNickname = false);
// The text with every "?%?" (full-width ones too) replaced by the person's salutation; type 0 leaves the text.
QString apply(const QString &text, int type, const Person &person, bool useNickname = false);

// The checks before queuing, on the normalised text.
enum class Check {
    Fine,
    TypeWithoutPlaceholder, // a type was chosen but the text has no "?%?": refused
    PlaceholderWithoutType, // the text has "?%?" but no type was chosen: refused
    NoSalutation            // neither: the user is asked whether to go back and add one
};
Check check(const QString &text, int type);
// The message of a check (empty for Fine).
QString checkMessage(Check check);

} // namespace Salutation
