#pragma once

#include <QDialog>
#include <QVariantMap>

class QLineEdit;

// "会员卡密码设置": the password asked when a sale takes money from the card. The customer's card must be on
// the reader; the password is stored as a salted hash. Opened with {"customId"}.
class TFCardPass : public QDialog
{
    Q_OBJECT
public:
    explicit TFCardPass(const QVariantMap &args, QWidget *parent = nullptr);
    ~TFCardPass() override;
    QLineEdit *passEdit() const { return m_pass; }
    QLineEdit *repeatEdit() const { return m_repeat; }

public slots:
    void BB_okClick();

private:
    qint64 m_customId = 0;
    QString m_cardNo;
    QLineEdit *m_pass, *m_repeat;
};
