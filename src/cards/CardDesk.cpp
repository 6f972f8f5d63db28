/*
 * Gives card windows the reader and the shared busy flag, both held by the device hub; a window
 * calls beginSession on opening and endSession on closing.
 */
#include "CardDesk.h"

#include "cards/CardKey.h"
#include "cards/CardReader.h"
#include "devices/CardLink.h"
#include "telephony/DeviceHub.h"

namespace CardDesk {

std::unique_ptr<CardReader> reader()
{
    // Each call builds a new reader and reads key A afresh from its setting.
    return std::make_unique<CardReader>(DeviceHub::instance().card(), CardKey::keyA());
}

void setCardBusy(bool on)
{
    DeviceHub::instance().updateState([on](CommState &s) { s.cardBusy = on; });
}

bool isCardBusy()
{
    return DeviceHub::instance().state().cardBusy;
}

QString notReadyText()
{
    const CommState s = DeviceHub::instance().state();
    if (!s.cardLineOpen || !DeviceHub::instance().isLineOpen(DeviceHub::Line::Card))
        return QStringLiteral("会员卡设备没有正确设置。");
    if (!s.startupDone)
        return QStringLiteral("设备初始化没有完成，请关闭窗口稍后操作。");
    return {};
}

QString beginSession()
{
    // Busy is set before the readiness check, so even a window that reports not ready keeps swipes
    // out until endSession.
    setCardBusy(true);
    const QString text = notReadyText();
    if (text.isEmpty())
        reader()->stopDetection();
    return text;
}

void endSession()
{
    setCardBusy(false);
    if (DeviceHub::instance().isLineOpen(DeviceHub::Line::Card))
        reader()->restartDetection();
}

} // namespace CardDesk
