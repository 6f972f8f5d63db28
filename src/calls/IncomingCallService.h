#pragma once

#include "CustomerPhoneIndex.h"
#include "IncomingCall.h"

#include "telephony/CommState.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <functional>

class AtChannel;
class CallerIdLineHandler;
class PhoneLineHandler;

// Turns the numbers the line handlers detect into customer look-ups, call log rows and pop-up requests.
// Lives on the user-interface thread; the windows side listens to popupRequested().
class IncomingCallService : public QObject
{
    Q_OBJECT
public:
    explicit IncomingCallService(AtChannel *phone, AtChannel *callerId, QObject *parent = nullptr);

    // The hub's run-time state by default.
    void setStateSource(std::function<CommState()> state) { m_state = std::move(state); }
    void setScreenLocked(std::function<bool()> locked) { m_locked = std::move(locked); }
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }
    // The site of the web search for strangers ("https://host"); the query goes to "/search?q=".
    void setWebSearchSite(const QString &site) { m_webSite = site; }

    // Indexes the customers the phone index does not know yet on a thread of its own (stopped with the service).
    void startIndexCatchUp() { m_indexCatchUp.start(); }
    bool indexCatchingUp() const { return m_indexCatchUp.running(); }

    PhoneLineHandler *phoneLine() const { return m_phoneLine; }
    CallerIdLineHandler *callerIdLine() const { return m_callerIdLine; }

    // The windows side says which numbers have a pop-up open, so that a repeated ring does not log twice.
    void popupOpened(const QString &number) { m_openPopups.insert(number); }
    void popupClosed(const QString &number) { m_openPopups.remove(number); }
    // A customer was chosen for a call that matched several: the log row gets the customer.
    void assignCustomer(qint64 logId, qint64 customId);
    // After the screen is unlocked: the pop-ups of the calls that came meanwhile.
    void releaseWaiting();
    int waitingCount() const { return int(m_waiting.size()); }

public slots:
    // The pop-up step for a detected number; callKind empty keeps the kind of the last call.
    IncomingCall handleIncomingNumber(const QString &number, const QString &callKind = QString());

signals:
    void memo(const QString &text);
    void testLine(const QString &text);
    // Delivered queued, so the line handling never waits for a window.
    void popupRequested(const IncomingCall &call);
    void popupRepeated(const QString &number);
    // Every handled call, logged and looked up, as it leaves handleIncomingNumber (direct).
    void callHandled(const IncomingCall &call);
    void onHook();
    void offHook();

private:
    void requestPopup(const IncomingCall &call);

    PhoneLineHandler *m_phoneLine;
    CallerIdLineHandler *m_callerIdLine;
    std::function<CommState()> m_state;
    std::function<bool()> m_locked;
    std::function<QDateTime()> m_now;
    QString m_webSite = QStringLiteral("https://www.bing.com");
    QString m_callKind;
    QSet<QString> m_openPopups;
    QList<IncomingCall> m_waiting;
    CustomerPhoneIndex::CatchUp m_indexCatchUp;
};
