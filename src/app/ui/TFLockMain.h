#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;
class QSpinBox;

// "锁定界面设置": lock the program after n minutes without input, or never ("AutoLock.ini"). OK writes the
// file, says "设置完成！" and closes with OK, so that the main window reloads its idle limit.
class TFLockMain : public QDialog
{
    Q_OBJECT
public:
    explicit TFLockMain(QWidget *parent = nullptr);

    QRadioButton *rbLock = nullptr;
    QRadioButton *rbNoLock = nullptr;
    QSpinBox *seMinutes = nullptr;
    QPushButton *BB_ok = nullptr;
    QPushButton *BB_cancel = nullptr;

public slots:
    void BB_okClick();
};
