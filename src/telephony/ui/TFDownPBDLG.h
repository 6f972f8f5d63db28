#pragma once

#include <QDialog>

class QRadioButton;

// "下载手机号码簿": which phonebook to download, the SIM card's or the phone's. After Accepted the property
// "memory" holds "SM" or "ME". Ctrl+1 sets the garbled-names switch for phones whose names come out garbled.
class TFDownPBDLG : public QDialog
{
    Q_OBJECT
public:
    explicit TFDownPBDLG(QWidget *parent = nullptr);

    QRadioButton *RB_sim;
    QRadioButton *RB_phone;

    QString memory() const;

public slots:
    void BB_okClick();
    // Ctrl+1.
    void askGarbledNames();
};
