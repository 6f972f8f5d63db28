/*
 * Runs the blocking AT exchanges for the phone and caller-ID lines of a DeviceHub, passing the
 * optional hold to every phone command so that a held channel still accepts them. Connecting goes
 * from linkCom to comInit to resync, then to readCentreLogged, which retries caIsOk. caIsOk writes
 * the SMS centre and the UCS2 flag into the hub's state, which the log line then reads back.
 * Caller-ID commands go through the hub's other line without a hold, and the test helpers close
 * the other line first when it sits on the same port.
 */
#include "PhoneLink.h"

#include "AtChannel.h"
#include "SerialPortNames.h"
#include "common/Clock.h"
#include "devices/SerialLine.h"

namespace {

QString yesNo(bool b)
{
    return b ? QStringLiteral("是") : QStringLiteral("否");
}

// "Com3" as the connect messages write it; a device path as it is.
QString comLabel(const QString &port)
{
    // A port without a positive COM number is shown trimmed, as it is.
    const int n = SerialPortNames::comNumber(port);
    return n > 0 ? QStringLiteral("Com%1").arg(n) : port.trimmed();
}

} // namespace

QList<QByteArray> PhoneLink::callerIdCommands()
{
    return {"AT+VCID=1", "AT#CID=1", "AT%CCID=1", "AT#CC1", "AT*ID1"};
}

QString PhoneLink::centreAddress(const QString &cscaLine)
{
    const qsizetype open = cscaLine.indexOf(QLatin1Char('"'));
    if (open < 0)
        return {};
    // For example, '+CSCA: "+8613900000000",145' gives 8613900000000, with the plus skipped.
    qsizetype start = open + 1;
    if (start < cscaLine.size() && cscaLine[start] == QLatin1Char('+'))
        ++start;
    const qsizetype close = cscaLine.indexOf(QLatin1Char('"'), start);
    return close < 0 ? QString() : cscaLine.mid(start, close - start);
}

bool PhoneLink::isCentreAddress(const QString &address)
{
    // Exactly 13 ASCII digits. A leading plus must already be gone, as centreAddress leaves it.
    if (address.size() != 13)
        return false;
    for (const QChar c : address)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

void PhoneLink::sleep(int ms)
{
    m_hub.clock()->sleep(ms);
}

bool PhoneLink::resync()
{
    // ESC would cancel the message of a sender that holds the phone.
    if (!m_hub.isLineOpen(DeviceHub::Line::Phone) || !m_hub.phone()->mayUse(m_hold ? m_hold->id() : 0))
        return false;
    // At the prompt every command line is taken as message text, and the phone answers nothing until the
    // 35 s limit of each one: without this a start after such a stop fails after a minute and a half.
    // ESC goes out as a command of its own (the CR after it is an empty line to a phone taking commands), so
    // the answer a phone gives to the cancel is taken here and cannot end the AT that follows. A phone that
    // was not at the prompt ignores both and says nothing.
    m_hub.phone()->execute(QByteArray(1, '\x1b'), 500, m_hold);
    // Up to three AT tries of one second each follow the half-second ESC wait.
    for (int i = 0; i < 3; ++i)
        if (isOKMobile("AT", 1000))
            return true;
    return false;
}

bool PhoneLink::isOKMobile(const QByteArray &command, int timeoutMs)
{
    return m_hub.phone()->execute(command, timeoutMs, m_hold).ok();
}

QString PhoneLink::atQuery(const QByteArray &command, int timeoutMs)
{
    const AtReply reply = m_hub.phone()->execute(command, timeoutMs, m_hold);
    return reply.ok() ? reply.text() : QString();
}

bool PhoneLink::isOKCallId(const QByteArray &command)
{
    return m_hub.callerId()->execute(command, 6000).ok();
}

bool PhoneLink::modemCommand(const QByteArray &command)
{
    return m_hub.callerId()->execute(command, 2000).ok();
}

bool PhoneLink::probeModem()
{
    return m_hub.callerId()->execute("AT", 5000).ok();
}

bool PhoneLink::caIsOk()
{
    // The reply is not checked: the centre is read whatever the phone did with the character set.
    isOKMobile("AT+CSCS=\"GSM\"");
    sleep(10 * 50);
    const AtReply reply = m_hub.phone()->execute("at+csca?", 16000, m_hold);
    QString address;
    if (reply.ok())
        address = centreAddress(reply.lineStartingWith(QStringLiteral("+CSCA:")));
    const bool ok = isCentreAddress(address);
    // An address that is not 13 digits leaves the previous smsCenter in the state.
    if (ok)
        m_hub.updateState([&](CommState &s) { s.smsCenter = address; });
    const bool ucs2 = isOKMobile("at+cscs=\"UCS2\"");
    // The UCS2 flag is set whatever the centre read gave, but the result returned is still only
    // the centre's.
    m_hub.updateState([&](CommState &s) { s.ucs2Charset = ucs2; });
    return ok;
}

bool PhoneLink::readCentreLogged(const QString &port)
{
    sleep(500);
    bool ok = false;
    // Stops at the first success, so a phone that answers costs only one round.
    for (int i = 0; i < 3 && !ok; ++i)
        ok = caIsOk();
    const QString label =
        SerialPortNames::comNumber(port) > 0 ? QString::number(SerialPortNames::comNumber(port)) : port.trimmed();
    if (ok)
        m_hub.emitLog(QStringLiteral("正在读取串口%1的sim卡短信中心地址...... +%2 读取完成！")
                          .arg(label, m_hub.state().smsCenter));
    else
        m_hub.emitLog(QStringLiteral("正在读取串口%1的sim卡短信中心地址...错误！请检查数据线驱动安装是否正确，"
                                     "通讯端口和速率设置是否正确。")
                          .arg(label));
    return ok;
}

bool PhoneLink::comInit(const QString &port, int rate, DeviceHub::LinkResult::Problem *problem)
{
    using Problem = DeviceHub::LinkResult::Problem;
    // The line is closed and given two seconds before it is reopened, even when it was open on the
    // same port.
    m_hub.closeLine(DeviceHub::Line::Phone, m_hold);
    sleep(10 * 200);
    SerialLine::OpenFailure failure = SerialLine::OpenFailure::None;
    if (!m_hub.openLine(DeviceHub::Line::Phone, port, rate, nullptr, m_hold, &failure)) {
        m_hub.emitLog(QStringLiteral("手机端口%1初试化出错！").arg(comLabel(port)));
        if (problem)
            *problem = failure == SerialLine::OpenFailure::Missing ? Problem::PortMissing
                       : failure == SerialLine::OpenFailure::InUse ? Problem::PortInUse
                                                                   : Problem::PortOther;
        return false;
    }
    // The answer from resync is not used; the centre read decides whether the phone answered.
    resync();
    const bool answered = readCentreLogged(port);
    if (!answered && problem)
        *problem = Problem::NoAnswer;
    return answered;
}

DeviceHub::LinkResult PhoneLink::linkCom()
{
    const CommState st = m_hub.state();
    if (!SerialPortNames::isPort(st.phonePort)) {
        const QString text = QStringLiteral("手机通讯端口已关闭，请正确设置！");
        m_hub.emitStatus(text);
        return {false, text, DeviceHub::LinkResult::Problem::None, {}};
    }
    // Another holder's claim is reported before any port is touched.
    if (!m_hub.phone()->mayUse(m_hold ? m_hold->id() : 0))
        return {false, m_hub.phone()->busyMessage(), DeviceHub::LinkResult::Problem::Refused, {}};
    const QString label = SerialPortNames::label(st.phonePort);
    // Starts as NoAnswer and is overwritten by comInit when the port fails to open.
    DeviceHub::LinkResult::Problem problem = DeviceHub::LinkResult::Problem::NoAnswer;
    if (!comInit(st.phonePort, st.phoneRate, &problem)) {
        m_hub.emitStatus(QStringLiteral("手机端口%1连接错误！").arg(label));
        return {false, QStringLiteral("初始化出错！"), problem, st.phonePort.trimmed()};
    }
    m_hub.emitStatus(QStringLiteral("手机已连接，端口：%1，新来电自动添加新记录：%2，发送出错响铃：%3")
                         .arg(label, yesNo(st.isAutoRecieve), yesNo(st.isBeepError)));
    sleep(10 * 100);
    // AT+CLIP=1 is sent only when the phone does not answer OK to AT+CLCC.
    if (!isOKMobile("AT+CLCC"))
        isOKMobile("AT+CLIP=1");
    return {true, {}, DeviceHub::LinkResult::Problem::None, {}};
}

PhoneLink::PhoneTest PhoneLink::openForPhoneTest(const QString &port, int rate)
{
    m_hub.closeLine(DeviceHub::Line::Phone, m_hold);
    const QString callerPort = m_hub.line(DeviceHub::Line::CallerId)->portText();
    // A caller-ID line on the same port is closed so that the phone line can open it.
    if (m_hub.isLineOpen(DeviceHub::Line::CallerId) && SerialPortNames::samePort(callerPort, port))
        m_hub.closeLine(DeviceHub::Line::CallerId);
    sleep(5 * 200);
    if (!m_hub.openLine(DeviceHub::Line::Phone, port, rate, nullptr, m_hold)) {
        m_hub.emitLog(QStringLiteral("%1初试化出错！").arg(SerialPortNames::label(port)));
        return PhoneTest::OpenFailed;
    }
    sleep(10 * 300);
    resync();
    // AT+CGMI, which asks for the manufacturer, serves as the answer test.
    return isOKMobile("AT+CGMI") ? PhoneTest::Answered : PhoneTest::NoAnswer;
}

bool PhoneLink::readCentreForTest(const QString &port)
{
    return readCentreLogged(port);
}

bool PhoneLink::openModemPort(const QString &port, int rate)
{
    m_hub.closeLine(DeviceHub::Line::CallerId);
    const QString phonePort = m_hub.line(DeviceHub::Line::Phone)->portText();
    // This mirrors openForPhoneTest: a phone line on the same port is closed with the hold.
    if (m_hub.isLineOpen(DeviceHub::Line::Phone) && SerialPortNames::samePort(phonePort, port))
        m_hub.closeLine(DeviceHub::Line::Phone, m_hold);
    sleep(8 * 200);
    return m_hub.openLine(DeviceHub::Line::CallerId, port, rate);
}

QByteArray PhoneLink::findCallerIdCommand(const QByteArray &stored)
{
    // A blank stored command is skipped, and the trimmed form is both what is tried and what is
    // returned.
    if (!stored.trimmed().isEmpty() && modemCommand(stored.trimmed()))
        return stored.trimmed();
    for (const QByteArray &command : callerIdCommands())
        if (modemCommand(command))
            return command;
    return {};
}
