/*
 * Counts the customer row rules on a worker thread and reports the result through counted or
 * failed. Each start stores the latest days and today. While a worker runs, start only sets
 * m_again, and the finished handler then restarts with the stored values instead of reporting. So
 * only the newest request's result reaches the signals, and the destructor waits so the worker
 * never outlives the object.
 */
#include "RowRuleCounter.h"

#include "data/DbError.h"

#include <QThread>
#include <memory>

RowRuleCounter::RowRuleCounter(QObject *parent)
    : QObject(parent)
{
}

RowRuleCounter::~RowRuleCounter()
{
    if (m_thread) {
        // Disconnected before the wait, so the finished handler cannot run on an object that is
        // being destroyed.
        m_thread->disconnect(this);
        m_thread->wait();
        delete m_thread;
    }
}

void RowRuleCounter::start(int days, const QDate &today)
{
    m_days = days;
    m_today = today;
    if (m_thread) {
        m_again = true;
        return;
    }
    m_again = false;
    struct Outcome {
        CustomerRowRules::Counts counts;
        QString error;
    };
    // Shared by the worker lambda and the finished handler, so the result lives as long as either
    // needs it.
    auto outcome = std::make_shared<Outcome>();
    m_thread = QThread::create([outcome, days, today] {
        try {
            outcome->counts = CustomerRowRules::counts(days, today);
        } catch (const DbError &e) {
            outcome->error = e.message();
        }
        Db::closeConnection();
    });
    connect(m_thread, &QThread::finished, this, [this, outcome] {
        m_thread->deleteLater();
        m_thread = nullptr;
        if (m_again) {
            start(m_days, m_today);
            return;
        }
        if (outcome->error.isEmpty())
            emit counted(outcome->counts);
        else
            emit failed(outcome->error);
    });
    m_thread->start(QThread::LowPriority);
}
