/*
 * Edits one phonebook entry. The constructor fills the fields from the arguments, BB_okClick
 * checks the name and number and hands a single write to PhonebookLink::startWrites, and finished
 * restores the dialog when the result comes back. m_writing stays set for the whole write;
 * meanwhile a second OK is ignored and reject does nothing, so the dialog cannot close under a
 * pending write.
 */
#include "TfrmEditPb.h"

#include "common/Prompt.h"
#include "telephony/PhonebookLink.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmEditPb::TfrmEditPb(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , E_index(new QLineEdit(this))
    , E_name(new QLineEdit(this))
    , E_num(new QLineEdit(this))
    , BB_ok(new QPushButton(QStringLiteral("确定(&S)"), this))
    , BB_cancel(new QPushButton(QStringLiteral("取消"), this))
    , m_storage(args.value(QStringLiteral("storage"), QStringLiteral("SM")).toString())
    , m_position(args.value(QStringLiteral("position")).toInt())
{
    setObjectName(QStringLiteral("TfrmEditPb"));
    setWindowTitle(QStringLiteral("编辑电话号码"));
    E_index->setObjectName(QStringLiteral("E_index"));
    E_name->setObjectName(QStringLiteral("E_name"));
    E_num->setObjectName(QStringLiteral("E_num"));
    BB_ok->setObjectName(QStringLiteral("BB_ok"));
    BB_cancel->setObjectName(QStringLiteral("BB_cancel"));
    // The position cannot be edited, so the write always goes back to the slot the dialog was
    // opened for.
    E_index->setReadOnly(true);
    E_index->setText(QString::number(m_position));
    E_name->setText(args.value(QStringLiteral("name")).toString());
    E_num->setText(args.value(QStringLiteral("number")).toString());
    BB_ok->setDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("位置"), E_index);
    form->addRow(QStringLiteral("姓名"), E_name);
    form->addRow(QStringLiteral("号码"), E_num);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BB_ok);
    buttons->addWidget(BB_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(BB_ok, &QPushButton::clicked, this, &TfrmEditPb::BB_okClick);
    connect(BB_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 150);
}

void TfrmEditPb::BB_okClick()
{
    if (m_writing)
        return;
    const QString name = E_name->text().trimmed();
    const QString number = E_num->text().trimmed();
    if (name.isEmpty()) {
        Prompt::warning(QStringLiteral("无法保存电话本。\n\r\n\r必须填写姓名。"));
        E_name->setFocus();
        return;
    }
    if (number.isEmpty()) {
        Prompt::warning(QStringLiteral("无法保存电话本。\n\r\n\r必须填写号码。"));
        E_num->setFocus();
        return;
    }
    // Checked here too, so that nothing goes to the phone.
    if (const QString problem = PhonebookLink::numberProblem(number); !problem.isEmpty()) {
        Prompt::error(problem);
        E_num->setFocus();
        return;
    }
    PhonebookLink::Write w;
    w.entry.storage = m_storage;
    w.entry.position = m_position;
    w.entry.customName = name;
    w.entry.mobileNo = number;
    // The flag, the disabled buttons and the wait cursor are all undone only in finished.
    m_writing = true;
    BB_ok->setEnabled(false);
    BB_cancel->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback gets one result per write; results.value(0) yields a default-constructed result
    // if the list is empty.
    PhonebookLink::startWrites(this, {w}, [this, name, number](const QList<PhonebookLink::WriteResult> &results) {
        const PhonebookLink::WriteResult r = results.value(0);
        if (r.ok) {
            // Set only on success, holding the trimmed texts that were written.
            setProperty("name", name);
            setProperty("number", number);
        }
        finished(r.ok, r.error);
    });
}

// Restores the cursor and the buttons before any message is shown. An empty error falls back to
// writeError(). written() is emitted for both outcomes, before accept() on success; after a
// failure the dialog stays open for another try.
void TfrmEditPb::finished(bool ok, const QString &error)
{
    QApplication::restoreOverrideCursor();
    m_writing = false;
    BB_ok->setEnabled(true);
    BB_cancel->setEnabled(true);
    if (ok)
        Prompt::info(QStringLiteral("保存到SIM卡完成。"));
    else
        Prompt::error(error.isEmpty() ? PhonebookLink::writeError() : error);
    emit written(ok);
    if (ok)
        accept();
}

// Escape and the cancel button both end here, and neither closes the dialog while the write is
// pending.
void TfrmEditPb::reject()
{
    if (!m_writing)
        QDialog::reject();
}
