/*
 * Copies the cached S_ComSetup row into a ComSettings value, checks three port texts for clashes,
 * and writes back the caller-ID command that worked. The copy is what the start-up thread
 * receives, so it never reads the cache itself.
 */
#include "ComSettings.h"

#include "SerialPortNames.h"
#include "data/DataModule.h"
#include "data/Sql.h"

ComSettings ComSettings::fromDataModule()
{
    const DataModule &dm = DataModule::instance();
    ComSettings s;
    // With no cached row, all three ports get the closed text and every other field keeps its
    // default, such as comRate 9600.
    if (!dm.hasComSetup()) {
        s.comPort = s.telPort = s.cardPort = SerialPortNames::closedText();
        return s;
    }
    // Trims the text columns; recordFolder is read below without trimming, so its stored spaces
    // stay.
    auto text = [&](const char *column) { return dm.comSetup(QLatin1String(column)).toString().trimmed(); };
    s.comPort = text("comPort");
    s.comRate = dm.comSetup(QStringLiteral("ComRate")).toInt();
    s.isAutoRecieve = dm.comSetup(QStringLiteral("isAutoRecieve")).toBool();
    s.isBeepError = dm.comSetup(QStringLiteral("IsBeepError")).toBool();
    s.isShowTel = dm.comSetup(QStringLiteral("IsShowTel")).toBool();
    s.telPort = text("TelPort");
    s.telRate = text("TelRate");
    s.portType3 = text("PortType3");
    s.fskCommand = text("userDefField2");
    s.dropFirstDigit = text("userDefField3");
    s.recordLandline = text("userDefField4");
    s.recordFolder = dm.comSetup(QStringLiteral("userDefField5")).toString();
    s.cardPort = text("Comport2");
    return s;
}

// Pairs are checked in the order phone/caller-ID, phone/card, card/caller-ID, and only the first
// clash found is returned.
QString ComSettings::conflict(const QString &phonePort, const QString &telPort, const QString &cardPort)
{
    if (SerialPortNames::samePort(phonePort, telPort))
        return QStringLiteral("手机连接端口和座机来电端口是不同的资源，不能相同。");
    if (SerialPortNames::samePort(phonePort, cardPort))
        return QStringLiteral("手机连接端口和会员卡端口是不同的资源，不能相同。");
    if (SerialPortNames::samePort(cardPort, telPort))
        return QStringLiteral("会员卡连接端口和座机来电端口是不同的资源，不能相同。");
    return {};
}

void ComSettings::storeFskCommand(const QString &command)
{
    // The UPDATE has no WHERE, so every row of S_ComSetup gets the command.
    Sql::run(QStringLiteral("UPDATE S_ComSetup SET userDefField2 = ?"), {command});
}
