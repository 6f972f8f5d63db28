#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class TEmailTrd;

// The mail status window "发送邮件状态": built once at start-up, shown whenever a run starts, hidden (never
// closed) by its close box and "隐藏(&H)". Follows the current run through the sender's queued signals.
class TFSendState : public QWidget
{
    Q_OBJECT
public:
    explicit TFSendState(QWidget *parent = nullptr);
    ~TFSendState() override;

    // The exit flow asks before the window may go: false (with "请先停止发送邮件。") while a run is on.
    bool canClose();
    // Connects a new run's signals (StartMailRun does it for every run while this window exists).
    void attach(TEmailTrd *run);

    QLabel *lblTitle = nullptr;
    QLabel *lblResult = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QProgressBar *Animate1 = nullptr; // busy indicator while connecting and sending
    QLabel *imgStill = nullptr;       // in its place when a run stops or fails
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *btnStart = nullptr;
    QPushButton *btnStop = nullptr;
    QPushButton *btnHide = nullptr;
    QPushButton *btnDetail = nullptr;
    QLabel *StatusPanel1 = nullptr;
    QLabel *StatusPanel2 = nullptr;
    QWidget *detailArea = nullptr;

signals:
    // For the main window's status bar ("正在发送邮件......", "发送结束。").
    void mainStatusChanged(const QString &text);

public slots:
    void btnStartClick();
    void btnStopClick();
    void btnHideClick();
    void btnDetailClick();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setDetailShown(bool shown);
    void setAnimation(bool running);

    bool m_detailShown = false;
    qint64 m_progressMax = 0;
};

// Wires the mail sender into the program at start-up: the "TFSendState" window in the registry, the shell's
// start-mail-run service, the exit flow's background job and the account editor's connection test.
void installMailSender();
