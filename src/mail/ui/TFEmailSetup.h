#pragma once

#include "mail/MailAccount.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The account editor ("邮件设置"): pages 常规, 服务器 and 签名, save and the connection test.
class TFEmailSetup : public QDialog
{
    Q_OBJECT
public:
    // id 0: a new account with the defaults.
    explicit TFEmailSetup(int id = 0, QWidget *parent = nullptr);

    const MailAccount &account() const { return m_account; }
    bool testRunning() const { return m_testRunning; }

    // An address passes when empty or of the form local part "@" domain with at least one dot.
    static bool isValidAddress(const QString &address);

public slots:
    void BB_saveClick();
    void BB_testClick();
    void edEmailAddressExit();
    void edPortExit();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void loadFields();
    void readFields();
    // Steps that both save and test run first; false when the user has to correct a field.
    bool checkFields();
    void testFinished(bool passed, const QString &text);

    MailAccount m_account;
    bool m_addressEdited = false;
    bool m_testRunning = false;

    QTabWidget *pageControl = nullptr;
    QLineEdit *edShowName = nullptr;
    QLineEdit *edEmailAddress = nullptr;
    QLineEdit *edReplyAddress = nullptr;
    QLineEdit *edUserName = nullptr;
    QLineEdit *edPassword = nullptr;
    QLineEdit *edSmtpHost = nullptr;
    QLineEdit *edPort = nullptr;
    QCheckBox *cbIsAuthor = nullptr;
    QCheckBox *cbIsSSL = nullptr;
    QLineEdit *edInterval = nullptr;
    QLineEdit *edPerConnection = nullptr;
    QCheckBox *cbIsSign = nullptr;
    QPlainTextEdit *mmSignText = nullptr;
    QCheckBox *cbDefault = nullptr;
    QPushButton *BB_save = nullptr;
    QPushButton *BB_close = nullptr;
    QPushButton *BB_test = nullptr;
};
