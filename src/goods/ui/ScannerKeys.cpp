#include "goods/ui/ScannerKeys.h"

#include "common/Clock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

// Keys further apart than this come from a person.
constexpr qint64 kPersonGapMs = 30;

} // namespace

ScannerKeys::ScannerKeys()
    : m_scan([this] { return m_clock ? m_clock() : Clock::current().steadyMs(); })
{
}

void ScannerKeys::setClock(BarcodeScanBuffer::MsecClock clock)
{
    m_clock = std::move(clock);
}

bool ScannerKeys::filter(const Target &target, QObject *watched, QEvent *event)
{
    // Only keys from the keyboard: a view passing a key on to the editor it opens sends the same key again.
    if (event->type() != QEvent::KeyPress || !event->spontaneous() || m_injecting)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // Only the key as the focused control gets it; the copies passed on to its parents are not new keys.
    QWidget *focus = QApplication::focusWidget();
    if (watched != focus || !focus || focus->window() != target.window)
        return false;
    if (target.ignored && target.ignored(focus))
        return false;
    const qint64 now = m_clock ? m_clock() : Clock::current().steadyMs();
    const qint64 gap = now - m_lastKeyMs;
    m_lastKeyMs = now;
    const QString text = key->text();
    switch (m_scan.feed(key->key(), text)) {
    case BarcodeScanBuffer::Result::PassOn:
        return false;
    case BarcodeScanBuffer::Result::Scanned: {
        const QString code = m_scan.take();
        if (code.size() < 2 && gap > kPersonGapMs)
            return false; // one key and a slower Enter: a person

        // The first character of the code went into the focused cell before the scan was recognised.
        if (target.cancelEdit)
            target.cancelEdit();
        QMetaObject::invokeMethod(
            target.window, [scanned = target.scanned, code] { scanned(code); }, Qt::QueuedConnection);
        return true;
    }
    case BarcodeScanBuffer::Result::Appended:
        break;
    }
    const int size = int(m_scan.buffer().size());
    if (size <= 1)
        return false;
    if (size == 2) {
        if (gap > kPersonGapMs) {
            // Two quick keys of a person, not a scanner: start again from this one.
            m_scan.take();
            m_scan.feed(key->key(), text);
            return false;
        }
        // The code is a scan: erase its first character, which the control already shows.
        QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        m_injecting = true;
        QCoreApplication::sendEvent(focus, &backspace);
        m_injecting = false;
    }
    return true;
}
