/*
 * Receives numbers from the two line handlers and turns each into a decoded, classified call with
 * customer matches, a log row and a pop-up action. The constructor connects the handlers' memo,
 * testLine and numberDetected signals to the service, and the device channels' lines to the
 * handlers, queued. Device state, screen lock and clock come from replaceable functions. Calls
 * arriving while the screen is locked wait in m_waiting until releaseWaiting. A number whose
 * pop-up is still open is neither logged nor looked up again.
 */
#include "IncomingCallService.h"

#include "common/Clock.h"

#include "CallLog.h"
#include "CallerIdLineHandler.h"
#include "CallerNumber.h"
#include "CustomerPhoneIndex.h"
#include "PhoneLineHandler.h"

#include "data/Sql.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"

#include <QUrl>

// Defaults: the device hub's state, or a default CommState when there is no hub; never locked; the
// program clock. The last kind starts as landline, so a first report without a kind counts as a
// landline call.
IncomingCallService::IncomingCallService(AtChannel *phone, AtChannel *callerId, QObject *parent)
    : QObject(parent)
    , m_phoneLine(new PhoneLineHandler(phone, this))
    , m_callerIdLine(new CallerIdLineHandler(this))
    , m_state([] { return DeviceHub::exists() ? DeviceHub::instance().state() : CommState(); })
    , m_locked([] { return false; })
    , m_now([] { return Clock::current().now(); })
    , m_callKind(CallerNumber::landlineCall())
{
    // Registered so that IncomingCall can travel through queued signal connections.
    qRegisterMetaType<IncomingCall>();
    // Test mode is read from the state at each line, not fixed at construction.
    const auto testMode = [this] { return m_state().testMode; };
    m_phoneLine->setTestMode(testMode);
    m_callerIdLine->setTestMode(testMode);
    m_callerIdLine->setDropFirstDigit([this] { return m_state().dropFirstDigit; });
    // The string-based connections serve both handler classes, which declare signals of the same
    // names.
    for (QObject *handler : {static_cast<QObject *>(m_phoneLine), static_cast<QObject *>(m_callerIdLine)}) {
        connect(handler, SIGNAL(memo(QString)), this, SIGNAL(memo(QString)));
        connect(handler, SIGNAL(testLine(QString)), this, SIGNAL(testLine(QString)));
        connect(handler, SIGNAL(numberDetected(QString, QString)), this, SLOT(handleIncomingNumber(QString, QString)));
    }
    connect(m_callerIdLine, &CallerIdLineHandler::onHook, this, &IncomingCallService::onHook);
    connect(m_callerIdLine, &CallerIdLineHandler::offHook, this, &IncomingCallService::offHook);
    // The channels live on the device thread: their lines arrive queued.
    if (phone)
        connect(phone, &AtChannel::unsolicited, m_phoneLine, &PhoneLineHandler::onLine, Qt::QueuedConnection);
    if (callerId)
        connect(callerId, &AtChannel::unsolicited, m_callerIdLine, &CallerIdLineHandler::onLine, Qt::QueuedConnection);
}

IncomingCall IncomingCallService::handleIncomingNumber(const QString &number, const QString &callKind)
{
    if (!callKind.isEmpty())
        m_callKind = callKind;
    IncomingCall call;
    call.rawNumber = CallerNumber::decode(number);
    call.callKind = m_callKind;
    if (call.rawNumber.isEmpty())
        return call;
    const CommState state = m_state();
    // Only landline calls are marked for recording.
    call.recordLandline = state.recordLandline && call.callKind == CallerNumber::landlineCall();

    // Checked before the lookup and the log, so a repeated ring only raises the open window.
    if (m_openPopups.contains(call.rawNumber)) {
        emit memo(QStringLiteral("重复的来电号码：") + call.rawNumber);
        emit popupRepeated(call.rawNumber);
        return call;
    }

    call.parts = CallerNumber::classify(call.rawNumber);
    try {
        call.matches = CustomerPhoneIndex::find(call.parts);
    } catch (const std::exception &e) {
        emit memo(QStringLiteral("处理号码错误") + QStringLiteral("：") + QString::fromUtf8(e.what()));
    }
    if (call.matches.size() == 1) {
        call.customId = call.matches.first();
        call.action = IncomingCall::Action::OpenCustomer;
    } else if (call.matches.size() > 1) {
        call.action = IncomingCall::Action::Choose;
    } else {
        call.action = state.isAutoRecieve ? IncomingCall::Action::NewRecord : IncomingCall::Action::None;
        if (state.isShowTel) {
            QString words = call.parts.searchKey;
            if (call.parts.kind == PhoneNumber::Kind::LongDistance && !call.parts.areaCode.isEmpty())
                words = call.parts.areaCode + QLatin1Char(' ') + call.parts.searchKey;
            QString site = m_webSite;
            while (site.endsWith(QLatin1Char('/')))
                site.chop(1);
            call.webSearchUrl =
                site + QStringLiteral("/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(words));
        }
    }

    // Every call is logged at once, whatever becomes of its pop-up (locked screen, cancelled choice).
    try {
        // logId stays 0 when logging fails; assignCustomer then skips the update.
        call.logId = CallLog::logCall(call.customId, call.parts, call.rawNumber, call.callKind, m_now());
    } catch (const std::exception &e) {
        emit memo(QString::fromUtf8(e.what()));
    }

    if (m_locked()) {
        emit memo(QStringLiteral("已锁定界面，不能弹屏！"));
        m_waiting.append(call);
        emit callHandled(call);
        return call;
    }
    requestPopup(call);
    emit callHandled(call);
    return call;
}

// Nothing is requested for a call with no action and no web search. Queuing the emit means
// popupRequested fires after handleIncomingNumber has returned and callHandled has gone out.
void IncomingCallService::requestPopup(const IncomingCall &call)
{
    if (call.action == IncomingCall::Action::None && call.webSearchUrl.isEmpty())
        return;
    QMetaObject::invokeMethod(
        this, [this, call] { emit popupRequested(call); }, Qt::QueuedConnection);
}

void IncomingCallService::assignCustomer(qint64 logId, qint64 customId)
{
    if (logId > 0)
        Sql::run(QStringLiteral("UPDATE S_TelRecord SET CustomId = ? WHERE TelRecordID = ?"), {customId, logId});
}

// The list is emptied before the requests are made, so no waiting call is requested twice.
void IncomingCallService::releaseWaiting()
{
    const QList<IncomingCall> waiting = std::exchange(m_waiting, {});
    for (const IncomingCall &call : waiting)
        requestPopup(call);
}
