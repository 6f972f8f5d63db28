#pragma once

#include <QObject>

// Workers (SMS sender, mail sender, call handlers, importers) ask for dashboard refreshes here from any
// thread; the signal is delivered to the main window on its own thread through a queued connection.
class CounterRefresh : public QObject
{
    Q_OBJECT
public:
    enum Group {
        Customers = 0x01,
        History = 0x02,
        Sales = 0x04,
        Sms = 0x08,
        Mail = 0x10,
        WaitingMail = 0x20,
        Totals = 0x40,
        Calls = 0x80,
        All = 0xff,
    };
    Q_DECLARE_FLAGS(Groups, Group)

    static CounterRefresh &instance();
    // Thread-safe.
    static void request(Groups groups);
    // Customer records or sales were saved or imported: a backup is offered at exit.
    static void dataChanged();

signals:
    void refreshRequested(int groups);
    void dataChangedRequested();

private:
    CounterRefresh() = default;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(CounterRefresh::Groups)
