#include "CardSwipeWatcher.h"

#include "app/ui/WindowRegistry.h"
#include "cards/CardDesk.h"
#include "cards/CardLink.h"
#include "cards/CardReader.h"
#include "cards/CardSwipe.h"
#include "common/Prompt.h"
#include "telephony/DeviceHub.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

CardSwipeWatcher::CardSwipeWatcher(CardLink *link, QObject *parent) : QObject(parent)
{
    if (link)
        connect(link, &CardLink::cardReported, this, &CardSwipeWatcher::onCardReported, Qt::QueuedConnection);
}

void CardSwipeWatcher::install()
{
    // The program creates the device hub with the communication window before its event loop runs; a
    // process without devices (tests, tools) gets no watcher.
    QTimer::singleShot(0, qApp, [] {
        if (DeviceHub::exists())
            new CardSwipeWatcher(CardLink::instance(), qApp);
    });
}

bool CardSwipeWatcher::editorOpen()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("TFEditPerson"))
            return true;
    return false;
}

void CardSwipeWatcher::onCardReported(const QString &serial)
{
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
    reader->restartDetection();
    m_handling = false;
}
