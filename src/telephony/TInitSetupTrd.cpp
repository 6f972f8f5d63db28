/*
 * Opens and probes the serial lines at start-up on a thread of its own, then reports once. run()
 * copies the settings into the hub's shared state and opens the card line. It then opens the phone
 * line and looks for a phone. Last it opens the caller-ID line and either marks a dedicated box or
 * probes an FSK modem. Each step adds to a status line and an error log rather than stopping the
 * rest, so report() always carries every line's outcome.
 */
#include "TInitSetupTrd.h"

#include "DeviceHub.h"
#include "PhoneLink.h"
#include "SerialPortNames.h"
#include "common/Clock.h"
#include "data/Db.h"
#include "data/DbError.h"
#include "devices/CardLink.h"

TInitSetupTrd::TInitSetupTrd(DeviceHub &hub, ComSettings settings, QObject *parent)
    : QThread(parent)
    , m_hub(hub)
    , m_settings(std::move(settings))
{
}

// Fills *status and *log for the card line; a port name that is not a port counts as unset. Once
// the line is open at 9600, it sends two fixed commands with short sleeps around them and marks
// the line open in the shared state.
void TInitSetupTrd::openCardPort(DeviceHub &hub, const QString &port, QString *status, QString *log)
{
    if (!SerialPortNames::isPort(port)) {
        *status = QStringLiteral(" 会员卡端口：已关闭; ");
        *log = QStringLiteral("\r\n会员卡端口没有设置。");
        return;
    }
    const QString label = SerialPortNames::label(port);
    if (!hub.openLine(DeviceHub::Line::Card, port, 9600)) {
        const QString words = QStringLiteral("打开出错！请检查该端口是否存在或者正在被别的程序占用。");
        *status = QStringLiteral(" 会员卡端口%1").arg(label) + words;
        *log = QStringLiteral("\r\n会员卡端口%1").arg(label) + words;
        return;
    }
    *status = QStringLiteral(" 会员卡端口:%1").arg(label);
    *log = QStringLiteral("\r\n会员卡端口:%1").arg(label);
    hub.clock()->sleep(10 * 9);
    hub.card()->transact("020B16", 2);
    hub.clock()->sleep(100);
    hub.card()->transact("021326", 0);
    hub.updateState([](CommState &s) { s.cardLineOpen = true; });
}

void TInitSetupTrd::run()
{
    const ComSettings &set = m_settings;
    // Copies the settings into the shared state and clears both detection flags first, so nothing
    // from an earlier start-up stays set.
    m_hub.updateState([&set](CommState &s) {
        s.phoneDetected = false;
        s.dedicatedBox = false;
        s.phonePort = set.comPort;
        s.phoneRate = set.comRate;
        s.isAutoRecieve = set.isAutoRecieve;
        s.isBeepError = set.isBeepError;
        s.isShowTel = set.isShowTel;
        s.dropFirstDigit = set.dropFirstDigit == QStringLiteral("是");
        s.recordLandline = set.recordLandline == QStringLiteral("是");
        s.recordFolder = set.recordFolder;
    });
    PhoneLink link(m_hub);
    Clock *clock = m_hub.clock();
    const QString inUse = QStringLiteral("打开出错！请检查该端口是否存在或者正在被别的程序占用。");
    QString status, error, cardStatus, cardLog;

    openCardPort(m_hub, set.cardPort, &cardStatus, &cardLog);

    // Phone line.
    if (!SerialPortNames::isClosed(set.comPort)) {
        const QString label = SerialPortNames::label(set.comPort);
        if (!m_hub.openLine(DeviceHub::Line::Phone, set.comPort, set.comRate)) {
            status = QStringLiteral("手机端口%1").arg(label) + inUse;
            error += QStringLiteral("\r\n") + status;
        } else {
            status = QStringLiteral("手机端口:%1,波特率:%2").arg(label).arg(set.comRate);
            // Waits 2.4 s after opening before resyncing and probing.
            clock->sleep(8 * 300);
            link.resync();
            // An answer to either manufacturer query counts as a phone.
            if (link.isOKMobile("AT+CGMI") || link.isOKMobile("AT+GMI")) {
                m_hub.updateState([](CommState &s) { s.phoneDetected = true; });
                status += QStringLiteral(",检测到手机;");
                // AT+CLIP=1 is sent only when AT+CLCC is not accepted.
                if (!link.isOKMobile("AT+CLCC"))
                    link.isOKMobile("AT+CLIP=1");
            } else {
                status += QStringLiteral(",未检测到手机;");
                // At 1200 baud a caller-ID box may be on the phone line: it answers nothing but reports calls.
                if (set.comRate != 1200)
                    m_hub.closeLine(DeviceHub::Line::Phone);
            }
        }
    } else {
        status = QStringLiteral("手机端口:已关闭; ");
        error = QStringLiteral("手机端口没有设置。");
    }

    // Caller-ID line.
    if (!SerialPortNames::isClosed(set.telPort)) {
        bool rateOk = false;
        const int rate = set.telRate.trimmed().toInt(&rateOk);
        // Both a numeric rate and a real port are needed; otherwise the settings count as
        // incomplete.
        if (rateOk && SerialPortNames::isPort(set.telPort)) {
            const QString label = SerialPortNames::label(set.telPort);
            if (!m_hub.openLine(DeviceHub::Line::CallerId, set.telPort, rate)) {
                const QString text = QStringLiteral("来电猫端口%1").arg(label) + inUse;
                status += text;
                error += QStringLiteral("\r\n") + text;
            } else {
                status += QStringLiteral("来电猫端口:%1,波特率:%2").arg(label).arg(rate);
                if (set.portType3 == ComSettings::dedicatedBox()) {
                    m_hub.updateState([](CommState &s) { s.dedicatedBox = true; });
                } else if (set.portType3 == ComSettings::fskModem()) {
                    if (link.probeModem()) {
                        status += QStringLiteral(",检测到来电猫;");
                        clock->sleep(5 * 200);
                        const QByteArray stored = set.fskCommand.toLatin1();
                        const QByteArray found = link.findCallerIdCommand(stored);
                        // The found command is stored only when it is non-empty and differs from
                        // the stored one. A database error goes into the error log instead of
                        // stopping start-up.
                        if (!found.isEmpty() && found != stored.trimmed()) {
                            try {
                                ComSettings::storeFskCommand(QString::fromLatin1(found));
                            } catch (const DbError &e) {
                                error += QStringLiteral("\r\n") + e.message();
                            }
                        }
                    } else {
                        status += QStringLiteral(",未检测到来电猫;");
                    }
                }
            }
        } else {
            status += QStringLiteral("来电猫参数设置不全。");
        }
    } else {
        status += QStringLiteral("来电猫端口：已关闭; ");
        error += QStringLiteral("\r\n来电猫端口没有设置。");
    }

    // The thread's own database connection is closed before it ends. report() carries the status
    // line and the error log, each followed by the card's part.
    Db::closeConnection();
    emit report(status + cardStatus, error + cardLog);
}
