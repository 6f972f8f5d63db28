#pragma once

#include <QDialog>
#include <QPointer>

class QLineEdit;

// "输入会员卡号": the number typed (or scanned) is handed to the main window, which opens that customer.
class TFInputCardSN : public QDialog
{
    Q_OBJECT
public:
    explicit TFInputCardSN(QObject *receiver, QWidget *parent = nullptr);
    QLineEdit *edit() const { return m_edit; }

public slots:
    void BB_okClick();

private:
    QPointer<QObject> m_receiver;
    QLineEdit *m_edit;
};
