#pragma once

#include <QString>

// A copy of the communication settings row (S_ComSetup), taken on the user-interface thread and handed to
// the device start-up, which must not read the data module's cache from its own thread.
struct ComSettings {
    QString comPort; // phone line: device path, "COMn" or "关闭"
    int comRate = 9600;
    bool isAutoRecieve = false;
    bool isBeepError = false;
    bool isShowTel = false;
    QString telPort;        // caller-ID line
    QString telRate;        // digits
    QString portType3;      // "专用猫", "普通FSK猫" or "多路接收盒"
    QString fskCommand;     // userDefField2: the caller-ID command that last worked
    QString dropFirstDigit; // userDefField3: "是"/"否"
    QString recordLandline; // userDefField4: "是"/"否"
    QString recordFolder;   // userDefField5
    QString cardPort;       // Comport2

    static QString dedicatedBox() { return QStringLiteral("专用猫"); }
    static QString fskModem() { return QStringLiteral("普通FSK猫"); }
    static QString multiBox() { return QStringLiteral("多路接收盒"); }

    // From the data module's cached row; empty settings (all lines closed) when there is none.
    static ComSettings fromDataModule();
    // The port conflict message for three port texts, or an empty text when they are distinct resources.
    static QString conflict(const QString &phonePort, const QString &telPort, const QString &cardPort);
    // Stores the caller-ID command that worked (runs on the calling thread's connection).
    static void storeFskCommand(const QString &command);
};
