/*
 * Lists the sender accounts in a read-only table and keeps the two global pause counts in spin
 * boxes. reload() reads the account rows from MailAccountStore, and each row's first cell carries
 * the account id under IdRole, which currentId() reads back for the edit and delete buttons.
 * Adding and editing go through the TFEmailSetup window from WindowRegistry, while deleting goes
 * straight to the store; each success sets m_rowsChanged and reloads. The pause counts are loaded
 * once in the constructor and written back only from done(), and only if either box changed.
 */
#include "mail/ui/TFManEmailAcount.h"

#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "mail/MailAccountStore.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// One past Qt::UserRole, this role holds the account id on the first cell of each row, where no
// column shows it.
constexpr int IdRole = Qt::UserRole + 1;

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so pressing Enter in the dialog does not fire whichever button last had
    // focus.
    b->setAutoDefault(false);
    return b;
}

QSpinBox *countBox(QWidget *parent, const char *name)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // setValue clamps stored pause values that fall outside this range, and text that does not
    // parse as an integer loads as 0.
    s->setRange(0, 999999);
    return s;
}

} // namespace

TFManEmailAcount::TFManEmailAcount(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFManEmailAcount"));
    setWindowTitle(QStringLiteral("邮件账户"));

    m_model = new QStandardItemModel(0, 4, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("默认邮箱"), QStringLiteral("电子邮件地址"),
                                        QStringLiteral("验证结果"), QStringLiteral("一次发送数量")});
    grdAccounts = new QTableView(this);
    grdAccounts->setObjectName(QStringLiteral("grdAccounts"));
    grdAccounts->setModel(m_model);
    grdAccounts->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdAccounts->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAccounts->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAccounts->verticalHeader()->hide();
    grdAccounts->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    // A double click runs the same slot as the edit button and acts on the current row.
    connect(grdAccounts, &QTableView::doubleClicked, this, &TFManEmailAcount::BB_editClick);

    BB_append = button(this, QStringLiteral("新增(&A)"), "BB_append");
    BB_edit = button(this, QStringLiteral("修改(&E)"), "BB_edit");
    BB_delete = button(this, QStringLiteral("删除(&D)"), "BB_delete");
    BB_close = button(this, QStringLiteral("关闭(&X)"), "BB_close");
    connect(BB_append, &QPushButton::clicked, this, &TFManEmailAcount::BB_appendClick);
    connect(BB_edit, &QPushButton::clicked, this, &TFManEmailAcount::BB_editClick);
    connect(BB_delete, &QPushButton::clicked, this, &TFManEmailAcount::BB_deleteClick);
    // Closing goes through reject() and so through the overridden done(), which decides the real
    // result.
    connect(BB_close, &QPushButton::clicked, this, &QDialog::reject);

    edPauseAfter = countBox(this, "edPauseAfter");
    edPauseMinutes = countBox(this, "edPauseMinutes");
    // If the read fails, the dialog still opens with both boxes at 0.
    try {
        const MailAccountStore::PauseSettings pause = MailAccountStore::pauseSettings();
        edPauseAfter->setValue(pause.afterMails.trimmed().toInt());
        edPauseMinutes->setValue(pause.minutes.trimmed().toInt());
    } catch (const std::exception &e) {
        Prompt::error(QStringLiteral("无法读取暂停设置。\r\n") + QString::fromUtf8(e.what()));
    }
    // These are connected only after the stored values are set, so loading them does not count as
    // a change, and an untouched dialog writes nothing back.
    connect(edPauseAfter, &QSpinBox::valueChanged, this, [this] { m_pauseChanged = true; });
    connect(edPauseMinutes, &QSpinBox::valueChanged, this, [this] { m_pauseChanged = true; });

    auto *pauseRow = new QHBoxLayout;
    pauseRow->addWidget(new QLabel(QStringLiteral("所有邮箱总共发送"), this));
    pauseRow->addWidget(edPauseAfter);
    pauseRow->addWidget(new QLabel(QStringLiteral("封邮件后暂停"), this));
    pauseRow->addWidget(edPauseMinutes);
    pauseRow->addWidget(new QLabel(QStringLiteral("分钟"), this));
    pauseRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BB_append);
    buttons->addWidget(BB_edit);
    buttons->addWidget(BB_delete);
    buttons->addStretch();
    buttons->addWidget(BB_close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(grdAccounts);
    layout->addLayout(pauseRow);
    layout->addLayout(buttons);
    resize(520, 340);
    reload();
}

void TFManEmailAcount::reload(int selectId)
{
    // The old rows are removed first, so a failed read leaves the table empty rather than stale.
    m_model->removeRows(0, m_model->rowCount());
    QList<MailAccount> accounts;
    try {
        accounts = MailAccountStore::all();
    } catch (const std::exception &e) {
        Prompt::error(QStringLiteral("无法读取邮件账户。\r\n") + QString::fromUtf8(e.what()));
        return;
    }
    for (const MailAccount &a : std::as_const(accounts)) {
        QList<QStandardItem *> row{new QStandardItem(a.isDefault ? QStringLiteral("是") : QStringLiteral("否")),
                                   new QStandardItem(a.emailAddress), new QStandardItem(a.testResult),
                                   new QStandardItem(a.mailsPerConnection)};
        row.first()->setData(a.id, IdRole);
        m_model->appendRow(row);
        // Selects the row of selectId, so an account edited through reload(id) stays selected.
        if (a.id == selectId)
            grdAccounts->selectRow(m_model->rowCount() - 1);
    }
    // Otherwise the first row becomes current, so edit and delete have a target whenever the table
    // has rows.
    if (!grdAccounts->currentIndex().isValid() && m_model->rowCount() > 0)
        grdAccounts->selectRow(0);
}

// Returns 0 when no row is current, and the edit and delete slots return early on 0.
int TFManEmailAcount::currentId() const
{
    const QModelIndex index = grdAccounts->currentIndex();
    return index.isValid() ? m_model->item(index.row(), 0)->data(IdRole).toInt() : 0;
}

void TFManEmailAcount::BB_appendClick()
{
    // Opens the setup window without an id. Only an accepted window counts as a change, and the
    // reload then selects the first row.
    if (WindowRegistry::open(QStringLiteral("TFEmailSetup"), {}, this) == QDialog::Accepted) {
        m_rowsChanged = true;
        reload();
    }
}

void TFManEmailAcount::BB_editClick()
{
    const int id = currentId();
    if (id == 0)
        return;
    // Passing the id makes the setup window edit that account, and reload(id) puts the selection
    // back on it.
    if (WindowRegistry::open(QStringLiteral("TFEmailSetup"), {{QStringLiteral("id"), id}}, this) == QDialog::Accepted) {
        m_rowsChanged = true;
        reload(id);
    }
}

void TFManEmailAcount::BB_deleteClick()
{
    const int id = currentId();
    // Nothing is deleted unless a row is current and the user confirms.
    if (id == 0 || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        MailAccountStore::remove(id);
    } catch (const std::exception &e) {
        Prompt::error(QStringLiteral("无法删除。\r\n") + QString::fromUtf8(e.what()));
        // After a failed delete, the table and m_rowsChanged stay as they were.
        return;
    }
    m_rowsChanged = true;
    reload();
}

// The requested result is ignored, since Close, Escape and accept all end here. The pause values
// are saved if either box changed; a failed save is reported, but the dialog still closes and
// m_pauseChanged stays set.
void TFManEmailAcount::done(int)
{
    if (m_pauseChanged) {
        try {
            MailAccountStore::savePauseSettings(
                {QString::number(edPauseAfter->value()), QString::number(edPauseMinutes->value())});
            m_pauseChanged = false;
        } catch (const std::exception &e) {
            Prompt::error(QStringLiteral("无法保存暂停设置。\r\n") + QString::fromUtf8(e.what()));
        }
    }
    // Accepted tells the opener that accounts were added, edited or deleted during this visit,
    // however the dialog was closed.
    QDialog::done(m_rowsChanged ? QDialog::Accepted : QDialog::Rejected);
}
