/*
 * Watches the device hub's card line and handles each reported serial outside the card windows.
 * install registers a single hub callback, which creates one watcher on the application thread and
 * deletes it when the card link goes away. Each report runs CardSwipe with the shared reader,
 * shows the outcome's messages one after another, opens the window the outcome names, and then
 * restarts detection.
 */
#include "CardSwipeWatcher.h"

#include "app/ui/WindowRegistry.h"
#include "cards/CardDesk.h"
#include "cards/CardReader.h"
#include "cards/CardSwipe.h"
#include "common/Prompt.h"
#include "devices/CardLink.h"
#include "telephony/DeviceHub.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

CardSwipeWatcher::CardSwipeWatcher(CardLink *link, QObject *parent)
    : QObject(parent)
{
    // Queued, so the slot always runs from the event loop rather than inside the link's emit.
    if (link)
        connect(link, &CardLink::cardReported, this, &CardSwipeWatcher::onCardReported, Qt::QueuedConnection);
}

void CardSwipeWatcher::install()
{
    // The hub comes with the communication window, after the log-in; a process without devices (tools,
    // most tests) never gets one and so no watcher. One watcher per hub, living on the user-interface thread.
    static bool installed = false;
    // exchange returns the old value, so every call after the first returns here.
    if (std::exchange(installed, true))
        return;
    DeviceHub::whenCreated([](DeviceHub &hub) {
        QPointer<CardLink> link = hub.card();
        // The watcher is created on qApp's thread. The QPointer turns into null if the link is
        // destroyed before the queued call runs.
        QMetaObject::invokeMethod(
            qApp,
            [link] {
                if (!link)
                    return;
                auto *watcher = new CardSwipeWatcher(link, qApp);
                QObject::connect(link, &QObject::destroyed, watcher, &QObject::deleteLater);
            },
            Qt::QueuedConnection);
    });
}

bool CardSwipeWatcher::editorOpen()
{
    // Matches by class name, so any visible top-level widget of that class counts.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("TFEditPerson"))
            return true;
    return false;
}

void CardSwipeWatcher::onCardReported(const QString &serial)
{
    // Reports that arrive while a swipe is still being handled, or while a card window holds the
    // reader, are dropped rather than queued.
    if (m_handling || CardDesk::isCardBusy())
        return;
    m_handling = true;
    const auto reader = CardDesk::reader();
    CardSwipe swipe(reader.get());
    const CardSwipe::Outcome out = swipe.handle(serial, editorOpen());
    for (const QString &text : out.messages)
        Prompt::info(text);
    if (out.open == CardSwipe::Outcome::Open::Customer)
        WindowRegistry::open(QStringLiteral("TFEditPerson"), {{QStringLiteral("customId"), out.customId}});
    else if (out.open == CardSwipe::Outcome::Open::Search)
        WindowRegistry::open(QStringLiteral("TFSearchPerson"),
                             {{QStringLiteral("cardSerial"), serial}, {QStringLiteral("customIds"), out.holders}});
    // Detection is restarted after every handled swipe, whatever the outcome.
    reader->restartDetection();
    m_handling = false;
}
