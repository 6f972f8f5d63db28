/*
 * Lists the downloaded phonebook in a five-column item model and lets the user find, edit, delete,
 * message, copy and save its entries. setRow writes each entry with its raw storage value and
 * numeric position kept in item roles, and entryAt reads those same roles back, so the two must
 * change together. Deletion runs asynchronously through PhonebookLink. m_busy stays set from its
 * start until the callback, blocking edits and further deletes. The other windows are created or
 * opened through WindowRegistry, and the grid layout is saved on destruction when it changed.
 */
#include "TFManPB.h"

#include "app/ui/DataGrid.h"
#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/PhoneNumber.h"
#include "common/Prompt.h"
#include "customers/CustomerRules.h"
#include "customers/ui/TFEditPerson.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "telephony/PhonebookLink.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <memory>

namespace {

// The main window's caption is the product, edition and version followed by a marker (the shared database);
// the windows it opens carry the same marker.
QString mainTitleSuffix(const QWidget *parent)
{
    // With no parent there is no window to match, and the suffix is empty.
    const QWidget *main = parent ? parent->window() : nullptr;
    const QString head = DataModule::productName() + QStringLiteral("单机版") + DataModule::programVersion();
    // The suffix is whatever follows the head in the main window's caption; any other window or
    // caption gives an empty string.
    if (main && main->objectName() == QLatin1String("TFMainFrm") && main->windowTitle().startsWith(head))
        return main->windowTitle().mid(head.size());
    return {};
}

} // namespace

TFManPB::TFManPB(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_grid(new DataGrid(this))
    , m_model(new QStandardItemModel(0, 5, this))
    , m_count(new QLabel(this))
    , m_findField(new QComboBox(this))
    , m_findText(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFManPB"));
    // The marker is added only when a title argument is given; without one, the fixed caption is
    // used alone.
    setWindowTitle(args.contains(QStringLiteral("title"))
                       ? args.value(QStringLiteral("title")).toString() + mainTitleSuffix(parent)
                       : QStringLiteral("手机电话簿管理"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_grid->setObjectName(QStringLiteral("DBG_pb"));
    m_count->setObjectName(QStringLiteral("L_count"));
    m_findField->setObjectName(QStringLiteral("CB_field"));
    m_findText->setObjectName(QStringLiteral("E_find"));
    m_findField->addItems({QStringLiteral("姓名"), QStringLiteral("电话号码")});
    // The header labels follow the Column enum order, which setRow and entryAt index by.
    m_model->setHorizontalHeaderLabels({QStringLiteral("存储位置"), QStringLiteral("位置"), QStringLiteral("电话号码"),
                                        QStringLiteral("姓名"), QStringLiteral("号码类型")});

    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("查找"), this));
    find->addWidget(m_findField);
    find->addWidget(m_findText, 1);
    QPushButton *findButton = namedButton(this, "BB_find", QStringLiteral("查找"));
    find->addWidget(findButton);
    connect(findButton, &QPushButton::clicked, this, &TFManPB::BB_findClick);
    connect(m_findText, &QLineEdit::returnPressed, this, &TFManPB::BB_findClick);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_count);
    buttons->addStretch();
    // Each button joins the bottom row after the count label and stretch, connected to its slot.
    const auto add = [&](const char *name, const QString &text, void (TFManPB::*slot)()) {
        QPushButton *b = namedButton(this, name, text);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    add("BB_edit", QStringLiteral("修改(&M)"), &TFManPB::BB_editClick);
    add("BB_delete", QStringLiteral("删除(&D)"), &TFManPB::BB_deleteClick);
    add("BB_sms", QStringLiteral("发短信&"), &TFManPB::BB_smsClick);
    add("BB_copy", QStringLiteral("复制到通讯录&"), &TFManPB::BB_copyClick);
    add("BB_saveAll", QStringLiteral("全部保存..."), &TFManPB::BB_saveAllClick);
    add("BB_export", QStringLiteral("导出(&E)"), &TFManPB::BB_exportClick);
    QPushButton *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    // Send and copy are enabled only when the windows they open are registered.
    button("BB_sms")->setEnabled(WindowRegistry::has(QStringLiteral("TFSendOneSms")));
    button("BB_copy")->setEnabled(WindowRegistry::has(QStringLiteral("TFEditPerson")));

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(find);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);

    m_grid->setModel(m_model);
    m_grid->setLayoutFile(QStringLiteral("GLMobilePB.ini"), QStringLiteral("Sec_pb"));
    // The default widths for number and name apply only when no saved layout loads.
    if (!m_grid->loadLayout()) {
        m_grid->view()->setColumnWidth(NumberColumn, 140);
        m_grid->view()->setColumnWidth(NameColumn, 160);
    }
    // Double-click edits the row; a negative row is ignored.
    connect(m_grid, &DataGrid::rowActivated, this, [this](int row) {
        if (row >= 0)
            BB_editClick();
    });
    // Fills the grid once at construction.
    reload();
    resize(760, 520);
}

TFManPB::~TFManPB()
{
    // The layout is saved on destruction, so a layout change is kept however the dialog ends.
    if (m_grid->layoutChanged())
        m_grid->saveLayout();
}

QPushButton *TFManPB::button(const char *name) const
{
    return findChild<QPushButton *>(QLatin1String(name));
}

void TFManPB::setRow(int row, const MobilePhonebook::Entry &e)
{
    auto *storage = new QStandardItem(MobilePhonebook::storageWord(e.storage));
    // The cell shows the storage word, while UserRole keeps the raw storage value that entryAt
    // returns.
    storage->setData(e.storage, Qt::UserRole);
    auto *position = new QStandardItem;
    position->setData(e.position, Qt::DisplayRole); // sorts as a number
    const QList<QStandardItem *> items{storage, position, new QStandardItem(e.mobileNo),
                                       new QStandardItem(e.customName), new QStandardItem(e.mobileType)};
    // All items are read-only, so entries change only through the editor dialog.
    for (QStandardItem *item : items)
        item->setEditable(false);
    // setItem replaces any items already in the row, which lets BB_editClick update a row in
    // place.
    for (int c = 0; c < items.size(); ++c)
        m_model->setItem(row, c, items[c]);
}

MobilePhonebook::Entry TFManPB::entryAt(int row) const
{
    MobilePhonebook::Entry e;
    // Requires all five items of the row to be set, as setRow does.
    e.storage = m_model->item(row, StorageColumn)->data(Qt::UserRole).toString();
    e.position = m_model->item(row, PositionColumn)->data(Qt::DisplayRole).toInt();
    e.mobileNo = m_model->item(row, NumberColumn)->text();
    e.customName = m_model->item(row, NameColumn)->text();
    e.mobileType = m_model->item(row, CarrierColumn)->text();
    return e;
}

void TFManPB::reload()
{
    // The model is cleared first, so a failed read leaves an empty grid and a count of 0.
    m_model->setRowCount(0);
    try {
        const QList<MobilePhonebook::Entry> list = MobilePhonebook::entries();
        m_model->setRowCount(int(list.size()));
        for (int row = 0; row < list.size(); ++row)
            setRow(row, list[row]);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    showCount();
}

void TFManPB::showCount()
{
    m_count->setText(QStringLiteral("记录数：%1").arg(m_model->rowCount()));
}

void TFManPB::BB_findClick()
{
    // Index 0 searches names; any other index searches numbers.
    const bool byName = m_findField->currentIndex() == 0;
    // Both sides are upper-cased, so matching ignores letter case. An empty search text matches
    // the first row.
    const QString text = m_findText->text().toUpper();
    // Each search starts from the top and stops at the first match, so pressing find again lands
    // on the same row.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString value = m_model->item(row, byName ? NameColumn : NumberColumn)->text().toUpper();
        if (value.contains(text)) {
            m_grid->view()->clearSelection();
            m_grid->setCurrentRow(row);
            return;
        }
    }
    Prompt::info(byName ? QStringLiteral("没有找到符合姓名的记录。") : QStringLiteral("没有找到符合电话号码的记录。"));
}

void TFManPB::BB_editClick()
{
    const int row = m_grid->currentRow();
    // Ignored while a deletion's writes are running, because its callback removes rows by number.
    if (row < 0 || m_busy)
        return;
    const MobilePhonebook::Entry e = entryAt(row);
    // The editor is owned here and deleted on return; it receives storage, position, name and
    // number as arguments.
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TfrmEditPb"),
                                                      {{QStringLiteral("storage"), e.storage},
                                                       {QStringLiteral("position"), e.position},
                                                       {QStringLiteral("name"), e.customName},
                                                       {QStringLiteral("number"), e.mobileNo}},
                                                      this));
    // If the registry yields no dialog, or the user cancels, nothing changes.
    auto *editor = qobject_cast<QDialog *>(w.get());
    if (!editor || editor->exec() != QDialog::Accepted)
        return;
    MobilePhonebook::Entry changed = e;
    // The edited name and number come back as properties of the editor, and the carrier is
    // recomputed from the new number.
    changed.customName = editor->property("name").toString();
    changed.mobileNo = editor->property("number").toString();
    changed.mobileType = PhoneNumber::carrier(changed.mobileNo);
    // Only the model row is replaced; storage and position stay as they were.
    setRow(row, changed);
}

void TFManPB::BB_deleteClick()
{
    const QList<int> rows = m_grid->selectedRows();
    // With nothing selected, a deletion already running, or a declined question, the method ends
    // here.
    if (rows.isEmpty() || m_busy || !Prompt::ask(QStringLiteral("确定要删除选定的记录吗？")))
        return;
    QList<PhonebookLink::Write> writes;
    // The callback pairs results[i] with rows[i], so the writes are built in the same order as
    // rows.
    for (int row : rows)
        writes.append({PhonebookLink::Write::Action::Delete, entryAt(row)});
    // m_busy and the wait cursor cover the whole asynchronous write; the callback undoes both
    // before anything else.
    m_busy = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PhonebookLink::startWrites(this, writes, [this, rows](const QList<PhonebookLink::WriteResult> &results) {
        QApplication::restoreOverrideCursor();
        m_busy = false;
        QString problem;
        int count = 0;
        // From the bottom, so that the rows above keep their numbers.
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            // Only rows whose write succeeded leave the grid. Of the failures, the first error met
            // while walking upward is kept.
            if (results.value(i).ok) {
                m_model->removeRow(rows[i]);
                ++count;
            } else if (problem.isEmpty()) {
                problem = results.value(i).error;
            }
        }
        showCount();
        // The error is shown only when no row was deleted; if any succeeded, the completion
        // message is shown instead.
        if (!problem.isEmpty() && count == 0)
            Prompt::error(problem);
        else
            Prompt::info(QStringLiteral("删除完成。"));
        // Emitted after the model is updated, carrying the number of rows removed.
        emit deleted(count);
    });
}

void TFManPB::BB_smsClick()
{
    QStringList numbers;
    // One number per selected row, later joined with semicolons for the sender.
    for (int row : m_grid->selectedRows())
        numbers << m_model->item(row, NumberColumn)->text();
    if (numbers.isEmpty())
        return;
    WindowRegistry::open(QStringLiteral("TFSendOneSms"), {{QStringLiteral("mobileNo"), numbers.join(QLatin1Char(';'))}},
                         this);
}

void TFManPB::BB_copyClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const MobilePhonebook::Entry e = entryAt(row);
    // A new person record is opened with node 0 and a fixed title; the entry's values are filled
    // in afterwards.
    std::unique_ptr<QWidget> w(WindowRegistry::create(
        QStringLiteral("TFEditPerson"),
        {{QStringLiteral("nodeId"), 0}, {QStringLiteral("title"), QStringLiteral("编辑人员信息")}}, this));
    auto *editor = qobject_cast<TFEditPerson *>(w.get());
    if (!editor)
        return;
    // Filled after the editor took its new-record snapshot, so they count as typed in and are saved.
    editor->setText(QStringLiteral("mobileNo"), e.mobileNo);
    // The carrier comes from the customer rules, applied to the entry's number.
    editor->setText(QStringLiteral("MobileType"), CustomerRules::carrierOf(e.mobileNo));
    editor->setText(QStringLiteral("CustomName"), e.customName);
    // The number box is locked, so the new record keeps the phonebook's number.
    if (auto *mobile = qobject_cast<QLineEdit *>(editor->box(QStringLiteral("mobileNo"))))
        mobile->setReadOnly(true);
    editor->exec();
}

void TFManPB::BB_saveAllClick()
{
    // An empty list is reported instead of opening the picker.
    if (m_model->rowCount() == 0) {
        Prompt::info(QStringLiteral("没有手机卡电话簿记录。"));
        return;
    }
    std::unique_ptr<QWidget> w(WindowRegistry::create(QStringLiteral("TFselectNode"), {}, this));
    auto *picker = qobject_cast<QDialog *>(w.get());
    if (!picker || picker->exec() != QDialog::Accepted)
        return;
    // If the picker returns no positive node id, nothing is saved.
    const qint64 nodeId = picker->property("nodeId").toLongLong();
    if (nodeId <= 0)
        return;
    try {
        // The wait cursor is restored on both paths before any message box appears.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Only the node id is passed, so which entries are saved is decided inside
        // MobilePhonebook, not by the grid's selection.
        const MobilePhonebook::SaveResult r = MobilePhonebook::saveAllAsCustomers(nodeId);
        QApplication::restoreOverrideCursor();
        Prompt::info(r.message());
    } catch (const DbError &e) {
        QApplication::restoreOverrideCursor();
        Prompt::error(QStringLiteral("保存出错，没有保存任何记录：") + e.message());
    }
}

void TFManPB::BB_exportClick()
{
    // The grid asks for the file and its type itself.
    m_grid->exportWithDialog();
}
