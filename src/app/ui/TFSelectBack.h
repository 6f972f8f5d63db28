#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;

// "请选择数据库备份方式": to disk or by e-mail, with the backup address (kept with the company's details). OK
// saves a changed address and closes with the choice as the dialog's result; closing otherwise chooses nothing.
class TFSelectBack : public QDialog
{
    Q_OBJECT
public:
    enum Choice { ToDisk = 100, ToMail = 101 };

    explicit TFSelectBack(QWidget *parent = nullptr);

    QRadioButton *rbDisk = nullptr;
    QRadioButton *rbMail = nullptr;
    QLineEdit *edEmail = nullptr;
    QPushButton *btnAdvance = nullptr;
    QPushButton *BB_ok = nullptr;
    QPushButton *BB_cancel = nullptr;

public slots:
    void BB_okClick();
    void btnAdvanceClick();

private:
    QString m_loaded;
};
