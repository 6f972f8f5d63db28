#pragma once

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStatusBar;

// The communication window ("待发箱"): lives for the whole run, starts the devices when created, and shows
// what the telephony code reports in its memo M_result ("系统提示") and the first panel of SB_result.
// Closing only hides it.
class TFSmsState : public QWidget
{
    Q_OBJECT
public:
    explicit TFSmsState(QWidget *parent = nullptr);
    ~TFSmsState() override;

    void appendResult(const QString &text);
    void setStatusText(const QString &text);
    QString statusText() const;
    // Starts the devices with the stored settings; without settings says so and leaves the lines closed.
    void startDevices();

protected:
    void closeEvent(QCloseEvent *event) override;

signals:
    void mainStatusChanged(const QString &text);

private:
    void FormCreate();

    QPlainTextEdit *M_result;
    QStatusBar *SB_result;
    QLabel *m_statusPanel;
};
