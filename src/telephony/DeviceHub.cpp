/*
 * Runs the device service: a singleton, built on first use, owns a "devices" thread that holds the
 * three serial lines. Every line access goes through onDeviceThread, which calls directly on that
 * thread and otherwise blocks on a queued call. Opening or closing the phone line first asks the
 * phone channel whether the caller's hold may use it. startDevices launches TInitSetupTrd; its
 * report is relayed as signals, then the open lines are closed and reopened after a delay before
 * portsReady. CommState is shared under a mutex, and background jobs hand results back through the
 * hub to a context that may be gone.
 */
#include "DeviceHub.h"

#include "AtChannel.h"
#include "PhoneLink.h"
#include "SerialPortNames.h"
#include "TInitSetupTrd.h"
#include "common/Clock.h"
#include "data/DataModule.h"
#include "data/Db.h"
#include "devices/CardLink.h"
#include "devices/SerialLine.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

namespace {
DeviceHub *g_hub = nullptr;
// A function-local static, so hooks registered before any hub exists are kept and also run for a
// hub made after shutdown().
QList<std::function<void(DeviceHub &)>> &creationHooks()
{
    static QList<std::function<void(DeviceHub &)>> hooks;
    return hooks;
}
} // namespace

DeviceHub &DeviceHub::instance()
{
    // g_hub is set before the hooks run, so a hook that calls instance() gets this hub instead of
    // making another; qAddPostRoutine runs shutdown when the application object ends.
    if (!g_hub) {
        g_hub = new DeviceHub;
        qAddPostRoutine(&DeviceHub::shutdown);
        for (const auto &hook : creationHooks())
            hook(*g_hub);
    }
    return *g_hub;
}

void DeviceHub::whenCreated(std::function<void(DeviceHub &)> hook)
{
    creationHooks().append(hook);
    if (g_hub)
        hook(*g_hub);
}

bool DeviceHub::exists()
{
    return g_hub != nullptr;
}

void DeviceHub::shutdown()
{
    // g_hub is cleared before the delete, so exists() is false while the destructor runs and a
    // second shutdown deletes nothing.
    delete std::exchange(g_hub, nullptr);
}

DeviceHub::DeviceHub()
    : m_thread(new QThread)
    , m_clock(nullptr)
{
    m_thread->setObjectName(QStringLiteral("devices"));
    // The lines are built without a parent so moveToThread can take them to the device thread
    // before it starts.
    m_phoneLine = new SerialLine;
    m_callerLine = new SerialLine;
    m_cardLine = new SerialLine;
    m_phone = new AtChannel(m_phoneLine, m_clock, m_phoneLine);
    m_callerId = new AtChannel(m_callerLine, m_clock, m_callerLine);
    m_card = new CardLink(m_cardLine, m_clock, m_cardLine);
    for (SerialLine *l : {m_phoneLine, m_callerLine, m_cardLine})
        l->moveToThread(m_thread);
    m_thread->start();
}

DeviceHub::~DeviceHub()
{
    // A start-up thread still running uses this hub, so it is waited for; the QPointer is null
    // once that thread has deleted itself.
    if (m_startup)
        m_startup->wait();
    // The lines belong to the device thread: they are closed and destroyed there.
    onDeviceThread([this] {
        delete m_phoneLine;
        delete m_callerLine;
        delete m_cardLine;
    });
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

template <typename F> void DeviceHub::onDeviceThread(F &&f) const
{
    // On the device thread a BlockingQueuedConnection to its own object would deadlock, so f runs
    // directly; m_phoneLine only picks the target thread.
    if (QThread::currentThread() == m_thread)
        f();
    else
        QMetaObject::invokeMethod(m_phoneLine, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

SerialLine *DeviceHub::line(Line which) const
{
    switch (which) {
    case Line::Phone:
        return m_phoneLine;
    case Line::CallerId:
        return m_callerLine;
    case Line::Card:
        return m_cardLine;
    }
    // Reached only by an out-of-range enum value.
    return nullptr;
}

bool DeviceHub::openLine(Line which, const QString &port, int baudRate, QString *error, const PhoneHold *hold,
                         SerialLine::OpenFailure *failure)
{
    // Without a hold the id is 0; a refusal reports busyMessage and OpenFailure::Other without
    // touching the device thread.
    if (which == Line::Phone && !m_phone->mayUse(hold ? hold->id() : 0)) {
        if (error)
            *error = m_phone->busyMessage();
        if (failure)
            *failure = SerialLine::OpenFailure::Other;
        return false;
    }
    bool ok = false;
    QString why;
    SerialLine::OpenFailure kind = SerialLine::OpenFailure::None;
    SerialLine *l = line(which);
    // Capturing locals by reference works because the call blocks until the lambda has finished.
    onDeviceThread([&] {
        ok = l->open(port, SerialPortNames::devicePath(port), baudRate, &why);
        kind = l->openFailure();
    });
    if (error)
        *error = why;
    if (failure)
        *failure = kind;
    return ok;
}

QString DeviceHub::LinkResult::detail() const
{
    // Port problems build their text from the port; None and Refused fall back to the stored
    // warning.
    switch (problem) {
    case Problem::PortMissing:
        return QStringLiteral("手机端口不存在：") + port;
    case Problem::PortInUse:
        return QStringLiteral("手机端口被其他程序占用：") + port;
    case Problem::PortOther:
        return QStringLiteral("手机端口打开出错：") + port;
    case Problem::NoAnswer:
        return QStringLiteral("手机没有响应：") + port;
    case Problem::None:
    case Problem::Refused:
        break;
    }
    return warning;
}

void DeviceHub::closeLine(Line which, const PhoneHold *hold)
{
    // A close from anyone but the holder of a held phone is ignored without a message.
    if (which == Line::Phone && !m_phone->mayUse(hold ? hold->id() : 0))
        return;
    SerialLine *l = line(which);
    onDeviceThread([l] { l->close(); });
}

bool DeviceHub::isLineOpen(Line which) const
{
    bool open = false;
    SerialLine *l = line(which);
    onDeviceThread([&] { open = l->isOpen(); });
    return open;
}

// nullptr is passed through to the channels, and clock() then gives Clock::orCurrent's current
// clock.
void DeviceHub::setClock(Clock *clock)
{
    m_clock = clock;
    onDeviceThread([this] {
        m_phone->setClock(m_clock);
        m_callerId->setClock(m_clock);
        m_card->setClock(m_clock);
    });
}

CommState DeviceHub::state() const
{
    // Returns a copy taken under the lock, so a reader gets one consistent snapshot.
    QMutexLocker lock(&m_stateMutex);
    return m_state;
}

// change runs with the lock held and QMutex is not recursive, so it must not call state() or
// updateState().
void DeviceHub::updateState(const std::function<void(CommState &)> &change)
{
    QMutexLocker lock(&m_stateMutex);
    change(m_state);
}

void DeviceHub::setTestMode(bool on)
{
    updateState([on](CommState &s) { s.testMode = on; });
}

void DeviceHub::showTestLine(const QString &text)
{
    if (state().testMode)
        emit testLine(text);
}

bool DeviceHub::isStarting() const
{
    return m_startup && m_startup->isRunning();
}

bool DeviceHub::startDevices(const ComSettings &settings)
{
    if (isStarting())
        return false;
    // Reset before the thread starts, so nobody reads the previous start-up's card state or done
    // flag.
    updateState([](CommState &s) {
        s.startupDone = false;
        s.cardLineOpen = false;
        s.cardBusy = false;
    });
    emit statusText(QStringLiteral("正在初始化相关端口，请稍候......"));
    auto *trd = new TInitSetupTrd(*this, settings);
    // The report is emitted on the start-up thread; the queued connection runs the slot on the
    // hub's thread.
    connect(trd, &TInitSetupTrd::report, this, &DeviceHub::onStartupReport, Qt::QueuedConnection);
    // Deleting the finished thread object nulls m_startup, which lets isStarting() turn false.
    connect(trd, &QThread::finished, trd, &QObject::deleteLater);
    m_startup = trd;
    trd->start();
    return true;
}

void DeviceHub::onStartupReport(const QString &status, const QString &log)
{
    emit statusText(status);
    emit logLine(log);
    emit startupFinished(status, log);
    if (DataModule::instance().isOpen())
        DataModule::instance().reloadComSetup(); // the caller-ID command may have changed
    // Reopen what start-up left open, after a pause: some adapters only deliver data after a fresh open.
    struct Reopen {
        Line line;
        QString port;
        int rate;
    };
    QList<Reopen> reopen;
    // Only the phone and caller-ID lines are reopened; the card line is left as start-up set it.
    for (Line l : {Line::Phone, Line::CallerId}) {
        SerialLine *sl = line(l);
        QString port;
        int rate = 0;
        bool open = false;
        onDeviceThread([&] {
            open = sl->isOpen();
            port = sl->portText();
            rate = sl->baudRate();
        });
        // closeLine and openLine get no hold here, so a phone line held by someone is neither
        // closed nor reopened.
        if (open) {
            closeLine(l);
            reopen.append({l, port, rate});
        }
    }
    // reopen is copied into the lambda; after m_reopenDelayMs (1620 by default) the lines reopen
    // on the hub's thread, and only then are startupDone set and portsReady emitted.
    Clock::orCurrent(m_clock).callAfter(m_reopenDelayMs, this, [this, reopen] {
        for (const Reopen &r : reopen)
            openLine(r.line, r.port, r.rate);
        updateState([](CommState &s) { s.startupDone = true; });
        emit portsReady();
    });
}

DeviceHub::LinkResult DeviceHub::linkCom(const PhoneHold *hold)
{
    return PhoneLink(*this, hold).linkCom();
}

void DeviceHub::runLinkCom(QObject *context, std::function<void(const LinkResult &)> done)
{
    runInBackground(
        [this] {
            const LinkResult r = linkCom();
            // The result crosses runInBackground as a QVariantList in the order ok, warning,
            // problem as int, port; the unpacking below reads the same positions.
            return QVariant(QVariantList{r.ok, r.warning, int(r.problem), r.port});
        },
        context,
        [done](const QVariant &v) {
            const QVariantList l = v.toList();
            done({l.value(0).toBool(), l.value(1).toString(), LinkResult::Problem(l.value(2).toInt()),
                  l.value(3).toString()});
        });
}

void DeviceHub::runInBackground(std::function<QVariant()> job, QObject *context,
                                std::function<void(const QVariant &)> done)
{
    // The QPointer lets done be skipped when context was destroyed before the job ended.
    QPointer<QObject> target(context);
    QThreadPool::globalInstance()->start([this, job, target, done] {
        const QVariant result = job();
        // The worker's database connection is closed after every job, before the pool reuses the
        // thread.
        Db::closeConnection();
        // Handed over through the hub, which lives on the user-interface thread, so the check of target and
        // the call happen on that thread.
        QMetaObject::invokeMethod(
            this,
            [target, done, result] {
                if (target)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}
