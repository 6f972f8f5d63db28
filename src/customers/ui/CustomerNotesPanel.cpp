/*
 * Builds a tab widget with five tables in Page order. The three note pages each get add, edit and
 * delete buttons, the sales page is only its table, and the same-company page gets one contact
 * button. showCustomer stores the customer key that the note commands check, then fills the note
 * and sales tables, keeping each note's key in the first cell's Qt::UserRole. showSameCompany
 * fills the contact page the same way. Edit and delete read those keys back, run the page's editor
 * or FollowUps::remove, and report the result through notesChanged so the owner can re-read.
 */
#include "CustomerNotesPanel.h"

#include "TFEditHis.h"
#include "TFEditSNotice.h"
#include "TFEditSRemark.h"

#include "common/Dates.h"
#include "common/Prompt.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerSales.h"
#include "customers/FollowUps.h"
#include "data/DbError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Maps a page to the note kind it lists. Sales, SameCompany and any other value fall through to
// FollowUp, so callers pass only the three note pages.
FollowUps::Kind noteKindOf(int page)
{
    return page == CustomerNotesPanel::Notices   ? FollowUps::Kind::Notice
           : page == CustomerNotesPanel::Remarks ? FollowUps::Kind::Remark
                                                 : FollowUps::Kind::FollowUp;
}

// Stored dates show in the short format; any other text as it is.
QString shownDate(const QString &stored)
{
    // Converts the text only when it parses as a date, is at least ten characters long and has '-'
    // as its fifth character. Anything else is returned unchanged.
    const QDate d = Dates::parseDate(stored);
    return d.isValid() && stored.size() >= 10 && stored.at(4) == QLatin1Char('-') ? Dates::display(d) : stored;
}

// Puts one new item per cell into row r, starting at column 0. The row must already exist through
// setRowCount, and columns past the end of the list are left untouched.
void setRow(QTableWidget *t, int r, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        t->setItem(r, c, new QTableWidgetItem(cells.at(c)));
}

} // namespace

CustomerNotesPanel::CustomerNotesPanel(QWidget *parent)
    : QTabWidget(parent)
{
    const QStringList noteHeaders{QStringLiteral("时间"), QStringLiteral("主题"), QStringLiteral("内容")};
    // Listed in Page order, so headers.at(i) belongs to m_tables[i]. The three note pages share
    // one set of columns.
    const QList<QStringList> headers{noteHeaders,
                                     noteHeaders,
                                     noteHeaders,
                                     {QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("金额")},
                                     {QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("联系电话")}};
    for (int i = 0; i < 5; ++i) {
        auto *t = new QTableWidget(this);
        t->setColumnCount(int(headers.at(i).size()));
        t->setHorizontalHeaderLabels(headers.at(i));
        // The tables are read-only; changes go through the note editors, not through in-place cell
        // editing.
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->horizontalHeader()->setStretchLastSection(true);
        m_tables[i] = t;
    }
    // Builds the three commands of a note page. For example, suffix "His" gives the object names
    // BB_addHis, BB_editHis and BB_delHis, and notePage routes them by these prefixes.
    auto commands = [](const char *suffix, const QString &noun) {
        const QString s = QLatin1String(suffix);
        return QList<QPair<QString, QString>>{{QStringLiteral("BB_add") + s, QStringLiteral("添加") + noun},
                                              {QStringLiteral("BB_edit") + s, QStringLiteral("修改") + noun},
                                              {QStringLiteral("BB_del") + s, QStringLiteral("删除") + noun}};
    };
    // Tabs are added in Page order, so a tab's index equals its Page value; setTabText(page, ...)
    // in showCustomer and showSameCompany relies on this.
    addTab(notePage(m_tables[FollowUps], FollowUps, commands("His", QStringLiteral("跟踪记录"))),
           QStringLiteral("客户跟踪"));
    addTab(notePage(m_tables[Notices], Notices, commands("Notice", QStringLiteral("特别提醒"))),
           QStringLiteral("特别提醒"));
    addTab(notePage(m_tables[Remarks], Remarks, commands("Remark", QStringLiteral("备忘记事"))),
           QStringLiteral("备忘记事"));
    addTab(m_tables[Sales], QStringLiteral("销售明细"));
    addTab(notePage(m_tables[SameCompany], SameCompany,
                    {{QStringLiteral("BB_editContact"), QStringLiteral("修改联系人")}}),
           QStringLiteral("同单位联系人(0)"));
    // A double-click edits the row; the captured page tells editNote which table and editor to
    // use.
    for (int page = FollowUps; page <= Remarks; ++page)
        connect(m_tables[page], &QTableWidget::cellDoubleClicked, this, [this, page] { editNote(page); });
    connect(m_tables[SameCompany], &QTableWidget::cellDoubleClicked, this, &CustomerNotesPanel::contactRequested);
}

// Puts a row of buttons above the table and registers each button by object name for button(). The
// table is set to select whole rows.
QWidget *CustomerNotesPanel::notePage(QTableWidget *table, int page, const QList<QPair<QString, QString>> &commands)
{
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    for (const auto &[name, text] : commands) {
        auto *b = new QPushButton(text, w);
        b->setObjectName(name);
        b->setAutoDefault(false);
        m_buttons.insert(name, b);
        // The page is checked before the prefixes because BB_editContact also starts with BB_edit
        // and would otherwise go to editNote. On a note page, any name other than add or edit
        // deletes.
        if (page == SameCompany)
            connect(b, &QPushButton::clicked, this, &CustomerNotesPanel::contactRequested);
        else if (name.startsWith(QLatin1String("BB_add")))
            connect(b, &QPushButton::clicked, this, [this, page] { addNote(page); });
        else if (name.startsWith(QLatin1String("BB_edit")))
            connect(b, &QPushButton::clicked, this, [this, page] { editNote(page); });
        else
            connect(b, &QPushButton::clicked, this, [this, page] { deleteNotes(page); });
        row->addWidget(b);
    }
    row->addStretch();
    v->addLayout(row);
    v->addWidget(table);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return w;
}

QTableWidget *CustomerNotesPanel::table(int page) const
{
    // A page outside 0..4 gives nullptr instead of reading past the array.
    return page >= 0 && page < 5 ? m_tables[page] : nullptr;
}

QPushButton *CustomerNotesPanel::button(const QString &objectName) const
{
    return m_buttons.value(objectName);
}

void CustomerNotesPanel::showCustomer(qint64 customId)
{
    // Stored even when it is 0, which makes the note commands refuse to act; the tables then keep
    // what they showed before.
    m_customId = customId;
    if (!customId)
        return;
    // Indexed by page, which works because FollowUps, Notices and Remarks are 0, 1 and 2.
    static const char *const captions[] = {"客户跟踪(%1)", "特别提醒(%1)", "备忘记事(%1)"};
    try {
        for (int page = FollowUps; page <= Remarks; ++page) {
            const QList<::FollowUps::Line> lines = ::FollowUps::lines(customId, noteKindOf(page));
            QTableWidget *t = m_tables[page];
            t->setRowCount(int(lines.size()));
            for (int r = 0; r < lines.size(); ++r) {
                const ::FollowUps::Line &n = lines.at(r);
                setRow(t, r, {shownDate(n.time), shownDate(n.subject), n.content});
                t->item(r, 0)->setData(Qt::UserRole, n.id); // the row's key, for edit and delete
            }
            // The caption carries the row count; for example, three follow-ups give 客户跟踪(3).
            setTabText(page, QString::fromUtf8(captions[page]).arg(lines.size()));
        }
        const QList<CustomerSales::Bill> bills = CustomerSales::bills(customId);
        m_tables[Sales]->setRowCount(int(bills.size()));
        for (int r = 0; r < bills.size(); ++r)
            setRow(m_tables[Sales], r,
                   {shownDate(bills.at(r).saleNo), shownDate(bills.at(r).saleDate), bills.at(r).amount});
        setTabText(Sales, QStringLiteral("销售明细(%1)").arg(bills.size()));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

void CustomerNotesPanel::showSameCompany(const QString &company, qint64 customId)
{
    const QList<QVariantMap> rows = CustomerRepository::sameCompany(company, customId);
    QTableWidget *t = m_tables[SameCompany];
    t->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantMap &row = rows.at(r);
        setRow(t, r,
               {row.value(QStringLiteral("CustomName")).toString(), row.value(QStringLiteral("mobileNo")).toString(),
                row.value(QStringLiteral("ContactTel")).toString()});
        // Keeps the contact's CustomId for currentContact.
        t->item(r, 0)->setData(Qt::UserRole, row.value(QStringLiteral("CustomId")));
    }
    setTabText(SameCompany, QStringLiteral("同单位联系人(%1)").arg(rows.size()));
}

qint64 CustomerNotesPanel::currentContact() const
{
    const QTableWidget *t = m_tables[SameCompany];
    // Reads the key stored in column 0 of the current row, or gives 0 when there is no current
    // row.
    return t->currentRow() < 0 ? 0 : t->item(t->currentRow(), 0)->data(Qt::UserRole).toLongLong();
}

void CustomerNotesPanel::addNote(int page)
{
    // Needs a shown customer and a note page. The editor gets only customId, which makes it add a
    // row.
    if (!m_customId || page < FollowUps || page > Remarks)
        return;
    if (openEditor(page, {{QStringLiteral("customId"), m_customId}}) == QDialog::Accepted)
        emit notesChanged(page);
}

void CustomerNotesPanel::editNote(int page)
{
    QTableWidget *t = table(page);
    // The range checks run before t->currentRow(), so a null table from table() is never
    // dereferenced.
    if (!m_customId || page < FollowUps || page > Remarks || t->currentRow() < 0)
        return;
    const qint64 noteId = t->item(t->currentRow(), 0)->data(Qt::UserRole).toLongLong();
    // A note deleted meanwhile only refreshes the list.
    bool exists = false;
    try {
        // Reloads the row so that a note deleted elsewhere is noticed before the editor opens. A
        // read error returns without emitting.
        exists = ::FollowUps::load(noteId).id != 0;
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    // A missing note skips the editor but still emits notesChanged so the list drops it; otherwise
    // only an Accepted editor emits.
    if (!exists || openEditor(page, {{QStringLiteral("historyId"), noteId}}) == QDialog::Accepted)
        emit notesChanged(page);
}

int CustomerNotesPanel::openEditor(int page, const QVariantMap &args)
{
    // Any page other than FollowUps and Notices opens the memo editor, so callers pass only the
    // three note pages.
    if (page == FollowUps) {
        TFEditHis editor(args, this);
        return editor.exec();
    }
    if (page == Notices) {
        TFEditSNotice editor(args, this);
        return editor.exec();
    }
    TFEditSRemark editor(args, this);
    return editor.exec();
}

void CustomerNotesPanel::deleteNotes(int page)
{
    QTableWidget *t = table(page);
    if (!m_customId || page < FollowUps || page > Remarks)
        return;
    // A set keeps each selected row only once.
    QSet<int> rows;
    for (const QModelIndex &i : t->selectionModel()->selectedRows())
        rows.insert(i.row());
    // With nothing selected, only the current row is deleted.
    if (rows.isEmpty() && t->currentRow() >= 0)
        rows.insert(t->currentRow());
    QList<qint64> ids;
    for (int r : std::as_const(rows))
        ids << t->item(r, 0)->data(Qt::UserRole).toLongLong();
    // With nothing to delete, or when the user declines, the method returns without touching the
    // data.
    if (ids.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        ::FollowUps::remove(ids);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // Emitted even after a failed remove, so the page is re-read and shows what actually remains.
    emit notesChanged(page);
}
