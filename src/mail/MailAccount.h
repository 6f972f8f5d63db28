#pragma once

#include <QString>

// One sender account (a row of S_EmailSetup). The password is held in clear only in memory.
struct MailAccount {
    int id = 0; // EMailSetupId; 0 for an account not saved yet
    QString showName;
    QString emailAddress;
    QString userName;
    QString password;
    bool passwordReadable = true; // false when the stored password could not be decrypted
    QString replyAddress;         // userDefField3
    QString smtpHost;
    QString port = QStringLiteral("25");
    bool needsAuth = true; // IsAuthor: kept for the record, the sender always authenticates
    bool ssl = false;
    QString intervalSeconds = QStringLiteral("1");    // userDefField1
    QString mailsPerConnection = QStringLiteral("5"); // userDefField2
    QString testResult;                               // userDefField4: "成功", "失败" or empty
    bool isDefault = false;                           // userDefField5 "是" / "否"
    bool showSignature = false;                       // isSign
    QString signature;                                // SignText
};
