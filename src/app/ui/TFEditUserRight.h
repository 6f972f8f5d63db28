#pragma once

#include <QDialog>
#include <QHash>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "编辑登录用户信息": one user's name, a new password and the deny flags. The stored password is never
// shown: the box sets a new one when filled. Result OK when something was saved.
class TFEditUserRight : public QDialog
{
    Q_OBJECT
public:
    // userId < 0: add mode.
    explicit TFEditUserRight(int userId = -1, QWidget *parent = nullptr);

    int userId() const { return m_userId; }
    bool saved() const { return m_saved; }

    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QCheckBox *cbClearPass = nullptr;
    QHash<QString, QCheckBox *> flagBoxes; // "L1" ...
    QPushButton *BB_all = nullptr;
    QPushButton *BB_none = nullptr;
    QPushButton *BB_append = nullptr;
    QPushButton *BB_save = nullptr;
    QPushButton *BB_close = nullptr;

public slots:
    void BB_saveClick();
    void BB_appendClick();
    void edUserNameExit();
    void done(int result) override; // OK whenever something was saved

private:
    void load(int userId);
    void setAllFlags(bool on);
    void updateMode();

    int m_userId = -1;
    bool m_saved = false;
};
