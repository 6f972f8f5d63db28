/*
 * Lets the user edit, as plain text, the list file named by the "file" argument, under the "title"
 * argument or a default caption. The text loaded at opening is kept in m_original and passed to
 * GoodsLists::save together with the edited text. The outcome of save decides which prompt is
 * shown and whether the dialog closes.
 */
#include "TFHowSendList.h"

#include "common/Prompt.h"
#include "goods/GoodsLists.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFHowSendList::TFHowSendList(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_file(args.value(QStringLiteral("file")).toString())
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TFHowSendList"));
    const QString title = args.value(QStringLiteral("title")).toString();
    setWindowTitle(title.isEmpty() ? QStringLiteral("维护列表") : title);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    // m_original goes to save alongside the edited text, which lets save tell whether anything
    // changed.
    m_original = GoodsLists::memoText(m_file);
    m_memo->setPlainText(m_original);
    auto *hint = new QLabel(QStringLiteral("每行一项，每项不超过20个字符。"), this);
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(save, &QPushButton::clicked, this, &TFHowSendList::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_memo);
    layout->addWidget(box);
    resize(320, 400);
}

void TFHowSendList::BB_saveClick()
{
    const GoodsLists::Result r = GoodsLists::save(m_file, m_original, m_memo->toPlainText());
    // Only Saved accepts the dialog. TooLong puts focus back on the memo for correction, and
    // Unchanged and Failed leave the dialog open as it is.
    switch (r.outcome) {
    case GoodsLists::Result::Unchanged:
        Prompt::info(r.text);
        return;
    case GoodsLists::Result::TooLong:
        Prompt::warning(r.text);
        m_memo->setFocus();
        return;
    case GoodsLists::Result::Failed:
        Prompt::error(r.text);
        return;
    case GoodsLists::Result::Saved:
        Prompt::info(r.text);
        accept();
        return;
    }
}
