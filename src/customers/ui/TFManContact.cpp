/*
 * Lets the user edit the category tree through CategoryTreeWidget and choose the category that new
 * customers go to by default. Every command button starts disabled and follows selectedChanged, so
 * it acts only on a selected category. The default is read from CategoryTree and shown in the
 * bottom label. done reports Accepted whenever the default or the tree changed, whichever way the
 * window was closed.
 */
#include "TFManContact.h"

#include "CategoryTreeWidget.h"

#include "common/Prompt.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFManContact::TFManContact(QWidget *parent)
    : QDialog(parent)
    , m_tree(new CategoryTreeWidget(this))
    , m_default(new QLabel(this))
{
    setObjectName(QStringLiteral("TFManContact"));
    setWindowTitle(QStringLiteral("目录管理"));
    auto *buttons = new QVBoxLayout;
    auto add = [&](const char *name, const QString &text, auto slot) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        // Each button enables itself only for a non-zero selected id; the lambda captures the
        // button pointer, which lives as long as the dialog.
        connect(m_tree, &CategoryTreeWidget::selectedChanged, b, [b](qint64 id) { b->setEnabled(id != 0); });
        b->setEnabled(false);
        return b;
    };
    add("BB_addSibling", QStringLiteral("增加同级目录"), [this] { m_tree->addSibling(); });
    add("BB_addChild", QStringLiteral("增加子级目录"), [this] { m_tree->addChild(); });
    add("BB_rename", QStringLiteral("修改所选目录"), [this] { m_tree->renameSelected(); });
    add("BB_delete", QStringLiteral("删除所选目录"), [this] { m_tree->deleteSelected(); });
    add("BB_setDefault", QStringLiteral("设为默认目录"), [this] { BB_setDefaultClick(); });
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    buttons->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QGridLayout(this);
    layout->addWidget(m_tree, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->addWidget(m_default, 1, 0, 1, 2);
    showDefault();
    resize(460, 480);
}

QString TFManContact::defaultText() const
{
    return m_default->text();
}

void TFManContact::showDefault()
{
    const qint64 id = CategoryTree::defaultNode();
    m_default->setText(QStringLiteral("新增客户默认目录：") + m_tree->tree().name(id));
}

void TFManContact::BB_setDefaultClick()
{
    const qint64 id = m_tree->selectedId();
    if (!id)
        return;
    // When setDefaultNode returns false, only an error code is shown, and m_changed and the label
    // stay as they were.
    if (!CategoryTree::setDefaultNode(id)) {
        Prompt::error(QStringLiteral("error code:006"));
        return;
    }
    m_changed = true;
    showDefault();
}

void TFManContact::done(int result)
{
    // A change overrides a Rejected close, so closing with the close button still returns Accepted
    // after any edit.
    QDialog::done(m_changed || m_tree->changed() ? QDialog::Accepted : result);
}
