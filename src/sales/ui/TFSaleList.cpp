/*
 * Edits the salesperson list file as plain text, one name per line. The text loaded at open is
 * kept as m_original so that the save can tell when nothing changed. GoodsLists::save checks each
 * line against the length limit and writes the file, and its outcome chooses the prompt. Only a
 * successful save closes the dialog as Accepted.
 */
#include "TFSaleList.h"

#include "app/ui/NamedButton.h"
#include "common/Prompt.h"
#include "goods/GoodsLists.h"
#include "sales/SaleSettings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFSaleList::TFSaleList(const QVariantMap &, QWidget *parent)
    : QDialog(parent)
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TFSaleList"));
    setWindowTitle(QStringLiteral("编辑业务员"));
    m_memo->setObjectName(QStringLiteral("Memo1"));
    // Kept unchanged while the dialog is open, as the base the save compares against.
    m_original = GoodsLists::memoText(SaleSettings::nameFile());
    m_memo->setPlainText(m_original);
    auto *hint = new QLabel(QStringLiteral("每行一个业务员，每个不超过10个字符。"), this);
    auto *save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    auto *cancel = namedButton(this, "BB_cancel", QStringLiteral("取消(&C)"));
    connect(save, &QPushButton::clicked, this, &TFSaleList::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(hint);
    layout->addWidget(m_memo);
    layout->addLayout(buttons);
    resize(320, 400);
}

void TFSaleList::BB_saveClick()
{
    const GoodsLists::Result r = GoodsLists::save(SaleSettings::nameFile(), m_original, m_memo->toPlainText(),
                                                  SaleSettings::kMaxSalespersonLength);
    // Unchanged, TooLong and Failed leave the dialog open; TooLong also returns focus to the text
    // for correction, and only Saved accepts.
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
