/*
 * A grid dialog that edits the customers with the given ids through BatchEdit and shows them with
 * BatchEditModel. The Save button is enabled according to canSave when the dialog is built.
 * BB_saveClick writes through BatchEdit::save and sets m_saved, which the Close button uses to
 * choose Accepted or Rejected.
 */
#include "TFBatchEdit.h"

#include "BatchEditModel.h"

#include "common/AppHome.h"
#include "common/Prompt.h"
#include "customers/BatchEdit.h"
#include "data/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFBatchEdit::TFBatchEdit(const QList<qint64> &customIds, QWidget *parent)
    : QDialog(parent)
    , m_view(new QTableView(this))
    , m_save(new QPushButton(QStringLiteral("保存(&S)"), this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFBatchEdit"));
    setWindowTitle(QStringLiteral("批量修改客户资料"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // If loading fails, the error is shown and an empty BatchEdit is used, so m_edit is never
    // null.
    try {
        m_edit = std::make_unique<BatchEdit>(customIds);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        m_edit = std::make_unique<BatchEdit>(QList<qint64>());
    }
    m_model = new BatchEditModel(*m_edit, this);
    m_view->setModel(m_model);
    m_view->horizontalHeader()->setSectionsMovable(true);
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_save->setObjectName(QStringLiteral("BB_save"));
    m_save->setEnabled(m_edit->canSave());
    connect(m_save, &QPushButton::clicked, this, &TFBatchEdit::BB_saveClick);
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    // Returns Accepted after any successful save, even when later edits were left unsaved.
    connect(close, &QPushButton::clicked, this, [this] { done(m_saved ? Accepted : Rejected); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("记录数："), this));
    bottom->addWidget(m_count);
    bottom->addSpacing(20);
    bottom->addWidget(new QLabel(QStringLiteral("提示：拖动标题可以重新排列位置"), this));
    bottom->addStretch();
    bottom->addWidget(m_save);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(bottom);
    // The count is set once here and is not updated after a save.
    m_count->setText(QString::number(m_edit->rowCount()));
    resize(1000, 600);
}

TFBatchEdit::~TFBatchEdit() = default;

// Returns false when save() declines, with no message from this method, or when it throws, in
// which case the error is shown. On success the model re-reads and the dialog stays open.
bool TFBatchEdit::BB_saveClick()
{
    try {
        if (!m_edit->save())
            return false;
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r") + e.message());
        return false;
    }
    m_saved = true;
    m_model->refresh();
    return true;
}
