/*
 * Runs the caller-ID test. BB_startClick puts DeviceHub into test mode and runs the port and modem
 * checks off the interface thread, using a PhoneLink of its own. It writes their lines into Memo1
 * when they return, while DeviceHub's testLine lines are appended as they arrive. Test mode is
 * switched off when a check fails, when the dialog finishes through done(), and again in the
 * destructor.
 */
#include "TFTestIncall.h"

#include "app/ComSettings.h"
#include "telephony/DeviceHub.h"
#include "telephony/PhoneLink.h"
#include "telephony/SerialPortNames.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFTestIncall::TFTestIncall(const QString &port, int rate, const QString &kind, QWidget *parent)
    : QDialog(parent)
    , m_port(port)
    , m_rate(rate)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("TFTestIncall"));
    setWindowTitle(QStringLiteral("来电测试结果"));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    BB_start = new QPushButton(QStringLiteral("开始测试"), this);
    BB_start->setObjectName(QStringLiteral("BB_start"));
    auto *exitButton = new QPushButton(QStringLiteral("退出(&X)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BB_start);
    buttons->addWidget(exitButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    connect(BB_start, &QPushButton::clicked, this, &TFTestIncall::BB_startClick);
    connect(exitButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(&DeviceHub::instance(), &DeviceHub::testLine, this, &TFTestIncall::addLine);
}

// Also covers destruction without done(), so the hub does not stay in test mode.
TFTestIncall::~TFTestIncall()
{
    DeviceHub::instance().setTestMode(false);
}

// Accept, reject, the exit button and Escape all end here; test mode is turned off before the
// dialog closes.
void TFTestIncall::done(int result)
{
    DeviceHub::instance().setTestMode(false);
    QDialog::done(result);
}

void TFTestIncall::addLine(const QString &line)
{
    Memo1->appendPlainText(line);
}

QString TFTestIncall::memoText() const
{
    return Memo1->toPlainText();
}

void TFTestIncall::BB_startClick()
{
    DeviceHub &hub = DeviceHub::instance();
    hub.setTestMode(true);
    addLine(QStringLiteral("正在初始化端口......"));
    // Start stays disabled until the result arrives, so a second click cannot start a second run
    // of checks.
    BB_start->setEnabled(false);
    // The worker captures copies of the settings and the hub, not this.
    const QString port = m_port, kind = m_kind;
    const int rate = m_rate;
    hub.runInBackground(
        [&hub, port, rate, kind] {
            PhoneLink link(hub);
            const QString label = SerialPortNames::label(port);
            QStringList lines;
            bool keepTesting = true;
            // Each failed step adds its line, clears keepTesting and skips the later steps. An FSK
            // modem that answers but has no caller-ID command gives "端口…打开OK.", "来电猫连接OK." and
            // "该猫不支持来电显示命令！".
            if (!link.openModemPort(port, rate)) {
                lines << QStringLiteral("端口%1打开错误！请检查该端口是否存在或者正被占用。").arg(label);
                keepTesting = false;
            } else {
                lines << QStringLiteral("端口%1打开OK.").arg(label);
                // Only the FSK modem kind is probed; for any other kind an open port is enough to
                // keep testing.
                if (kind == ComSettings::fskModem()) {
                    if (!link.probeModem()) {
                        lines << QStringLiteral("来电猫连接错误！请检查是否已经安装，端口是否为%1").arg(label);
                        keepTesting = false;
                    } else {
                        lines << QStringLiteral("来电猫连接OK.");
                        if (link.findCallerIdCommand({}).isEmpty()) {
                            lines << QStringLiteral("该猫不支持来电显示命令！");
                            keepTesting = false;
                        } else {
                            lines << QStringLiteral("该猫支持来电显示命令。");
                        }
                    }
                }
            }
            if (keepTesting)
                lines << QStringLiteral("等待电话呼入......");
            // Packed as [lines, keepTesting] for the result callback, which runs with this as its
            // context.
            return QVariant(QVariantList{lines, keepTesting});
        },
        this,
        [this](const QVariant &v) {
            const QVariantList result = v.toList();
            for (const QString &line : result.value(0).toStringList())
                addLine(line);
            // A failed check ends test mode at once. On success it stays on, so rings that arrive
            // later keep being shown until the dialog closes.
            if (!result.value(1).toBool())
                DeviceHub::instance().setTestMode(false);
            BB_start->setEnabled(true);
            // Emitted after the lines are in the memo and Start is enabled again.
            emit testReady();
        });
}
