#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QTimer>
#include <QtTest>

// Runs f on the modal dialog of type D that the next command opens, as soon as it is the active modal
// window, and rejects it when f left it open. Call it just before the command; the dialog's own event loop
// runs f. Fails the test when no such dialog shows up within timeoutMs.
template <typename D, typename F> void onDialog(F f, int timeoutMs = 10000)
{
    auto *poll = new QTimer(QCoreApplication::instance());
    poll->setInterval(5);
    const QDeadlineTimer deadline(timeoutMs);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, f] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        if (!d && !deadline.hasExpired())
            return;
        poll->stop();
        poll->deleteLater();
        QVERIFY2(d, "the expected dialog did not open");
        f(*d);
        if (d->isVisible())
            static_cast<QDialog *>(d)->reject();
    });
    poll->start();
}
