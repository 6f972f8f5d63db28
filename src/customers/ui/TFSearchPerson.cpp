/*
 * Searches customers and acts on the chosen ones. The text boxes from textFields, the sex box, the
 * date bounds and nine custom-field values are gathered by criteria(). run() checks them,
 * remembers them as m_last, applies them to the paged model and reloads it. Row colours come from
 * CustomerRowRules, attached to the model, plus a styler that adds blue for expired customers;
 * RowRuleCounter reports the shared-mobile count for the red label. Buttons and the context menu
 * act on selectedIds() or the current row, and adds, edits and deletes rerun m_last. Rights L1, L3
 * and L14 gate deleting, exporting and printing, and the phone columns; the group mail and
 * envelope buttons close the dialog with their own result codes for the opener.
 */
#include "TFSearchPerson.h"
#include "common/Clock.h"

#include "CustomerMove.h"
#include "TFDefaultCol.h"
#include "TFShowHideCol.h"

#include "GroupSmsStaging.h"
#include "app/ComSettings.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "common/ListFile.h"
#include "common/Prompt.h"
#include "customers/CustomerListQuery.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerRowRules.h"
#include "customers/MailAccountCheck.h"
#include "customers/MyFields.h"
#include "customers/RecipientStaging.h"
#include "customers/RowRuleCounter.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <tuple>

using Text = CustomerSearch::Text;

namespace {

// The text boxes in the order they are laid out.
const QList<Text> &textFields()
{
    // This order decides the grid placement, four boxes to a row. For example, Text::City, fifth
    // in the list, goes to row 1, label column 0.
    static const QList<Text> list{Text::Phone,    Text::Name,     Text::Company, Text::Address,  Text::City,
                                  Text::Province, Text::Type,     Text::Email,   Text::Position, Text::Work,
                                  Text::NodeName, Text::CustomNo, Text::Memo,    Text::Qq,       Text::Msn};
    return list;
}

bool forbidden(const char *code)
{
    return DataModule::instance().isForbidden(QLatin1String(code));
}

} // namespace

TFSearchPerson::TFSearchPerson(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_sex(new QComboBox(this))
    , m_fromTick(new QCheckBox(QStringLiteral("登记日期自"), this))
    , m_toTick(new QCheckBox(QStringLiteral("至"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_grid(new DataGrid(this))
    , m_model(new PagedQueryModel(this))
    , m_count(new QLabel(this))
    , m_sharedLabel(new QLabel(this))
    , m_greenLabel(new QLabel(this))
    , m_expiredLabel(new QLabel(QStringLiteral("蓝色标示为已经过期的客户"), this))
    , m_menu(new QMenu(this))
{
    setObjectName(QStringLiteral("TFSearchPerson"));
    setWindowTitle(QStringLiteral("查询客户信息"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    m_groupMailMode = args.value(QStringLiteral("groupMailMode")).toBool();

    auto *conds = new QGridLayout;
    int i = 0;
    for (const Text which : textFields()) {
        auto *edit = new QLineEdit(this);
        // The object name carries the enum's integer value, for example "Edt_3".
        edit->setObjectName(QStringLiteral("Edt_%1").arg(int(which)));
        edit->setMaxLength(CustomerSearch::kMaxTextLength);
        connect(edit, &QLineEdit::returnPressed, this, &TFSearchPerson::BB_searchClick);
        // Boxes are keyed by the integer value of Text. criteria(), BB_clearClick and field() all
        // find them through this map.
        m_texts.insert(int(which), edit);
        conds->addWidget(new QLabel(CustomerSearch::labelOf(which), this), i / 4, (i % 4) * 2);
        conds->addWidget(edit, i / 4, (i % 4) * 2 + 1);
        ++i;
    }
    // The blank first entry is the one BB_clearClick restores. criteria() passes the combo's text
    // as it stands.
    m_sex->addItems({QString(), QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("未知")});
    // The sex box takes the slot after the 15 text boxes. With i = 15 that is row 3, with the
    // label in column 6 and the combo in column 7.
    conds->addWidget(new QLabel(QStringLiteral("性别"), this), i / 4, (i % 4) * 2);
    conds->addWidget(m_sex, i / 4, (i % 4) * 2 + 1);
    auto *dates = new QHBoxLayout;
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    }
    dates->addWidget(m_fromTick);
    dates->addWidget(m_from);
    dates->addWidget(m_toTick);
    dates->addWidget(m_to);
    dates->addStretch();

    auto *actions = new QHBoxLayout;
    // addButton also records each button by name in m_buttons, which the rights checks below rely
    // on.
    for (const auto &[name, text, slot] : QList<std::tuple<const char *, QString, void (TFSearchPerson::*)()>>{
             {"BB_search", QStringLiteral("查找"), &TFSearchPerson::BB_searchClick},
             {"BB_clear", QStringLiteral("清除"), &TFSearchPerson::BB_clearClick},
             {"BB_myField", QStringLiteral("自定义字段"), &TFSearchPerson::BB_myFieldClick},
             {"BB_selectAll", QStringLiteral("全选"), &TFSearchPerson::BB_selectAllClick},
             {"BB_sms", QStringLiteral("群发短信(&S)"), &TFSearchPerson::BB_smsClick},
             {"BB_email", QStringLiteral("群发邮件(&E)"), &TFSearchPerson::BB_emailClick},
             {"BB_cover", QStringLiteral("打印信封(&C)"), &TFSearchPerson::BB_coverClick},
             {"BB_express", QStringLiteral("打印快递单(&P)"), &TFSearchPerson::BB_expressClick},
             {"BB_exportMobile", QStringLiteral("导出手机号码"), &TFSearchPerson::BB_exportMobileClick},
             {"BB_export", QStringLiteral("导出(&E)"), &TFSearchPerson::BB_exportClick},
             {"BB_print", QStringLiteral("打印(&P)"), &TFSearchPerson::BB_printClick}})
        actions->addWidget(addButton(name, text, slot));
    actions->addStretch();
    // Search is the default button. addButton turns auto-default off on every other button, so no
    // other button takes Enter.
    m_buttons.value(QStringLiteral("BB_search"))->setDefault(true);

    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("人数："), this));
    status->addWidget(m_count);
    status->addSpacing(20);
    status->addWidget(m_sharedLabel);
    status->addWidget(m_greenLabel);
    status->addWidget(m_expiredLabel);
    status->addStretch();
    m_sharedLabel->setObjectName(QStringLiteral("sharedLabel"));
    m_sharedLabel->setStyleSheet(QStringLiteral("color: red"));
    m_greenLabel->setStyleSheet(QStringLiteral("color: green"));
    m_expiredLabel->setStyleSheet(QStringLiteral("color: blue"));
    // Watching the blue label makes it clickable: a mouse release on it runs showExpired.
    m_expiredLabel->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conds);
    layout->addLayout(dates);
    layout->addLayout(actions);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    CustomerListQuery::setup(*m_model);
    // The rules are kept through a shared pointer. recolour later resets their day limit and date,
    // and the row styler holds only a weak reference to them.
    m_rules = CustomerRowRules::attach(*m_model, 0, Clock::current().today());
    m_counter = new RowRuleCounter(this);
    // Each finished count rewrites the red caption with the number of customers whose mobile
    // number is shared.
    connect(m_counter, &RowRuleCounter::counted, this, [this](const CustomerRowRules::Counts &counts) {
        m_sharedLabel->setText(QStringLiteral("红色标识为手机号码重复的客户(%1)").arg(counts.sharedMobile));
    });
    connect(m_counter, &RowRuleCounter::failed, this, [](const QString &message) { Prompt::error(message); });
    // The custom-field captions replace those columns' titles, so the grid, the sort dialog and
    // exports show them.
    for (const MyFields::Field &f : MyFields::all())
        m_model->setColumnTitle(f.column, f.caption);
    m_grid->setModel(m_model);
    // The saved column layout is read from this file and section. done() writes it back only after
    // asking.
    m_grid->setLayoutFile(QStringLiteral("GLCustomInfo.ini"), QStringLiteral("Sec_qvb"));
    m_grid->loadLayout();
    connect(m_grid, &DataGrid::rowActivated, this, &TFSearchPerson::BB_editClick);

    // Context menu: the narrowing filters and the list commands.
    m_menu->addAction(QStringLiteral("只显示绿色标识客户"), this,
                      [this] { showOnly(CustomerSearch::Only::NotContacted); });
    m_menu->addAction(QStringLiteral("只显示有手机号码客户"), this,
                      [this] { showOnly(CustomerSearch::Only::WithMobile); });
    m_menu->addAction(QStringLiteral("只显示有电子邮件客户"), this,
                      [this] { showOnly(CustomerSearch::Only::WithEmail); });
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("新增(&A)"), this, &TFSearchPerson::BB_appendClick);
    m_menu->addAction(QStringLiteral("修改(&E)"), this, &TFSearchPerson::BB_editClick);
    QAction *del = m_menu->addAction(QStringLiteral("删除(&D)"), this, &TFSearchPerson::BB_deleteClick);
    QAction *clear = m_menu->addAction(QStringLiteral("清空(&C)"), this, &TFSearchPerson::BB_clearAllClick);
    m_menu->addAction(QStringLiteral("移入其它目录(&M)"), this, &TFSearchPerson::BB_moveClick);
    m_menu->addSeparator();
    QAction *columns = m_menu->addAction(QStringLiteral("显示/隐藏列(&H)"), this, &TFSearchPerson::BB_columnsClick);
    m_menu->addAction(QStringLiteral("设置默认排序列"), this, &TFSearchPerson::BB_defaultSortClick);
    m_menu->addAction(QStringLiteral("刷新目录"), this, &TFSearchPerson::BB_refreshClick);
    m_menu->addAction(QStringLiteral("管理目录"), this, &TFSearchPerson::BB_manageClick);
    // For a scroll view the request position is in viewport coordinates, so it is mapped from the
    // viewport to place the menu.
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_menu->exec(m_grid->view()->viewport()->mapToGlobal(pos)); });

    // Rights.
    del->setVisible(!forbidden("L1"));
    // Clear-all is hidden under L1 like delete. deleteIds also refuses under L1, so neither menu
    // command deletes even if it runs.
    clear->setVisible(!forbidden("L1"));
    // L3 disables all three ways of taking data out. The slots check L3 again when run.
    for (const char *b : {"BB_export", "BB_print", "BB_exportMobile"})
        m_buttons.value(QLatin1String(b))->setEnabled(!forbidden("L3"));
    // With the phone columns hidden, the column chooser and the column menu are turned off so the
    // user cannot bring them back. Mobile export is refused as well.
    if (forbidden("L14")) {
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("ContactTel")), true);
        m_grid->setColumnHidden(m_model->columnOf(QStringLiteral("mobileNo")), true);
        m_grid->setColumnChooserEnabled(false);
        columns->setEnabled(false);
        m_buttons.value(QStringLiteral("BB_exportMobile"))->setEnabled(false);
    }
    // The SMS and express buttons are enabled only when the window they open is registered.
    m_buttons.value(QStringLiteral("BB_sms"))->setEnabled(WindowRegistry::has(QStringLiteral("TFGroupSend")));
    m_buttons.value(QStringLiteral("BB_express"))->setEnabled(WindowRegistry::has(QStringLiteral("TFExpressPrint")));

    // This day limit drives the green rule, the green caption and every criteria() built later.
    m_daysLimit = ComSettings::fromDataModule().uncontactedDays;
    recolour();

    // Openers that search at once: the dashboard (registration dates) and the card number.
    if (args.contains(QStringLiteral("from"))) {
        m_fromTick->setChecked(true);
        m_from->setDate(args.value(QStringLiteral("from")).toDate());
    }
    if (args.contains(QStringLiteral("to"))) {
        m_toTick->setChecked(true);
        m_to->setDate(args.value(QStringLiteral("to")).toDate());
    }
    // The card number is filled before the optional run, so a run=true opener searches on it.
    if (args.contains(QStringLiteral("customNo")))
        field(Text::CustomNo)->setText(args.value(QStringLiteral("customNo")).toString());
    if (args.value(QStringLiteral("run")).toBool())
        BB_searchClick();
    // Choose mode is read after the optional search. It only changes what BB_editClick does later.
    m_chooseMode = args.value(QStringLiteral("chooseMode")).toBool();
    if (args.contains(QStringLiteral("customIds"))) {
        QVariantList ids;
        for (const QVariant &v : args.value(QStringLiteral("customIds")).toList())
            ids << v.toLongLong();
        // Each id gets one placeholder; three ids give "?,?,?," chopped to "?,?,?". An empty list
        // still gets one "?", bound to -1, so the clause stays valid SQL. m_last is not changed
        // here, so a later edit or delete that reruns m_last replaces this list; reread keeps it.
        const QString marks = QStringLiteral("?,").repeated(qMax(1, int(ids.size()))).chopped(1);
        if (ids.isEmpty())
            ids << qint64(-1);
        m_model->setFilter(QStringLiteral("c.CustomId IN (%1)").arg(marks), ids);
        try {
            m_model->reload();
        } catch (const DbError &e) {
            Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
        }
        m_count->setText(QString::number(m_model->rowCount()));
    }
    resize(1100, 720);
}

TFSearchPerson::~TFSearchPerson() = default;

// Every button is made non-auto-default and registered by its object name in m_buttons, so later
// code can reach it.
QPushButton *TFSearchPerson::addButton(const char *name, const QString &text, void (TFSearchPerson::*slot)())
{
    auto *b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, slot);
    m_buttons.insert(QLatin1String(name), b);
    return b;
}

CustomerSearch::Criteria TFSearchPerson::criteria() const
{
    // Each text box goes in under its field. Unticked dates stay unset. The custom-field values
    // come from the last accepted custom-field dialog, and the not-contacted limit is always
    // included.
    CustomerSearch::Criteria c;
    for (const Text which : textFields())
        c.set(which, m_texts.value(int(which))->text());
    c.sex = m_sex->currentText();
    if (m_fromTick->isChecked())
        c.registeredFrom = m_from->date();
    if (m_toTick->isChecked())
        c.registeredTo = m_to->date();
    c.myFields = m_myFields;
    c.notContactedDays = m_daysLimit;
    return c;
}

void TFSearchPerson::recolour()
{
    const QDate today = Clock::current().today();
    // The green caption appears only for a limit of at least one day; a limit of 30 names 30 days.
    // Otherwise the caption is empty.
    m_greenLabel->setText(m_daysLimit >= 1 ? QStringLiteral("绿色标识为超过%1天没联系的客户").arg(m_daysLimit)
                                           : QString());
    // The rules get the current limit and date before their state is cleared, so the next painted
    // rows use the new values.
    m_rules->setDays(m_daysLimit, today);
    m_rules->clear();
    const int endColumn = m_model->columnOf(QStringLiteral("endDate"));
    const QString todayText = today.toString(Qt::ISODate);
    // Red (shared number) comes first, then blue (expired), then green (not contacted).
    std::weak_ptr<CustomerRowRules> weak = m_rules;
    // The styler holds only a weak pointer, so it never keeps the rules alive. If they are gone,
    // the default style is the starting point and only the blue test applies.
    m_model->setRowStyler([weak, endColumn, todayText](const QVariantList &row, const QVariant &) {
        const auto rules = weak.lock();
        PagedQueryModel::RowStyle s = rules ? rules->style(row) : PagedQueryModel::RowStyle{};
        // Red from the rules wins outright. Any other colour the rules chose is overridden by blue
        // when the end date has passed.
        if (s.foreground == QColor(Qt::red))
            return s;
        // The end date is compared as text with today's ISO form. This orders correctly only for
        // end dates stored in the same year-month-day form; an empty end date never counts as
        // expired.
        const QString end = row.value(endColumn).toString();
        if (!end.isEmpty() && end < todayText)
            s.foreground = Qt::blue;
        return s;
    });
    // The count restarts on each recolour, so the red caption follows the current limit and data.
    m_counter->start(m_daysLimit, today);
}

// Too-long criteria stop here, and both m_last and the shown rows stay as they were. Otherwise
// m_last is stored before the query, so a failed read is still what later reruns repeat.
void TFSearchPerson::run(const CustomerSearch::Criteria &criteria)
{
    if (const QString problem = CustomerSearch::tooLong(criteria); !problem.isEmpty()) {
        Prompt::warning(problem);
        return;
    }
    m_last = criteria;
    try {
        CustomerSearch::apply(*m_model, criteria);
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
    // The count and selection are refreshed even after a failed read, so they reflect whatever the
    // model now holds.
    m_count->setText(QString::number(m_model->rowCount()));
    m_grid->view()->clearSelection();
}

void TFSearchPerson::BB_searchClick()
{
    run(criteria());
}

void TFSearchPerson::BB_clearClick()
{
    // Clearing resets only the inputs, including the custom-field values. It neither reruns the
    // search nor changes m_last.
    for (QLineEdit *e : std::as_const(m_texts))
        e->clear();
    m_sex->setCurrentIndex(0);
    m_fromTick->setChecked(false);
    m_toTick->setChecked(false);
    m_myFields.clear();
}

// The nine boxes are built in order 1 to 9. Each uses the caption MyFields gives for that number,
// or a default caption when it has none. Each is prefilled from the matching index of m_myFields,
// and is empty when the list is shorter.
void TFSearchPerson::BB_myFieldClick()
{
    QDialog d(this);
    d.setObjectName(QStringLiteral("TFSearchMyField"));
    d.setWindowTitle(QStringLiteral("自定义字段查询"));
    auto *form = new QFormLayout(&d);
    QList<QLineEdit *> edits;
    QHash<int, QString> captions;
    for (const MyFields::Field &f : MyFields::all())
        captions.insert(f.number, f.caption);
    for (int n = 1; n <= 9; ++n) {
        auto *e = new QLineEdit(m_myFields.value(n - 1), &d);
        e->setMaxLength(CustomerSearch::kMaxTextLength);
        edits << e;
        form->addRow(captions.value(n, QStringLiteral("自定义字段%1").arg(n)), e);
    }
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    form->addRow(box);
    connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // Cancel leaves the stored custom-field values untouched and runs nothing.
    if (d.exec() != QDialog::Accepted)
        return;
    // All nine values are stored in order, empty ones included. The search then runs with every
    // other box as well.
    m_myFields.clear();
    for (QLineEdit *e : edits)
        m_myFields << e->text();
    BB_searchClick();
}

// The filter narrows the last search that ran, not what is typed now. It reapplies the current day
// limit, which the green filter needs.
void TFSearchPerson::showOnly(CustomerSearch::Only only)
{
    CustomerSearch::Criteria c = m_last;
    c.only = only;
    c.notContactedDays = m_daysLimit;
    run(c);
}

// The expired list starts from empty criteria, so every box is ignored. Because it goes through
// run(), it also becomes m_last.
void TFSearchPerson::showExpired()
{
    CustomerSearch::Criteria c;
    c.onlyExpired = true;
    run(c);
}

bool TFSearchPerson::eventFilter(QObject *watched, QEvent *event)
{
    // The event is always passed on, so the label still gets its normal handling.
    if (watched == m_expiredLabel && event->type() == QEvent::MouseButtonRelease)
        showExpired();
    return QDialog::eventFilter(watched, event);
}

QList<qint64> TFSearchPerson::selectedIds() const
{
    // When every loaded row is selected, the model's full key list is used instead of reading each
    // row's key. With no rows this test fails and the empty selection gives no ids.
    QList<qint64> ids;
    if (m_grid->view()->selectionModel() &&
        m_grid->view()->selectionModel()->selectedRows().size() == m_model->rowCount() && m_model->rowCount() > 0) {
        for (const QVariant &k : m_model->allKeys())
            ids << k.toLongLong();
        return ids;
    }
    for (int r : m_grid->selectedRows())
        ids << m_model->keyAt(r).toLongLong();
    return ids;
}

void TFSearchPerson::BB_selectAllClick()
{
    m_grid->selectAllRows();
}

void TFSearchPerson::BB_smsClick()
{
    const QList<qint64> ids = selectedIds();
    if (ids.isEmpty())
        return;
    // With nothing selected the button does nothing and shows no message.
    stageSmsAndOpenGroupSend(ids, this);
}

void TFSearchPerson::BB_emailClick()
{
    const QList<qint64> ids = selectedIds();
    try {
        // The mail-account check runs first, so an unconfigured account is reported even with no
        // selection. An empty selection then ends quietly and leaves the dialog open.
        if (!MailAccountCheck::anyAccount()) {
            Prompt::warning(QStringLiteral("请先进行邮件设置！"));
            return;
        }
        if (ids.isEmpty())
            return;
        Prompt::info(RecipientStaging::mailMessage(RecipientStaging::stageMail(ids)));
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // The dialog closes with this result code for the opener only after staging succeeded. A
    // database error keeps the dialog open.
    done(GroupMailRequested);
}

void TFSearchPerson::BB_coverClick()
{
    // The envelope request checks no selection here. It just closes with this result code for the
    // opener.
    done(EnvelopeRequested);
}

void TFSearchPerson::BB_expressClick()
{
    // Only the current row is used, not the selection.
    const int row = m_grid->currentRow();
    if (row < 0) {
        Prompt::info(QStringLiteral("请先选择客户。"));
        return;
    }
    QVariantMap args;
    // Each of these columns is copied by name into an argument of the same name.
    for (const char *c : {"CustomName", "CustomCity", "CustomProvince", "CompanyAddress", "CustomCompany", "mobileNo",
                          "ContactTel", "postCode"})
        args.insert(QLatin1String(c), m_model->value(row, QLatin1String(c)));
    args.insert(QStringLiteral("customId"), m_model->keyAt(row));
    WindowRegistry::open(QStringLiteral("TFExpressPrint"), args, this);
}

bool TFSearchPerson::exportMobiles(const QString &path)
{
    // Either right refuses the export silently, without a message.
    if (forbidden("L3") || forbidden("L14"))
        return false;
    QStringList numbers;
    try {
        // Row by row through the model's pages, in the order shown.
        for (int r = 0; r < m_model->rowCount(); ++r) {
            // Numbers are trimmed and blanks are skipped. Duplicates are kept in row order.
            const QString m = m_model->value(r, QStringLiteral("mobileNo")).toString().trimmed();
            if (!m.isEmpty())
                numbers << m;
        }
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return false;
    }
    // A failed read or write leaves no success. A read error returns before any file is written.
    if (!ListFile::write(path, numbers)) {
        Prompt::error(QStringLiteral("无法写入文件：") + path);
        return false;
    }
    return true;
}

void TFSearchPerson::BB_exportMobileClick()
{
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出手机号码"), QString(),
                                                      QStringLiteral("文本文件 (*.txt)"));
    if (path.isEmpty())
        return;
    // A missing extension is added, compared without regard to case: "list" becomes "list.txt",
    // while "list.TXT" is kept as it is.
    exportMobiles(path.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) ? path : path + QStringLiteral(".txt"));
}

void TFSearchPerson::BB_exportClick()
{
    if (!forbidden("L3"))
        m_grid->exportWithDialog();
}

void TFSearchPerson::BB_printClick()
{
    if (!forbidden("L3"))
        m_grid->print(windowTitle());
}

void TFSearchPerson::BB_appendClick()
{
    // The list is rerun only when the editor was accepted.
    if (WindowRegistry::open(QStringLiteral("TFEditPerson"),
                             {{QStringLiteral("title"), QStringLiteral("新增客户资料")}}, this) == QDialog::Accepted)
        run(m_last);
}

void TFSearchPerson::BB_editClick()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const QVariant id = m_model->keyAt(row);
    // In choose mode the key is sent to the opener and the dialog closes, with no editing.
    if (m_chooseMode) {
        emit customerChosen(id.toLongLong());
        accept();
        return;
    }
    if (WindowRegistry::open(
            QStringLiteral("TFEditPerson"),
            {{QStringLiteral("customId"), id}, {QStringLiteral("title"), QStringLiteral("编辑客户资料")}},
            this) == QDialog::Accepted) {
        run(m_last);
        // After the rerun the edited customer is made current again by its key, since its row may
        // have moved.
        m_grid->setCurrentRow(m_model->rowOfKey(id));
    }
}

void TFSearchPerson::deleteIds(const QList<qint64> &ids)
{
    // An empty list or right L1 ends here, before any question is asked.
    if (ids.isEmpty() || forbidden("L1"))
        return;
    if (!Prompt::ask(QStringLiteral("确定要删除所选记录吗？\n\r\n\r删除后将不可恢复！"), QStringLiteral("警告")))
        return;
    try {
        const auto result = CustomerRepository::remove(ids);
        // Customers that have sales records are refused. Each refused name gets its own warning,
        // while the rest are deleted.
        for (const QString &name : result.refusedNames)
            Prompt::warning(QStringLiteral("客户：") + name + QStringLiteral(" 有销售记录，不能删除！"));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // The recolour restarts the shared-mobile count, which deletions can change. Both steps run
    // even after an error.
    recolour();
    run(m_last);
}

void TFSearchPerson::BB_deleteClick()
{
    deleteIds(selectedIds());
}

void TFSearchPerson::BB_clearAllClick()
{
    // Clear-all is delete with every row selected. It goes through the same confirmation and the
    // same L1 check.
    m_grid->selectAllRows();
    deleteIds(selectedIds());
}

void TFSearchPerson::BB_moveClick()
{
    // After a move the current rows are reread through this callback, and the filter that produced
    // them stays.
    moveChosenCustomers(this, *m_grid, selectedIds(), [this] { reread(); });
}

void TFSearchPerson::BB_columnsClick()
{
    TFShowHideCol::chooseFor(m_grid, this);
}

void TFSearchPerson::BB_defaultSortClick()
{
    // Each shown column is passed as its field name with its visible title.
    QList<QPair<QString, QString>> columns;
    for (int c : m_grid->shownColumns())
        columns.append({m_model->columns().at(c).field, m_model->headerData(c, Qt::Horizontal).toString()});
    TFDefaultCol dialog(columns, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // After the dialog is accepted, any sort chosen by header clicks is replaced by the model's
    // default keys. The indicator is cleared with -1, so no column shows as sorted.
    m_model->setSortKeys(m_model->defaultSortKeys());
    m_grid->view()->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    reread();
}

// Reads the current rows again, whatever put them there (a search, a filter or the opener's list).
void TFSearchPerson::reread()
{
    // Only a reload is done; no criteria are reapplied. An id list passed by the opener therefore
    // stays in place.
    try {
        m_model->reload();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询出错。\r\n") + e.message());
    }
    m_count->setText(QString::number(m_model->rowCount()));
}

void TFSearchPerson::BB_refreshClick()
{
    // The rules are reset before the reload, so the rows that are read again are coloured with the
    // current day limit and date.
    recolour();
    reread();
}

void TFSearchPerson::BB_manageClick()
{
    // Renamed or removed categories change the rows shown.
    if (WindowRegistry::open(QStringLiteral("TFManType"), {}, this) == QDialog::Accepted)
        BB_refreshClick();
}

void TFSearchPerson::done(int result)
{
    // Columns hidden by the rights are not the user's layout and are not written for every user.
    if (m_grid->layoutChanged() && !forbidden("L14") &&
        Prompt::ask(QStringLiteral("客户列表布局已经改变，保存当前布局吗？")))
        m_grid->saveLayout();
    QDialog::done(result);
}
