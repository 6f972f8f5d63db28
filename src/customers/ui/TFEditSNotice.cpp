/*
 * A dialog edits one special-notice follow-up of a customer. The constructor builds the widgets,
 * then uses NoteEditing::open on its arguments to either show an existing note or start a blank
 * one through BB_appendClick. m_note holds the record being edited: showNote copies it into the
 * widgets, and BB_saveClick copies the widgets back, saves, and keeps the returned id so a later
 * save carries it. Two connections keep the solar date box and the lunar boxes on the same day.
 * done() reports Accepted after any successful save.
 */
#include "TFEditSNotice.h"

#include "app/ui/LunarDateBoxes.h"
#include "app/ui/TFCnCal.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Prompt.h"
#include "customers/ui/NoteEditing.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFEditSNotice::TFEditSNotice(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_customer(new QLineEdit(this))
    , m_subject(new QLineEdit(this))
    , m_content(new QPlainTextEdit(this))
    , m_date(new QLineEdit(this))
    , m_lunar(new LunarDateBoxes(this))
    , m_days(new QSpinBox(this))
    , m_type(new QComboBox(this))
{
    setObjectName(QStringLiteral("TFEditSNotice"));
    setWindowTitle(QStringLiteral("特别提醒"));
    m_customer->setObjectName(QStringLiteral("E_customer"));
    m_customer->setReadOnly(true);
    m_subject->setObjectName(QStringLiteral("E_subject"));
    m_subject->setMaxLength(255);
    m_content->setObjectName(QStringLiteral("M_content"));
    m_date->setObjectName(QStringLiteral("E_date"));
    m_date->setPlaceholderText(QStringLiteral("yyyy-m-d"));
    m_days->setObjectName(QStringLiteral("SE_days"));
    // The number of days of advance warning, from 0 to 31.
    m_days->setRange(0, 31);
    m_type->setObjectName(QStringLiteral("CB_type"));
    // whoDo stores the chosen text itself, and showNote finds it again with findText. Renaming an
    // item therefore leaves older notes with no type selected, and such notes cannot be saved
    // until a type is chosen.
    m_type->addItems({QStringLiteral("每年公历提醒"), QStringLiteral("每年农历提醒"), QStringLiteral("只提醒一次")});

    // This button sits beside the date box rather than in the bottom row. The loop below skips it
    // when filling the row but still turns off its auto-default.
    auto *cnCal = new QPushButton(QStringLiteral("万年历"), this);
    cnCal->setObjectName(QStringLiteral("BB_cnCal"));
    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("客户姓名"), this), row, 0);
    grid->addWidget(m_customer, row, 1);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("提醒摘要"), this), row, 0);
    grid->addWidget(m_subject, row, 1);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("提醒内容"), this), row, 0, Qt::AlignTop);
    grid->addWidget(m_content, row, 1);
    ++row;
    auto *dateRow = new QHBoxLayout;
    dateRow->addWidget(m_date, 1);
    dateRow->addWidget(cnCal);
    grid->addWidget(new QLabel(QStringLiteral("公历日期"), this), row, 0);
    grid->addLayout(dateRow, row, 1);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("农历日期"), this), row, 0);
    grid->addWidget(m_lunar, row, 1);
    ++row;
    auto *daysRow = new QHBoxLayout;
    daysRow->addWidget(new QLabel(QStringLiteral("提前"), this));
    daysRow->addWidget(m_days);
    daysRow->addWidget(new QLabel(QStringLiteral("天提醒"), this));
    daysRow->addSpacing(16);
    daysRow->addWidget(new QLabel(QStringLiteral("提醒类型"), this));
    daysRow->addWidget(m_type, 1);
    grid->addLayout(daysRow, row, 1);
    grid->setColumnStretch(1, 1);

    auto *append = new QPushButton(QStringLiteral("新增(&A)"), this);
    append->setObjectName(QStringLiteral("BB_append"));
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton *b : {cnCal, append, save, close}) {
        b->setAutoDefault(false);
        if (b != cnCal)
            bottom->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    connect(cnCal, &QPushButton::clicked, this, &TFEditSNotice::BB_cnCalClick);
    connect(append, &QPushButton::clicked, this, &TFEditSNotice::BB_appendClick);
    connect(save, &QPushButton::clicked, this, &TFEditSNotice::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Both calendars always show the same day: the solar box fills the lunar ones, a lunar pick the solar box.
    connect(m_date, &QLineEdit::textChanged, this, [this](const QString &text) {
        const auto when = Dates::parseDayOrTime(text);
        m_lunar->setSolar(when ? when->date() : QDate());
    });
    connect(m_lunar, &LunarDateBoxes::solarChosen, this,
            [this](const QDate &date) { m_date->setText(Dates::display(date)); });

    // For a new notice only the customer id is kept from the opened note, and BB_appendClick
    // builds the rest.
    const NoteEditing::Opened opened = NoteEditing::open(args);
    if (opened.existing) {
        showNote(opened.note);
    } else {
        m_note.customId = opened.note.customId;
        BB_appendClick();
    }
    resize(520, 420);
}

// Finds one of the dialog's buttons by object name: BB_cnCal, BB_append, BB_save or BB_close.
// findChild returns nullptr for any other name.
QPushButton *TFEditSNotice::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// For example, if the user saves and then presses Close, reject leads here with Rejected, and the
// dialog still ends Accepted.
void TFEditSNotice::done(int result)
{
    // However it is closed, the opener learns that its list needs reading again.
    QDialog::done(m_saved ? int(QDialog::Accepted) : result);
}

// howDo holds the days as text; toInt gives 0 for text that is not a number. An invalid nextTime
// leaves the date box empty and passes an invalid date to the lunar boxes.
void TFEditSNotice::showNote(const FollowUps::Note &note)
{
    m_note = note;
    m_customer->setText(NoteEditing::customerName(note.customId));
    m_subject->setText(note.subject);
    m_content->setPlainText(note.content);
    m_date->setText(note.nextTime.isValid() ? Dates::display(note.nextTime.date()) : QString());
    m_lunar->setSolar(note.nextTime.date());
    m_days->setValue(note.howDo.trimmed().toInt());
    m_type->setCurrentIndex(m_type->findText(note.whoDo.trimmed()));
}

// Starts a blank notice for the same customer, dated today at 00:00. The fields are cleared
// through showNote and nothing is saved until BB_saveClick.
void TFEditSNotice::BB_appendClick()
{
    FollowUps::Note note;
    note.customId = m_note.customId;
    note.kind = FollowUps::Kind::Notice;
    note.isDone = true;
    note.recTime = QDateTime(Clock::current().today(), QTime(0, 0));
    showNote(note);
    m_subject->setFocus();
}

void TFEditSNotice::BB_cnCalClick()
{
    const auto when = Dates::parseDayOrTime(m_date->text());
    // The calendar opens at the date in the box, or at today if the box holds no valid date.
    // Accepting writes the picked date into the box, which also moves the lunar boxes through
    // textChanged.
    const QDate shown = when && when->isValid() ? when->date() : Clock::current().today();
    TFCnCal calendar({{QStringLiteral("date"), shown}, {QStringLiteral("pick"), true}}, this);
    if (calendar.exec() == QDialog::Accepted)
        m_date->setText(Dates::display(calendar.pickedDate()));
}

// Checks run in this order: text that does not parse, then a date that parses as invalid, then a
// missing type. Each failure warns, moves focus to the offending box and saves nothing.
bool TFEditSNotice::BB_saveClick()
{
    const auto when = Dates::parseDayOrTime(m_date->text());
    if (!when) {
        Prompt::warning(QStringLiteral("日期格式不正确。"));
        m_date->setFocus();
        return false;
    }
    if (!when->isValid()) {
        Prompt::warning(QStringLiteral("请填写提醒日期。"));
        m_date->setFocus();
        return false;
    }
    if (m_type->currentIndex() < 0) {
        Prompt::warning(QStringLiteral("请选择提醒类型。"));
        m_type->setFocus();
        return false;
    }
    // Starting from m_note keeps the id, customer and recTime of the record being edited.
    FollowUps::Note n = m_note;
    n.kind = FollowUps::Kind::Notice;
    n.isDone = true;
    n.subject = m_subject->text().trimmed();
    n.content = m_content->toPlainText();
    n.nextTime = QDateTime(when->date(), QTime(0, 0)); // a notice is for a whole day
    n.howDo = QString::number(m_days->value());
    n.whoDo = m_type->currentText();
    // The key is taken only from a committed save: a rolled-back insert leaves the row new.
    n.id = NoteEditing::save(n, QStringLiteral("无法保存特别提醒。\n\r\n\r保存出错。"));
    // When the save fails, m_note and m_saved stay as they were, so the next attempt is again a
    // new row.
    if (n.id == 0)
        return false;
    // m_note now carries the new id, so saving again acts on the same record.
    m_note = n;
    m_saved = true;
    Prompt::info(QStringLiteral("保存完成！"));
    return true;
}
