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

} // namespace MyFields
