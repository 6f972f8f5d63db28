#pragma once

#include <QDialog>
#include <QVariantMap>

class QRadioButton;

// "收款设置": whether new bills start paid or unpaid (DefaultPay.ini). Accepted after a change was written.
class TFSaveConfirm : public QDialog
{
    Q_OBJECT
public:
    explicit TFSaveConfirm(const QVariantMap &args = {}, QWidget *parent = nullptr);

public slots:
    void BB_okClick();

private:
    QRadioButton *m_paid;
    QRadioButton *m_unpaid;
};
