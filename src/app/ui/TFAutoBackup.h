#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;
class QRadioButton;

// "定时备份设置": the timed backup by e-mail on or off, its day and its hour ("Autoback.ini"). OK writes the
// file, says "设置完成！" and closes with OK, so that the opener reloads the schedule.
class TFAutoBackup : public QDialog
{
    Q_OBJECT
public:
    explicit TFAutoBackup(QWidget *parent = nullptr);

    QRadioButton *rbAuto = nullptr;
    QRadioButton *rbClose = nullptr;
    QComboBox *cbDay = nullptr;
    QComboBox *cbHour = nullptr;
    QPushButton *BB_ok = nullptr;
    QPushButton *BB_cancel = nullptr;

public slots:
    void BB_okClick();
};
