/*
 * Edits one note of a customer, in one of three kinds that share the FollowUps::Note fields but
 * label and show them differently. One constructor prepares a new note for a customer and the
 * other loads a stored one; both then build the same form from m_note. Saving parses the two date
 * boxes, copies every box into a copy of the note and stores it. m_note changes only once the save
 * succeeds.
 */
#include "CustomerNoteDialog.h"
#include "common/Clock.h"

#include "app/Session.h"
#include "common/Dates.h"
#include "common/Prompt.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace {
using Kind = FollowUps::Kind;

} // namespace

CustomerNoteDialog::CustomerNoteDialog(qint64 customId, FollowUps::Kind kind, QWidget *parent)
    : QDialog(parent)
{
    m_note.customId = customId;
    m_note.kind = kind;
    // A new note starts at midnight of today and marked as done.
    m_note.recTime = QDateTime(Clock::current().today(), QTime(0, 0));
    // A notice's whoDo is its type; the others record who handled them.
    m_note.whoDo = kind == Kind::Notice ? QStringLiteral("只提醒一次") : Session::userName();
    m_note.isDone = true;
    build();
}

CustomerNoteDialog::CustomerNoteDialog(qint64 noteId, QWidget *parent)
    : QDialog(parent)
{
    // build reads every box's initial value from the loaded note, including its kind.
    m_note = FollowUps::load(noteId);
    build();
}

void CustomerNoteDialog::build()
{
    setObjectName(QStringLiteral("CustomerNoteDialog"));
    // A notice reuses the fields: whoDo is its reminder type, howDo its days ahead and nextTime
    // its reminder time. A memo keeps its attachment in nextContent.
    const Kind kind = m_note.kind;
    setWindowTitle(kind == Kind::FollowUp ? QStringLiteral("编辑客户交流记录")
                   : kind == Kind::Notice ? QStringLiteral("特别提醒")
                                          : QStringLiteral("备忘记事"));
    m_time = new QLineEdit(Dates::displayDayOrTime(m_note.recTime), this);
    m_who = new QLineEdit(m_note.whoDo, this);
    m_subject = new QLineEdit(m_note.subject, this);
    m_how = new QLineEdit(m_note.howDo, this);
    m_content = new QPlainTextEdit(m_note.content, this);
    m_done = new QCheckBox(QStringLiteral("已经处理"), this);
    m_done->setChecked(m_note.isDone);
    m_next = new QLineEdit(Dates::displayDayOrTime(m_note.nextTime), this);
    m_nextContent = new QLineEdit(m_note.nextContent, this);
    m_who->setMaxLength(50);
    m_subject->setMaxLength(255);
    m_how->setMaxLength(255);
    m_nextContent->setMaxLength(255);

    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("登记日期"), m_time);
    form->addRow(QStringLiteral("记录摘要"), m_subject);
    form->addRow(QStringLiteral("记录内容"), m_content);
    if (kind == Kind::FollowUp) {
        form->addRow(QStringLiteral("经手人"), m_who);
        form->addRow(QStringLiteral("处理意见"), m_how);
        form->addRow(QString(), m_done);
        form->addRow(QStringLiteral("下次联系日期"), m_next);
        form->addRow(QStringLiteral("下次联系内容"), m_nextContent);
    } else if (kind == Kind::Notice) {
        form->addRow(QStringLiteral("提醒时间"), m_next);
        form->addRow(QStringLiteral("提醒类型"), m_who);
        form->addRow(QStringLiteral("提前天数"), m_how);
        // Hidden boxes still hold their loaded values and are read back on save, so a kind's
        // unused fields are kept unchanged.
        m_done->hide();
        m_nextContent->hide();
    } else {
        form->addRow(QStringLiteral("附件"), m_nextContent);
        m_who->hide();
        m_how->hide();
        m_done->hide();
        m_next->hide();
    }
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    // Neither button is auto-default, so Enter in a line edit does not trigger either.
    save->setAutoDefault(false);
    auto *cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    cancel->setAutoDefault(false);
    auto *box = new QDialogButtonBox(this);
    box->addButton(save, QDialogButtonBox::ActionRole);
    box->addButton(cancel, QDialogButtonBox::RejectRole);
    form->addRow(box);
    connect(save, &QPushButton::clicked, this, &CustomerNoteDialog::BB_saveClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(480, 420);
}

bool CustomerNoteDialog::BB_saveClick()
{
    const auto time = Dates::parseDayOrTime(m_time->text());
    const auto next = Dates::parseDayOrTime(m_next->text());
    // The boxes are checked in order and the first that fails to parse gets the focus; whether an
    // empty box parses is up to parseDayOrTime.
    for (auto [value, edit] : {std::pair{time, m_time}, std::pair{next, m_next}}) {
        if (!value) {
            Prompt::warning(QStringLiteral("日期格式不正确。"));
            edit->setFocus();
            return false;
        }
    }
    FollowUps::Note n = m_note;
    n.recTime = *time;
    n.whoDo = m_who->text();
    n.subject = m_subject->text();
    n.howDo = m_how->text();
    n.content = m_content->toPlainText();
    n.isDone = m_done->isChecked();
    n.nextTime = *next;
    n.nextContent = m_nextContent->text();
    try {
        // n.id takes the id that save returns, and m_note keeps it after a successful save.
        n.id = FollowUps::save(n);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存客户交流记录。\n\r\n\r保存出错。") + QStringLiteral("\n\r") +
                      e.message());
        return false;
    }
    // Reached only after a successful save; on failure the dialog stays open with the operator's
    // text and the old note.
    m_note = n;
    accept();
    return true;
}
