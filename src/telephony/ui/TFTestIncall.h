#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// The caller-ID test ("来电测试结果"): opens the caller-ID line, checks the modem and its caller-ID command,
// then shows the rings and numbers that arrive while the window is open (test mode: no pop-ups).
class TFTestIncall : public QDialog
{
    Q_OBJECT
public:
    TFTestIncall(const QString &port, int rate, const QString &kind, QWidget *parent = nullptr);
    ~TFTestIncall() override;

    void BB_startClick();
    QString memoText() const;

signals:
    void testReady(); // the checks have ended (tests wait for it)

protected:
    void done(int result) override;

private:
    void addLine(const QString &line);

    QString m_port;
    int m_rate;
    QString m_kind;
    QPlainTextEdit *Memo1;
    QPushButton *BB_start;
};
