/*
 * Shows every user as a read-only grid row, with the name and one check column per deny flag.
 * Users are added, edited or deleted through the TFEditUserRight window. reload rebuilds the grid
 * from Users::list and stores each user's id as UserRole data on the name cell in column 0;
 * selectedId and selectUser both read that id. Every add, edit or delete that succeeds sets
 * m_changed and reloads. done keeps the dialog open while no user may manage users, and otherwise
 * closes with Accepted only when m_changed is set.
 */
#include "app/ui/TFManUserRight.h"

#include "app/Rights.h"
#include "app/Users.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// "禁止管理用户" (L11) first, then L1 ... L10 and L12 ... L17 under their captions.
QStringList gridFlags()
{
    // L11 is put first so that it gets the first flag column. The list holds 17 codes: L11, then
    // L1 to L10, then L12 to L17.
    QStringList codes{QStringLiteral("L11")};
    for (int n = 1; n <= 17; ++n)
        if (n != 11)
            codes << QStringLiteral("L%1").arg(n);
    return codes;
}
} // namespace

TFManUserRight::TFManUserRight(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManUserRight"));
    setWindowTitle(QStringLiteral("用户权限设置"));
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    QStringList headers{QStringLiteral("用户名")};
    for (const QString &code : gridFlags())
        headers << (code == QLatin1String("L11") ? QStringLiteral("禁止管理用户") : Rights::caption(code));
    grid->setColumnCount(int(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    // A double-click edits the user in the current row; the clicked row and column are not passed
    // on.
    connect(grid, &QTableWidget::cellDoubleClicked, this, &TFManUserRight::BB_editClick);

    const auto button = [this](const QString &text, const char *name) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, Enter does not press whichever of these buttons has focus.
        b->setAutoDefault(false);
        return b;
    };
    BB_append = button(QStringLiteral("添加登录用户(&A)"), "BB_append");
    BB_edit = button(QStringLiteral("修改(&E)"), "BB_edit");
    BB_delete = button(QStringLiteral("删除(&D)"), "BB_delete");
    BB_close = button(QStringLiteral("关闭(&X)"), "BB_close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BB_append);
    buttons->addWidget(BB_edit);
    buttons->addWidget(BB_delete);
    buttons->addStretch();
    buttons->addWidget(BB_close);
    auto *box = new QVBoxLayout(this);
    box->addWidget(grid);
    box->addLayout(buttons);
    resize(900, 420);

    connect(BB_append, &QPushButton::clicked, this, &TFManUserRight::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManUserRight::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManUserRight::BB_deleteClick);
    // The result passed here is ignored, because done() picks the result from m_changed.
    connect(BB_close, &QPushButton::clicked, this, &QDialog::reject);
    reload();
}

void TFManUserRight::reload()
{
    // The selected id is read before the rows are rebuilt, so that the same user can be found
    // again by id even if the row order changes.
    const int keep = selectedId();
    QList<Users::User> users;
    try {
        users = Users::list();
    } catch (const DbError &e) {
        // After a read error the list stays empty, so the grid is cleared to zero rows.
        Prompt::error(QStringLiteral("无法读取用户列表。\r\n") + e.message());
    }
    const QStringList codes = gridFlags();
    grid->setRowCount(int(users.size()));
    for (int r = 0; r < users.size(); ++r) {
        auto *name = new QTableWidgetItem(users[r].name);
        name->setData(Qt::UserRole, users[r].id);
        grid->setItem(r, 0, name);
        for (int c = 0; c < codes.size(); ++c) {
            auto *flag = new QTableWidgetItem;
            // ItemIsUserCheckable is left out, so the boxes show each flag but cannot be toggled
            // in this grid.
            flag->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            flag->setCheckState(users[r].flags.value(codes[c]) ? Qt::Checked : Qt::Unchecked);
            grid->setItem(r, c + 1, flag);
        }
    }
    grid->resizeColumnsToContents();
    if (keep >= 0)
        selectUser(keep);
    // The first row is selected when the kept user is gone (for example, just deleted) or when
    // nothing was selected before.
    if (grid->currentRow() < 0 && grid->rowCount() > 0)
        grid->selectRow(0);
}

void TFManUserRight::selectUser(int userId)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->data(Qt::UserRole).toInt() == userId) {
            grid->selectRow(r);
            return;
        }
}

int TFManUserRight::selectedId() const
{
    const int r = grid->currentRow();
    // Returns -1 when there is no current row or the row has no name item. Callers treat -1 as
    // "nothing to act on".
    return r < 0 || !grid->item(r, 0) ? -1 : grid->item(r, 0)->data(Qt::UserRole).toInt();
}

void TFManUserRight::BB_appendClick()
{
    // userId -1 asks the editor for a new user. Only an Accepted result counts as a change.
    if (WindowRegistry::open(QStringLiteral("TFEditUserRight"), {{QStringLiteral("userId"), -1}}, this) ==
        QDialog::Accepted) {
        m_changed = true;
        reload();
    }
}

void TFManUserRight::BB_editClick()
{
    const int id = selectedId();
    if (id < 0)
        return;
    if (WindowRegistry::open(QStringLiteral("TFEditUserRight"), {{QStringLiteral("userId"), id}}, this) ==
        QDialog::Accepted) {
        m_changed = true;
        reload();
    }
}

void TFManUserRight::BB_deleteClick()
{
    const int id = selectedId();
    if (id < 0)
        return;
    try {
        // This is checked before asking, so the user is not asked to confirm a delete that cannot
        // happen. Users::remove still reports LastUser and LastManager itself.
        if (Users::count() <= 1) {
            Prompt::warning(QStringLiteral("请不要删光所有用户！"));
            return;
        }
        if (!Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
            return;
        switch (Users::remove(id)) {
        case Users::RemoveResult::LastUser:
            Prompt::warning(QStringLiteral("请不要删光所有用户！"));
            return;
        case Users::RemoveResult::LastManager:
            Prompt::warning(QStringLiteral("该用户目前唯一具有管理用户权限，\n\r请不要删出！"));
            return;
        case Users::RemoveResult::Removed:
            break;
        }
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\r\n") + e.message());
        return;
    }
    m_changed = true;
    reload();
}

void TFManUserRight::done(int result)
{
    try {
        // With no manager left, the warning is shown and the dialog stays open. A database error
        // is only logged, and the dialog closes.
        if (Users::managerCount() == 0) {
            Prompt::warning(QStringLiteral("不存在具有管理用户权限的用户，请选定\n\r一用户，取消其“禁止管理用户”！"));
            return;
        }
    } catch (const DbError &e) {
        qWarning("user manager: %s", qPrintable(e.message()));
    }
    Q_UNUSED(result);
    // For example, editing one user and then pressing Close, which calls reject, still returns
    // Accepted.
    QDialog::done(m_changed ? Accepted : Rejected);
}
