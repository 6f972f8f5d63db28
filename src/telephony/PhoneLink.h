#pragma once

#include "DeviceHub.h"

#include <QByteArray>
#include <QString>

class PhoneHold;

// The phone and caller-ID exchanges that several windows and workers share: the OK-only command, the SMS
// centre read, connecting the phone, and the modem probes. Every call blocks: run it on a worker thread
// (DeviceHub::runInBackground), never on the user-interface thread.
class PhoneLink
{
public:
    enum class PhoneTest { OpenFailed, NoAnswer, Answered };

    explicit PhoneLink(DeviceHub &hub, const PhoneHold *hold = nullptr)
        : m_hub(hub)
        , m_hold(hold)
    {
    }

    static QList<QByteArray> callerIdCommands(); // the five enabling commands, in the order they are tried
    // The SMS centre in a "+CSCA:" line: the text between the first two double quotes, without a leading
    // plus sign; empty when there are no quotes.
    static QString centreAddress(const QString &cscaLine);
    // A centre address the PDU codec can use: 13 digits ("86" and 11 digits).
    static bool isCentreAddress(const QString &address);

    // Brings a phone that a stopped program left at its "> " prompt back to commands: ESC cancels the message
    // it waits for (a phone taking commands ignores it), then AT is tried a few times until it says OK. True
    // when the phone answered. Call it before the first command on a freshly opened line.
    bool resync();
    bool isOKMobile(const QByteArray &command, int timeoutMs = 6000);
    // The whole reply when it ends with OK, else empty.
    QString atQuery(const QByteArray &command, int timeoutMs);
    bool isOKCallId(const QByteArray &command);
    bool modemCommand(const QByteArray &command);
    bool probeModem();

    // Reads the SMS centre (character set GSM for the read) and switches the phone to UCS2; updates the state.
    bool caIsOk();
    // Reopens the phone line on port and reads the SMS centre (up to three times), logging the outcome.
    // problem, when given, says what went wrong (PortMissing, PortInUse, PortOther or NoAnswer).
    bool comInit(const QString &port, int rate, DeviceHub::LinkResult::Problem *problem = nullptr);
    DeviceHub::LinkResult linkCom();

    // The settings window's phone test, in two steps around the question to the user.
    PhoneTest openForPhoneTest(const QString &port, int rate);
    bool readCentreForTest(const QString &port);
    // The caller-ID test window: reopen the caller-ID line on port.
    bool openModemPort(const QString &port, int rate);
    // The stored command when it still answers, else the first of the five that does; empty when none does.
    QByteArray findCallerIdCommand(const QByteArray &stored);

private:
    bool readCentreLogged(const QString &port);
    void sleep(int ms);

    DeviceHub &m_hub;
    const PhoneHold *m_hold;
};
