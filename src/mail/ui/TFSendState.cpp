/*
 * Builds the mail run status window and follows whichever run is current. The constructor
 * registers two callbacks through SetMailRunWindow: one shows and raises the window, the other
 * calls attach(). The destructor clears them again. attach() connects a TEmailTrd's signals to the
 * labels, progress bar, memo, buttons and status panels, so the run drives everything shown. The
 * buttons act on the run returned by CurrentMailRun(), and installMailSender() registers the
 * window together with the sender's services.
 */
#include "mail/ui/TFSendState.h"

#include "app/BackgroundJobs.h"
#include "app/CounterRefresh.h"
#include "app/ShellServices.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "mail/SmtpClient.h"
#include "mail/StartMailRun.h"
#include "mail/TEmailTrd.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
// These are the window heights with the detail memo hidden and shown, and setDetailShown()
// switches between them.
constexpr int ShortHeight = 179;
constexpr int TallHeight = 394;
} // namespace

TFSendState::TFSendState(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TFSendState"));
    setWindowTitle(QStringLiteral("发送邮件状态"));

    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(true);
    Animate1 = new QProgressBar(this);
    Animate1->setObjectName(QStringLiteral("Animate1"));
    // A range of 0 to 0 turns the bar into an endless busy indicator with no value.
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->setFixedWidth(64);
    imgStill = new QLabel(this);
    imgStill->setObjectName(QStringLiteral("imgStill"));
    imgStill->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    btnStart = new QPushButton(QStringLiteral("开始(&B)"), this);
    btnStart->setObjectName(QStringLiteral("btnStart"));
    btnStop = new QPushButton(QStringLiteral("停止(&S)  ■"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    // Stays disabled until a run reports through buttonsChanged that it can be stopped.
    btnStop->setEnabled(false);
    btnHide = new QPushButton(QStringLiteral("隐藏(&H)"), this);
    btnHide->setObjectName(QStringLiteral("btnHide"));
    btnDetail = new QPushButton(this);
    btnDetail->setObjectName(QStringLiteral("btnDetail"));
    StatusPanel1 = new QLabel(this);
    StatusPanel2 = new QLabel(this);

    auto *top = new QHBoxLayout;
    auto *texts = new QVBoxLayout;
    texts->addWidget(lblTitle);
    texts->addWidget(lblResult);
    texts->addWidget(ProgressBar1);
    top->addLayout(texts, 1);
    top->addWidget(Animate1);
    top->addWidget(imgStill);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnDetail);
    buttons->addStretch();
    buttons->addWidget(btnStart);
    buttons->addWidget(btnStop);
    buttons->addWidget(btnHide);
    detailArea = new QWidget(this);
    auto *detail = new QVBoxLayout(detailArea);
    detail->setContentsMargins(0, 0, 0, 0);
    detail->addWidget(Memo1);
    auto *status = new QHBoxLayout;
    status->addWidget(StatusPanel1, 1);
    status->addWidget(StatusPanel2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    // A stretch of 1 gives the detail area the extra height when the window grows to TallHeight.
    layout->addWidget(detailArea, 1);
    layout->addLayout(status);

    connect(btnStart, &QPushButton::clicked, this, &TFSendState::btnStartClick);
    connect(btnStop, &QPushButton::clicked, this, &TFSendState::btnStopClick);
    connect(btnHide, &QPushButton::clicked, this, &TFSendState::btnHideClick);
    connect(btnDetail, &QPushButton::clicked, this, &TFSendState::btnDetailClick);

    // The window starts with the still image and the short layout without the memo, until a run
    // signals otherwise.
    setAnimation(false);
    setDetailShown(false);
    // The first callback shows and raises the window when a run starts, and the second connects
    // each new run.
    SetMailRunWindow([this] { show(), raise(); }, [this](TEmailTrd *run) { attach(run); });
}

TFSendState::~TFSendState()
{
    // Empty callbacks stop the run starter from reaching a destroyed window.
    SetMailRunWindow({}, {});
}

void TFSendState::attach(TEmailTrd *run)
{
    connect(run, &TEmailTrd::titleChanged, lblTitle, &QLabel::setText);
    connect(run, &TEmailTrd::resultChanged, lblResult, &QLabel::setText);
    connect(run, &TEmailTrd::memo, Memo1, &QPlainTextEdit::appendPlainText);
    connect(run, &TEmailTrd::memoCleared, Memo1, &QPlainTextEdit::clear);
    connect(run, &TEmailTrd::progressMaximum, this, [this](qint64 max) {
        m_progressMax = max;
        // The bar counts in thousandths of the maximum, and the maximum is kept as a 64-bit value
        // for the division below.
        ProgressBar1->setRange(0, 1000);
    });
    // For example, a maximum of 5,000,000,000 and a position of 1,250,000,000 give 1,250,000,000 ×
    // 1000 / 5,000,000,000 = 250, a quarter of the bar. A position past the maximum stops at 1000,
    // and before any maximum arrives the bar shows 0.
    connect(run, &TEmailTrd::progressChanged, this, [this](qint64 at) {
        // Large mails exceed an int: the bar shows per mille.
        ProgressBar1->setValue(m_progressMax > 0 ? int(qMin<qint64>(1000, at * 1000 / m_progressMax)) : 0);
    });
    connect(run, &TEmailTrd::animationChanged, this, &TFSendState::setAnimation);
    connect(run, &TEmailTrd::detailRequested, this, [this] { setDetailShown(true); });
    connect(run, &TEmailTrd::buttonsChanged, this, [this](bool start, bool stop) {
        btnStart->setEnabled(start);
        btnStop->setEnabled(stop);
    });
    // Passed on as this window's own signal, for the main window's status bar.
    connect(run, &TEmailTrd::statusBarChanged, this, &TFSendState::mainStatusChanged);
    // During a pause, the left panel shows the sent text and the right one the elapsed time.
    // pauseTicked keeps the elapsed time updated until pauseEnded clears both panels.
    connect(run, &TEmailTrd::pauseStarted, this, [this](const QString &sent, const QString &elapsed) {
        StatusPanel1->setText(sent);
        StatusPanel2->setText(elapsed);
    });
    connect(run, &TEmailTrd::pauseTicked, StatusPanel2, &QLabel::setText);
    connect(run, &TEmailTrd::pauseEnded, this, [this] {
        StatusPanel1->clear();
        StatusPanel2->clear();
    });
    // Asks for the mail and waiting-mail counters to be refreshed whenever the run changes them.
    connect(run, &TEmailTrd::countersChanged, this,
            [] { CounterRefresh::request(CounterRefresh::Mail | CounterRefresh::WaitingMail); });
    // A finished run puts the still image back in place of the busy bar.
    connect(run, &TEmailTrd::runFinished, this, [this] { setAnimation(false); });
}

void TFSendState::btnStartClick()
{
    // During a pause the button ends it; StartMailRun then only notes that a run is on.
    if (TEmailTrd *run = CurrentMailRun())
        run->requestResume();
    StartMailRun();
}

void TFSendState::btnStopClick()
{
    if (TEmailTrd *run = CurrentMailRun())
        run->requestStop();
    // Disabled at once so a second click does not repeat the request, and the run enables it again
    // through buttonsChanged.
    btnStop->setEnabled(false);
}

void TFSendState::btnHideClick()
{
    hide();
}

void TFSendState::btnDetailClick()
{
    // Each click flips the detail state kept in m_detailShown.
    setDetailShown(!m_detailShown);
}

void TFSendState::setDetailShown(bool shown)
{
    m_detailShown = shown;
    detailArea->setVisible(shown);
    btnDetail->setText(shown ? QStringLiteral("《详细信息(&D)") : QStringLiteral("详细信息(&D)》"));
    // Keeps a width of at least 420 and takes the height from the detail state.
    resize(qMax(width(), 420), shown ? TallHeight : ShortHeight);
}

void TFSendState::setAnimation(bool running)
{
    // The busy bar and the still image take turns in the same place beside the texts.
    Animate1->setVisible(running);
    imgStill->setVisible(!running);
}

bool TFSendState::canClose()
{
    // The decision comes from MailRunActive() and not from anything this window keeps, so a hidden
    // window still blocks exit during a run.
    if (MailRunActive()) {
        Prompt::info(QStringLiteral("请先停止发送邮件。"));
        return false;
    }
    return true;
}

void TFSendState::closeEvent(QCloseEvent *event)
{
    // The close box only hides: the run goes on and the window lives until the program ends.
    event->ignore();
    hide();
}

void installMailSender()
{
    // The factory ignores its parameter map and always builds a fresh window.
    WindowRegistry::add(QStringLiteral("TFSendState"),
                        [](QWidget *parent, const QVariantMap &) { return new TFSendState(parent); });
    ShellServices::instance().startMailRun = [] { StartMailRun(); };
    // The exit flow can ask whether a run is active and then stop it and wait for it to end.
    BackgroundJobs::add({QStringLiteral("mail"), [] { return MailRunActive(); }, [] { StopMailRunAndWait(); }});
    SmtpClient::installProbeRunner();
}
