#pragma once

#include <QString>

// The communication settings row (S_ComSetup) and its one owner: every read and write of the row goes
// through here. A value is a copy, so it can be taken on the user-interface thread and handed to the device
// start-up, which must not read the data module's cache from its own thread.
struct ComSettings {
    // The userDefField columns mean something else in every table; in S_ComSetup they hold these.
    static constexpr const char *kUncontactedDaysColumn = "userDefField1"; // days of the not-contacted filter
    static constexpr const char *kFskCommandColumn = "userDefField2";      // caller-ID command that last worked
    static constexpr const char *kDropFirstDigitColumn = "userDefField3";  // "是"/"否"
    static constexpr const char *kRecordLandlineColumn = "userDefField4";  // "是"/"否"
    static constexpr const char *kRecordFolderColumn = "userDefField5";
    static constexpr const char *kCustomerPageColumn = "faceNum"; // the customer editor's last page

    bool hasRow = false; // the database has the row (a new database has; an old one may not)
    QString comPort;     // phone line: device path, "COMn" or "关闭"
    int comRate = 9600;
    bool isAutoRecieve = false;
    bool isBeepError = false;
    bool isShowTel = false;
    QString telPort;        // caller-ID line
    QString telRate;        // digits
    QString portType3;      // "专用猫", "普通FSK猫" or "多路接收盒"
    QString fskCommand;     // the caller-ID command that last worked
    QString dropFirstDigit; // "是"/"否"
    QString recordLandline; // "是"/"否"
    QString recordFolder;
    QString cardPort; // Comport2
    int customerPage = 0;
    int uncontactedDays = 0; // 0 when the stored text is not a whole number ≥ 0
    // Where an unknown caller's number is searched on the web (kept in the home's ComSetup.ini: the row has
    // no column for it).
    QString webSearchSite;

    static QString dedicatedBox() { return QStringLiteral("专用猫"); }
    static QString fskModem() { return QStringLiteral("普通FSK猫"); }
    static QString multiBox() { return QStringLiteral("多路接收盒"); }
    static QString defaultWebSearchSite() { return QStringLiteral("https://www.bing.com"); }

    // Reads the row on the calling thread's connection; defaults (all lines closed) when there is none.
    // Throws DbError.
    static ComSettings load();
    // From the data module's cached row (user-interface thread); defaults when there is none.
    static ComSettings fromDataModule();
    // Writes the whole row (adds it when the database has none) and reloads the data module's cache.
    // User-interface thread; throws DbError.
    void save();

    // The single preferences windows keep as they change; each reloads the cache. Throw DbError.
    static void saveCustomerPage(int page);
    static void saveUncontactedDays(int days);
    // Stores the caller-ID command that worked. The device start-up calls it on its own thread, so it does
    // not touch the cache: the hub reloads the cache on the user-interface thread when the start-up ends.
    static void storeFskCommand(const QString &command);

    // The web search site from the cache; the default when none was set or the setting is no web address.
    static QString webSearchSiteSetting();
    // An http or https address without a trailing "/", or empty when the text is no such address.
    static QString normalisedWebSite(const QString &text);
};
