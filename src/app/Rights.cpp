/*
 * Holds the fixed table of the eighteen deny flags with their captions and group titles, and
 * answers look-ups over it. The list is built on the first call and kept for the life of the
 * program. Its order is the editor's order, and groups() takes the group order from it.
 */
#include "app/Rights.h"

namespace Rights {

const QList<Flag> &flags()
{
    // A function-local static set by an immediately called lambda, so C++ builds it exactly once,
    // even when the first calls come from several threads.
    static const QList<Flag> list = [] {
        const QString customers = QStringLiteral("客户管理相关权限");
        const QString messages = QStringLiteral("短信与邮件管理相关权限");
        const QString sales = QStringLiteral("进销存相关权限");
        const QString other = QStringLiteral("其它相关权限");
        return QList<Flag>{
            {QStringLiteral("L1"), QStringLiteral("禁止删除客户资料"), customers},
            {QStringLiteral("L2"), QStringLiteral("禁止修改客户资料"), customers},
            {QStringLiteral("L3"), QStringLiteral("禁止导出和打印客户资料"), customers},
            {QStringLiteral("L4"), QStringLiteral("禁止导出和打印交流记录"), customers},
            {QStringLiteral("L14"), QStringLiteral("禁止查看联系电话"), customers},
            {QStringLiteral("L5"), QStringLiteral("禁止管理短信"), messages},
            {QStringLiteral("L17"), QStringLiteral("禁止管理邮件"), messages},
            {QStringLiteral("L10"), QStringLiteral("禁止查看销售统计"), sales},
            {QStringLiteral("L7"), QStringLiteral("禁止入库登记"), sales},
            {QStringLiteral("L8"), QStringLiteral("禁止查看入库单"), sales},
            {QStringLiteral("L9"), QStringLiteral("禁止删除入库单"), sales},
            {QStringLiteral("L6"), QStringLiteral("禁止查看进货价格和修改库存"), sales},
            {QStringLiteral("L15"), QStringLiteral("禁止销售管理"), sales},
            {QStringLiteral("L11"), QStringLiteral("禁止管理登录用户权限"), other},
            {QStringLiteral("L12"), QStringLiteral("禁止备份和恢复数据库"), other},
            {QStringLiteral("L13"), QStringLiteral("禁止查看供应商信息"), other},
            {QStringLiteral("L16"), QStringLiteral("禁止管理费用"), other},
            {QStringLiteral("L18"), QStringLiteral("禁止管理会员卡"), other},
        };
    }();
    return list;
}

// Matching ignores case, so "l3" finds L3. An unknown code gives an empty string.
QString caption(const QString &code)
{
    for (const Flag &f : flags())
        if (f.code.compare(code, Qt::CaseInsensitive) == 0)
            return f.caption;
    return {};
}

// Groups come out in order of first appearance in flags(), which lists each group's flags
// together. That gives the four titles in the editor's order.
QStringList groups()
{
    QStringList out;
    for (const Flag &f : flags())
        if (!out.contains(f.group))
            out << f.group;
    return out;
}

} // namespace Rights
