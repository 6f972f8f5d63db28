/*
 * Builds the communication window as the waiting list above a read-only memo and a one-panel
 * status bar. DeviceHub's log lines and the list's result lines go into the memo, and DeviceHub's
 * status texts go into the panel. Creating the window starts call handling and the devices through
 * FormCreate, and destroying it sends the card reader one last command. closeEvent hides the
 * window unless the application is shutting down, so the same object and its connections stay
 * alive.
 */
#include "TFSmsState.h"

#include "SmsQueuePanel.h"

#include "app/ShellServices.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "devices/CardLink.h"
#include "telephony/DeviceHub.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QVBoxLayout>

TFSmsState::TFSmsState(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFSmsState"));
    setWindowTitle(QStringLiteral("待发箱"));
    resize(720, 480);

    auto *layout = new QVBoxLayout(this);
    auto *queue = new SmsQueuePanel(this);
    layout->addWidget(queue, 4);
    auto *panel = new QGroupBox(QStringLiteral("系统提示"), this);
    auto *panelLayout = new QVBoxLayout(panel);
    M_result = new QPlainTextEdit(panel);
    M_result->setObjectName(QStringLiteral("M_result"));
    M_result->setReadOnly(true);
    // Past 5000 lines the oldest ones are removed, which keeps the memo's memory bounded.
    M_result->setMaximumBlockCount(5000); // the memo runs for days
    // A few lines of the memo are enough; the height goes to the waiting list.
    M_result->setMinimumHeight(4 * M_result->fontMetrics().lineSpacing());
    M_result->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    panelLayout->addWidget(M_result);
    layout->addWidget(panel, 1);

    SB_result = new QStatusBar(this);
    SB_result->setObjectName(QStringLiteral("SB_result"));
    SB_result->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(SB_result);
    m_statusPanel->setObjectName(QStringLiteral("SB_result_panel0"));
    SB_result->addWidget(m_statusPanel, 1);
    layout->addWidget(SB_result);

    DeviceHub &hub = DeviceHub::instance();
    connect(&hub, &DeviceHub::logLine, this, &TFSmsState::appendResult);
    connect(&hub, &DeviceHub::statusText, this, &TFSmsState::setStatusText);
    connect(queue, &SmsQueuePanel::resultLine, this, &TFSmsState::appendResult);
    FormCreate();
}

TFSmsState::~TFSmsState()
{
    // The reader goes back to idle so it does not report cards to nobody.
    if (!DeviceHub::exists())
        return;
    DeviceHub &hub = DeviceHub::instance();
    if (hub.state().cardLineOpen) {
        CardLink *card = hub.card();
        // The command is queued to run in the card object's thread, and its reply is ignored.
        QMetaObject::invokeMethod(card, [card] { card->start("0115", 0, [](const CardLink::Reply &) {}); });
    }
}

void TFSmsState::FormCreate()
{
    // The call-handling service is optional and is called only when it has been set.
    if (ShellServices::instance().startCallHandling)
        ShellServices::instance().startCallHandling();
    startDevices();
}

void TFSmsState::startDevices()
{
    // Without stored communication settings an error is shown and the devices stay stopped.
    if (!DataModule::instance().hasComSetup()) {
        Prompt::error(QStringLiteral("请进行通讯设置。"));
        return;
    }
    DeviceHub::instance().startDevices(ComSettings::fromDataModule());
}

// Turns "\r\n" and a lone "\r" into "\n", drops leading line breaks and appends the result as one
// entry. "\r\n发送成功\r\n" becomes "发送成功\n", and a text made only of line breaks adds nothing.
void TFSmsState::appendResult(const QString &text)
{
    // Texts carry their own "\r\n" line breaks.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    while (t.startsWith(QLatin1Char('\n')))
        t.remove(0, 1);
    if (!t.isEmpty())
        M_result->appendPlainText(t);
}

void TFSmsState::setStatusText(const QString &text)
{
    m_statusPanel->setText(text);
    m_statusPanel->setToolTip(text);
    emit mainStatusChanged(text); // the main window mirrors the first panel
}

QString TFSmsState::statusText() const
{
    return m_statusPanel->text();
}

void TFSmsState::closeEvent(QCloseEvent *event)
{
    // closingDown is true only while the application is being torn down. The close is let through
    // then; at any other time the window is hidden and the event is ignored.
    if (QCoreApplication::closingDown()) {
        event->accept();
        return;
    }
    hide();
    event->ignore();
}
