/*
 * Lists the duplicated customer records of the kind chosen in the combo box so the extra ones can
 * be deleted or edited. Changing the combo calls reopen, which lets DuplicateFinder set the paged
 * model's query and reloads it; delete and edit both end in reopen so the grid and the count
 * follow the database. m_changed records whether a delete removed something or an edit was
 * accepted, and the Close button turns it into the dialog's result.
 */
#include "TFViewRepeat.h"

#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "customers/CustomerListQuery.h"
#include "customers/CustomerRepository.h"
#include "customers/MyFields.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFViewRepeat::TFViewRepeat(QWidget *parent)
    : QDialog(parent)
    , m_kind(new QComboBox(this))
    , m_grid(new DataGrid(this))
    , m_model(new PagedQueryModel(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFViewRepeat"));
    setWindowTitle(QStringLiteral("重复记录列表"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    // reopen casts the combo index straight to DuplicateFinder::Kind, so these captions must stay
    // in the enum's order.
    m_kind->addItems(DuplicateFinder::captions());

    auto *del = new QPushButton(QStringLiteral("删除(&D)"), this);
    del->setObjectName(QStringLiteral("BB_delete"));
    del->setAutoDefault(false);
    // A user forbidden right L1 gets a disabled button; BB_deleteClick checks again, so calling
    // the slot directly does nothing for such a user.
    del->setEnabled(!DataModule::instance().isForbidden(QStringLiteral("L1")));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(del, &QPushButton::clicked, this, &TFViewRepeat::BB_deleteClick);
    connect(close, &QPushButton::clicked, this, [this] { done(m_changed ? Accepted : Rejected); });

    auto *top = new QHBoxLayout;
    top->addWidget(m_kind);
    top->addWidget(del);
    top->addWidget(close);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("记录数："), this));
    top->addWidget(m_count);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    auto *note = new QLabel(
        QStringLiteral("特别说明：上图列表为所有的重复的记录，包括原记录，请检查后删除多余的，不要全部删除。"), this);
    note->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(note);

    CustomerListQuery::setup(*m_model);
    for (const MyFields::Field &f : MyFields::all())
        m_model->setColumnTitle(f.column, f.caption);
    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLCustomInfo.ini"), QStringLiteral("Sec_qvb"));
    m_grid->loadLayout();
    // With right L14 forbidden both phone columns are hidden and the column chooser is turned off,
    // so they cannot be shown again.
    if (DataModule::instance().isForbidden(QStringLiteral("L14"))) {
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("ContactTel")), true);
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("mobileNo")), true);
        m_grid->setColumnChooserEnabled(false);
    }
    connect(m_grid, &DataGrid::rowActivated, this, &TFViewRepeat::BB_editClick);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &TFViewRepeat::reopen);
    // The index signal is connected only after the items were added, so the first load has to be
    // started here.
    reopen();
    resize(1000, 650);
}

void TFViewRepeat::showKind(DuplicateFinder::Kind kind)
{
    // Reloads through currentIndexChanged only when the index really changes; choosing the kind
    // already shown does not reload.
    m_kind->setCurrentIndex(int(kind));
}

void TFViewRepeat::reopen()
{
    try {
        // qMax turns an empty combo's -1 into the first kind instead of an invalid Kind. After a
        // database error the message is shown and the count still reports whatever rows the model
        // holds.
        DuplicateFinder::apply(*m_model, DuplicateFinder::Kind(qMax(0, m_kind->currentIndex())));
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_count->setText(QString::number(m_model->rowCount()));
}

void TFViewRepeat::BB_deleteClick()
{
    if (DataModule::instance().isForbidden(QStringLiteral("L1")))
        return;
    QList<qint64> ids;
    // Each selected grid row gives one customer id through the model's key.
    for (int r : m_grid->selectedRows())
        ids << m_model->keyAt(r).toLongLong();
    if (ids.isEmpty() ||
        !Prompt::ask(QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告")))
        return;
    try {
        const auto result = CustomerRepository::remove(ids);
        // The dialog counts as changed only if at least one id was really deleted; customers with
        // sales are refused and named one warning each. reopen runs even after an error so the
        // list matches the database.
        m_changed = m_changed || !result.deleted.isEmpty();
        for (const QString &name : result.refusedNames)
            Prompt::warning(QStringLiteral("客户：") + name + QStringLiteral(" 有销售记录，不能删除！"));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    reopen();
}

void TFViewRepeat::BB_editClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    // The editor gets the row's key as customId; only an accepted edit marks the dialog changed
    // and reloads, so cancelling leaves the list as it is.
    if (WindowRegistry::open(QStringLiteral("TFEditPerson"),
                             {{QStringLiteral("customId"), m_model->keyAt(row)},
                              {QStringLiteral("title"), QStringLiteral("编辑客户资料")}},
                             this) == QDialog::Accepted) {
        m_changed = true;
        reopen();
    }
}
