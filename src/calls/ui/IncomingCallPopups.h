#pragma once

#include "calls/IncomingCall.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <functional>

class IncomingCallService;
class QWidget;

// The windows side of the incoming calls: opens the customer editor on top of everything for one matching
// customer or a new record for a stranger, the search window when several customers match, and the web
// search for strangers. Also tells the service whether the screen is locked (the log-in window is showing)
// and hands it the calls that waited once the log-in window goes away.
class IncomingCallPopups : public QObject
{
    Q_OBJECT
public:
    explicit IncomingCallPopups(IncomingCallService *service, QObject *parent = nullptr);
    ~IncomingCallPopups() override;

    // How the web search is opened (tests record it); the system browser by default.
    void setUrlOpener(std::function<void(const QUrl &)> open) { m_openUrl = std::move(open); }
    // The pop-up editors still open.
    QList<QWidget *> editors() const;

    // The carrier a new record gets for a caller's mobile number; empty when no rule knows the prefix.
    static QString carrierOf(const QString &mobile);
    static bool isScreenLocked();
    // Where a number comes from as the local tables tell it (carrier, or province, city and area code), shown
    // before the web search of a stranger.
    static QString localOrigin(const PhoneNumber::Parts &parts);

public slots:
    void showCall(const IncomingCall &call);

signals:
    // A pop-up window (editor or chooser) is on the screen.
    void popupShown(QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditor(const IncomingCall &call, qint64 customId);
    void openChooser(const IncomingCall &call);
    void track(QWidget *window, const QString &number);
    void bringMainWindowForward();

    IncomingCallService *m_service;
    std::function<void(const QUrl &)> m_openUrl;
    QList<QPointer<QWidget>> m_editors;
    QHash<QString, int> m_openCount; // windows open per number
    bool m_releasePending = false;
};
