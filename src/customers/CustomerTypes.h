#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The short list of customer types (S_CustomType).
namespace CustomerTypes {

struct Type {
    qint64 id = 0;
    QString name;
    qint64 feeFen = 0;
    QString remark;
};

QList<Type> all();
QStringList names();
QString first();               // what a new customer gets; empty when there are none
qint64 save(const Type &type); // id 0 inserts; returns the id
void remove(qint64 id);

} // namespace CustomerTypes
