/*
 * Shows the result of SaleLedger::check and lets a user with the right to sell run
 * SaleLedger::repair. runCheck fills the memo and returns whether findings remain. The repair
 * button is open only while findings exist and the right allows it. After a repair, the list of
 * changes is placed above the fresh check, and closing then reports Accepted so the opener knows
 * data changed.
 */
#include "sales/ui/TFLedgerCheck.h"

#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "sales/SaleBills.h"
#include "sales/SaleLedger.h"
#include "sales/ui/SalesWindows.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFLedgerCheck::TFLedgerCheck(QWidget *parent)
    : QDialog(parent)
    , m_memo(new QPlainTextEdit(this))
    , m_repair(namedButton(this, "BB_repair", QStringLiteral("修复(&R)")))
{
    setObjectName(QStringLiteral("TFLedgerCheck"));
    setWindowTitle(QStringLiteral("账目检查"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setReadOnly(true);
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *hint = new QLabel(QStringLiteral("核对销售单、收款、费用、库存、积分和会员卡记录是否一致。"), this);
    hint->setWordWrap(true);
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    auto *box = new QDialogButtonBox(this);
    box->addButton(m_repair, QDialogButtonBox::ActionRole);
    box->addButton(close, QDialogButtonBox::RejectRole);
    connect(m_repair, &QPushButton::clicked, this, &TFLedgerCheck::BB_repairClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_memo, 1);
    layout->addWidget(box);
    resize(760, 460);

    // Repairing rewrites bills and points: without the right to sell only the check is shown.
    if (!SaleBills::maySell()) {
        m_repair->setEnabled(false);
        m_repair->setToolTip(SaleBills::forbiddenText());
    }
    // The check runs once on opening. The button stays enabled only if findings exist and the
    // rights test above left it enabled; a failed check also closes it, because runCheck then
    // returns false.
    m_repair->setEnabled(runCheck() && m_repair->isEnabled());
}

bool TFLedgerCheck::runCheck()
{
    try {
        const SaleLedger::Report r = SaleLedger::check();
        if (r.consistent()) {
            m_memo->setPlainText(QStringLiteral("账目一致。"));
            // A consistent ledger returns false, which closes the repair button.
            return false;
        }
        QStringList lines;
        for (const SaleLedger::Finding &f : r.findings)
            lines << f.text;
        m_memo->setPlainText(lines.join(QLatin1Char('\n')));
        return true;
    } catch (const DbError &e) {
        m_memo->setPlainText(e.message());
        return false;
    }
}

void TFLedgerCheck::BB_repairClick()
{
    if (!Prompt::ask(QStringLiteral("将按明细重新计算有误的销售单和客户积分，确定要修复吗？")))
        return;
    QStringList changes;
    try {
        changes = SaleLedger::repair();
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // runCheck replaces the memo text, so the changes are put in front of it afterwards. For
    // example, two change lines, a blank line, then the remaining findings or "账目一致。".
    const bool left = runCheck();
    m_memo->setPlainText(changes.join(QLatin1Char('\n')) + QStringLiteral("\n\n") + m_memo->toPlainText());
    m_repair->setEnabled(left);
    // Set even when repair returned no change lines, so closing still reports Accepted.
    m_repaired = true;
    Prompt::info(left ? QStringLiteral("修复完成，仍有需要人工核对的项目。") : QStringLiteral("修复完成，账目一致。"));
}

void TFLedgerCheck::reject()
{
    // Closing by the button, Esc or the window frame all come through reject; after any repair it
    // reports Accepted instead.
    done(m_repaired ? QDialog::Accepted : QDialog::Rejected);
}

void registerLedgerWindows()
{
    // Registered under the dialog's object name so WindowRegistry can build it by name; the args
    // map is ignored.
    WindowRegistry::add(QStringLiteral("TFLedgerCheck"),
                        [](QWidget *parent, const QVariantMap &) -> QWidget * { return new TFLedgerCheck(parent); });
}
