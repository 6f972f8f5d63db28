#pragma once

#include <QDialog>
#include <QVariantMap>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "单条短信发送": one text to one or more numbers (separated by ";"). Arguments: mobileNo (a reply's numbers),
// text, and mode: "" new or reply, "forward" (title "转发短信"), "view" (title "查看短信", nothing can change or
// be sent).
class TFSendOneSms : public QDialog
{
    Q_OBJECT
public:
    explicit TFSendOneSms(const QVariantMap &args = {}, QWidget *parent = nullptr);

    QLineEdit *E_num;
    QLineEdit *E_cat;
    QLineEdit *E_name;
    QLineEdit *E_numType;
    QPlainTextEdit *M_sms;
    QLabel *L_count;
    QPushButton *BB_num;
    QPushButton *BB_smsLib;
    QPushButton *BB_ok;
    QPushButton *BB_cancel;

public slots:
    void BB_okClick();
    void BB_numClick();
    void BB_smsLibClick();
    // Leaving the number field: the categories, names and carriers of its numbers.
    void E_numExit();

private:
    bool m_viewOnly = false;
};
