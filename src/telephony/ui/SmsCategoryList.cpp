/*
 * Dialog listing the categories, each item carrying its id under Qt::UserRole. Add, edit and
 * double-click go through SmsCategoryActions, and each success sets m_changed and reloads with the
 * affected id selected. Closing returns Accepted only if something changed, so the opener knows
 * whether to reload its own views.
 */
#include "SmsCategoryList.h"

#include "SmsCategoryActions.h"

#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/SmsLibrary.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SmsCategoryList::SmsCategoryList(QWidget *parent)
    : QDialog(parent)
    , m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("SmsCategoryList"));
    setWindowTitle(QStringLiteral("管理短信类别"));
    m_list->setObjectName(QStringLiteral("LB_class"));
    auto *buttons = new QVBoxLayout;
    // Builds each button into the shared column and connects its click to the given member slot.
    // The lambda is only called during construction, so capturing by reference holds.
    auto add = [&](const char *name, const QString &text, void (SmsCategoryList::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
    };
    add("BB_add", QStringLiteral("增加(&A)"), &SmsCategoryList::BB_addClick);
    add("BB_edit", QStringLiteral("修改(&E)"), &SmsCategoryList::BB_editClick);
    add("BB_delete", QStringLiteral("删除(&D)"), &SmsCategoryList::BB_deleteClick);
    buttons->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    buttons->addWidget(close);
    // Accepted or Rejected here tells the caller whether any add, edit or delete succeeded.
    connect(close, &QPushButton::clicked, this, [this] { done(m_changed ? Accepted : Rejected); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &SmsCategoryList::BB_editClick);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);
    reload();
    resize(360, 320);
}

// Refills the list from the database. When no item matched selectId, or loading threw partway, the
// first row becomes current if any rows exist.
void SmsCategoryList::reload(qint64 selectId)
{
    m_list->clear();
    try {
        for (const SmsLibrary::Category &c : SmsLibrary::categories()) {
            auto *item = new QListWidgetItem(c.name, m_list);
            item->setData(Qt::UserRole, c.id);
            if (c.id == selectId)
                m_list->setCurrentItem(item);
        }
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    if (!m_list->currentItem() && m_list->count() > 0)
        m_list->setCurrentRow(0);
}

// Gives 0 when nothing is current. The actions treat 0 as no category and do nothing.
qint64 SmsCategoryList::currentId() const
{
    const QListWidgetItem *item = m_list->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

void SmsCategoryList::BB_addClick()
{
    if (const qint64 id = SmsCategoryActions::add(this)) {
        m_changed = true;
        reload(id);
    }
}

void SmsCategoryList::BB_editClick()
{
    const qint64 id = currentId();
    if (SmsCategoryActions::edit(this, id)) {
        m_changed = true;
        reload(id);
    }
}

void SmsCategoryList::BB_deleteClick()
{
    if (SmsCategoryActions::remove(this, currentId())) {
        m_changed = true;
        // The deleted id is gone, so reload() falls back to the first row.
        reload();
    }
}
