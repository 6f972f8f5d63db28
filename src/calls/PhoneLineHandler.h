#pragma once

#include "telephony/AtReply.h"

#include <QObject>
#include <QTimer>
#include <functional>

class AtChannel;

// The GSM phone's line: rings, "+CLIP" caller numbers, "NUM=" lines of a caller-ID box on the same port, and
// the "AT+CLCC" ring query for phones that ring without telling the number. Lives on the user-interface
// thread; the channel's unsolicited() reaches onLine() queued.
class PhoneLineHandler : public QObject
{
    Q_OBJECT
public:
    explicit PhoneLineHandler(AtChannel *channel, QObject *parent = nullptr);

    // Whether an SMS send run holds the phone, and how to stop it (defaults: the sender thread's own).
    void setSender(std::function<bool()> active, std::function<void()> stop);
    void setTestMode(std::function<bool()> testMode) { m_testMode = std::move(testMode); }
    // Rings further apart than this start a new call.
    void setBurstGap(int ms) { m_burstEnd.setInterval(ms); }
    bool queryRunning() const { return m_queryRunning; }

public slots:
    void onLine(int kind, const QString &line);

signals:
    void memo(const QString &text);
    void testLine(const QString &text);
    // callKind is empty when the report does not say which line the call came in on.
    void numberDetected(const QString &number, const QString &callKind);

private:
    void onRing();
    void onClip(const QString &line);
    void runQuery();
    void onQueryReply(const AtReply &reply);
    void report(const QString &number, const QString &callKind);
    void sendOnly(const QByteArray &command);
    bool senderActive() const;

    AtChannel *m_channel;
    std::function<bool()> m_senderActive;
    std::function<void()> m_stopSender;
    std::function<bool()> m_testMode;
    QTimer m_burstEnd;
    int m_rings = 0;
    bool m_queried = false;  // this burst's ring query has been sent
    bool m_reported = false; // this burst's number has been reported
    bool m_queryRunning = false;
};
