#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "账目检查": checks the sales ledger when it opens and lists what does not add up (or "账目一致。"); "修复"
// recomputes the bill headers and points after a confirmation and checks again. Accepted when it repaired.
class TFLedgerCheck : public QDialog
{
    Q_OBJECT
public:
    explicit TFLedgerCheck(QWidget *parent = nullptr);
    QPlainTextEdit *memo() const { return m_memo; }

public slots:
    void BB_repairClick();
    void reject() override;

private:
    // Runs the check and shows its findings; whether any were found.
    bool runCheck();

    QPlainTextEdit *m_memo;
    QPushButton *m_repair;
    bool m_repaired = false;
};
