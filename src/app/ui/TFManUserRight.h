#pragma once

#include <QDialog>

class QPushButton;
class QTableWidget;

// "用户权限设置": the users and their deny flags. It never lets the last user, or the last user who may
// manage users, go; result OK when any user was added, changed or deleted.
class TFManUserRight : public QDialog
{
    Q_OBJECT
public:
    explicit TFManUserRight(QWidget *parent = nullptr);

    QTableWidget *grid = nullptr;
    QPushButton *BB_append = nullptr;
    QPushButton *BB_edit = nullptr;
    QPushButton *BB_delete = nullptr;
    QPushButton *BB_close = nullptr;

    void selectUser(int userId);

public slots:
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void reload();
    void done(int result) override;

private:
    int selectedId() const;
    bool m_changed = false;
};
