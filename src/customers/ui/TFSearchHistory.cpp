/*
 * Searches follow-up records. Six text boxes and two optional registration-date bounds are
 * gathered by criteria() into a FollowUps::Criteria. The search checks the criteria with tooLong,
 * hands them to showSearch on the grid's follow-up model, and rereads the grid. FollowUpGrid
 * itself edits, deletes, exports and prints; this dialog only forwards the commands and refuses
 * export and print under right L4. The record count refreshes after each search and whenever the
 * grid signals a change. Closing offers to save the grid layout.
 */
#include "TFSearchHistory.h"

#include "FollowUpGrid.h"

#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/PagedQueryModel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Exporting and printing follow-ups is a right of its own.
bool exportForbidden()
{
    // Both the buttons and the export and print methods ask this again at the moment of use. The
    // right is therefore read afresh each time rather than cached.
    return DataModule::instance().isForbidden(QStringLiteral("L4"));
}
} // namespace

TFSearchHistory::TFSearchHistory(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_company(new QLineEdit(this))
    , m_name(new QLineEdit(this))
    , m_subject(new QLineEdit(this))
    , m_whoDo(new QLineEdit(this))
    , m_howDo(new QLineEdit(this))
    , m_telephone(new QLineEdit(this))
    , m_fromTick(new QCheckBox(QStringLiteral("登记日期自"), this))
    , m_toTick(new QCheckBox(QStringLiteral("至"), this))
    , m_from(new QDateEdit(Clock::current().today(), this))
    , m_to(new QDateEdit(Clock::current().today(), this))
    , m_grid(new FollowUpGrid(this))
    , m_count(new QLabel(this))
{
    setObjectName(QStringLiteral("TFSearchHistory"));
    setWindowTitle(QStringLiteral("客户交流记录查询"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);

    auto *conds = new QGridLayout;
    // Each entry pairs an edit with its object name and its label.
    const QList<QPair<QLineEdit *, QPair<const char *, const char *>>> texts{
        {m_company, {"E_company", "公司名称"}}, {m_name, {"E_name", "姓名"}},
        {m_subject, {"E_subject", "记录摘要"}}, {m_whoDo, {"E_whoDo", "经手人"}},
        {m_howDo, {"E_howDo", "处理意见"}},     {m_telephone, {"E_tel", "电话"}}};
    int i = 0;
    // The boxes are placed three to a row, each with a label column then an edit column. For
    // example, the fifth box (i = 4) goes to row 1, label column 2 and edit column 3.
    for (const auto &[edit, names] : texts) {
        edit->setObjectName(QLatin1String(names.first));
        // The length limit is the one FollowUps::tooLong checks, so typed text stays within it.
        edit->setMaxLength(FollowUps::kMaxTextLength);
        // Enter in any condition box runs the search.
        connect(edit, &QLineEdit::returnPressed, this, &TFSearchHistory::BB_searchClick);
        conds->addWidget(new QLabel(QString::fromUtf8(names.second), this), i / 3, (i % 3) * 2);
        conds->addWidget(edit, i / 3, (i % 3) * 2 + 1);
        ++i;
    }
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    }
    auto *dates = new QHBoxLayout;
    dates->addWidget(m_fromTick);
    dates->addWidget(m_from);
    dates->addWidget(m_toTick);
    dates->addWidget(m_to);
    dates->addStretch();

    auto *actions = new QHBoxLayout;
    // Each entry is an object name, a caption and the slot it runs. The buttons can later be found
    // by name through button().
    const QList<std::tuple<const char *, QString, void (TFSearchHistory::*)()>> commands{
        {"BB_search", QStringLiteral("查找(&F)"), &TFSearchHistory::BB_searchClick},
        {"BB_clear", QStringLiteral("清除"), &TFSearchHistory::BB_clearClick},
        {"BB_edit", QStringLiteral("修改(&E)"), &TFSearchHistory::BB_editClick},
        {"BB_delete", QStringLiteral("删除(&D)"), &TFSearchHistory::BB_deleteClick},
        {"BB_export", QStringLiteral("导出(&X)"), &TFSearchHistory::BB_exportClick},
        {"BB_print", QStringLiteral("打印(&P)"), &TFSearchHistory::BB_printClick}};
    for (const auto &[name, text, slot] : commands) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, Enter pressed in a condition box does not also press one of these
        // buttons.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        actions->addWidget(b);
    }
    actions->addStretch();
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(close);

    auto *status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("记录数："), this));
    status->addWidget(m_count);
    auto *red = new QLabel(QStringLiteral("红色标识为尚未处理的交流记录"), this);
    red->setStyleSheet(QStringLiteral("color: red"));
    status->addSpacing(20);
    status->addWidget(red);
    status->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(conds);
    layout->addLayout(dates);
    layout->addLayout(actions);
    layout->addWidget(m_grid, 1);
    layout->addLayout(status);

    // Activating a row opens it for editing, the same as the edit button.
    connect(m_grid, &DataGrid::rowActivated, this, &TFSearchHistory::BB_editClick);
    // Edits and deletions done through the grid keep the count label current.
    connect(m_grid, &FollowUpGrid::changed, this, &TFSearchHistory::showCount);
    // Export and print are only disabled here. Their slots check L4 again because they are public
    // and can run without the button.
    for (const char *b : {"BB_export", "BB_print"})
        button(QLatin1String(b))->setEnabled(!exportForbidden());

    // Nothing is listed until the user searches, unless the opener asks for a search at once.
    FollowUps::showCustomer(*m_grid->followUps(), -1);
    // A date argument also ticks its box, because criteria() only uses a bound whose box is
    // ticked.
    if (args.contains(QStringLiteral("from"))) {
        m_fromTick->setChecked(true);
        m_from->setDate(args.value(QStringLiteral("from")).toDate());
    }
    if (args.contains(QStringLiteral("to"))) {
        m_toTick->setChecked(true);
        m_to->setDate(args.value(QStringLiteral("to")).toDate());
    }
    // With run=true the search runs with the given dates. Otherwise the grid is just reread with
    // the empty customer view set above.
    if (args.value(QStringLiteral("run")).toBool())
        BB_searchClick();
    else
        m_grid->reread();
    // The count is refreshed on both paths, so it matches what the grid shows.
    showCount();
    resize(1000, 680);
}

QPushButton *TFSearchHistory::button(const QString &objectName) const
{
    // The lookup is by object name, such as "BB_export". An unknown name gives a null pointer.
    return findChild<QPushButton *>(objectName);
}

// All six texts are copied as typed, empty or not. An unticked date leaves its bound unset, so the
// search has no limit on that side.
FollowUps::Criteria TFSearchHistory::criteria() const
{
    FollowUps::Criteria c;
    c.company = m_company->text();
    c.name = m_name->text();
    c.subject = m_subject->text();
    c.whoDo = m_whoDo->text();
    c.howDo = m_howDo->text();
    c.telephone = m_telephone->text();
    if (m_fromTick->isChecked())
        c.from = m_from->date();
    if (m_toTick->isChecked())
        c.to = m_to->date();
    return c;
}

void TFSearchHistory::showCount()
{
    m_count->setText(QString::number(m_grid->followUps()->rowCount()));
}

void TFSearchHistory::BB_searchClick()
{
    const FollowUps::Criteria c = criteria();
    // A non-empty message from tooLong stops the search. The rows and count from the previous
    // search stay shown.
    if (const QString problem = FollowUps::tooLong(c); !problem.isEmpty()) {
        Prompt::warning(problem);
        return;
    }
    FollowUps::showSearch(*m_grid->followUps(), c);
    m_grid->reread();
    // Clearing the selection stops a selection made on the old rows from carrying over to the new
    // ones.
    m_grid->view()->clearSelection();
    showCount();
}

// Only the conditions are reset; the shown rows stay until the next search. The date boxes are
// unticked, but their dates are kept.
void TFSearchHistory::BB_clearClick()
{
    for (QLineEdit *e : {m_company, m_name, m_subject, m_whoDo, m_howDo, m_telephone})
        e->clear();
    m_fromTick->setChecked(false);
    m_toTick->setChecked(false);
}

void TFSearchHistory::BB_editClick()
{
    m_grid->editCurrent(QStringLiteral("客户交流记录编辑"));
}

void TFSearchHistory::BB_deleteClick()
{
    m_grid->deleteChosen();
}

// Under L4 it returns false without a message. On a failed write the grid's error text is shown
// before returning false.
bool TFSearchHistory::exportTo(const QString &path)
{
    if (exportForbidden())
        return false;
    QString error;
    if (m_grid->exportTo(path, &error))
        return true;
    Prompt::error(QStringLiteral("导出出错：") + error);
    return false;
}

void TFSearchHistory::BB_exportClick()
{
    if (!exportForbidden())
        m_grid->exportWithDialog();
}

void TFSearchHistory::BB_printClick()
{
    if (!exportForbidden())
        m_grid->print(windowTitle());
}

// QDialog routes both accept and reject through done(). The grid can therefore offer its layout
// save on every close.
void TFSearchHistory::done(int result)
{
    m_grid->offerLayoutSave();
    QDialog::done(result);
}
