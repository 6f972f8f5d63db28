#pragma once

#include <QList>
#include <QString>

// The deny-flags L1 ... L18 of S_User, with the captions and groups the rights editor shows them under.
namespace Rights {

struct Flag {
    QString code;    // "L1"
    QString caption; // "禁止删除客户资料"
    QString group;   // "客户管理相关权限"
};

// In the editor's order, group by group.
const QList<Flag> &flags();
QString caption(const QString &code);
QStringList groups();

constexpr int kFirst = 1;
constexpr int kLast = 18;

} // namespace Rights
