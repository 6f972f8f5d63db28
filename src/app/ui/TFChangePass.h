#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// "修改密码": the logged-in user changes their own password. The window stays open after a change.
class TFChangePass : public QDialog
{
    Q_OBJECT
public:
    explicit TFChangePass(QWidget *parent = nullptr);

    QLineEdit *edUserName = nullptr;
    QLineEdit *edOldPass = nullptr;
    QLineEdit *edNewPass = nullptr;
    QLineEdit *edConfirm = nullptr;
    QPushButton *BB_ok = nullptr;
    QPushButton *BB_close = nullptr;

public slots:
    void BB_okClick();
};
