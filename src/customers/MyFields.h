#pragma once

#include <QList>
#include <QString>

// Captions and visibility of the customer's user-defined fields MyField1 ... MyField9 (S_MyField).
namespace MyFields {

struct Field {
    int number = 0; // 1 ... 9, the last character of MyFieldName
    QString column; // "MyField3"
    QString caption;
    bool shown = true;
};

QList<Field> all();
// The shown fields must form an unbroken run from the first one (no hidden field above a shown one).
bool isUnbrokenRun(const QList<bool> &shownInOrder);
bool isUnbrokenRun(const QList<Field> &fieldsInOrder);
// Writes the captions and visibility of the given fields in one transaction. Throws DbError.
void save(const QList<Field> &fields);

} // namespace MyFields
