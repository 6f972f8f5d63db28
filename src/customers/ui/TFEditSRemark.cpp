/*
 * A dialog edits one memo note of a customer, with an optional file path kept in nextContent. It
 * follows the same sequence as the notice editor: NoteEditing::open either shows an existing note
 * through showNote or starts a blank one through BB_appendClick. BB_saveClick writes the widgets
 * back into a copy of m_note and keeps the returned id. The file can be picked with a dialog and
 * opened in the desktop's default program. done() reports Accepted once anything has been saved.
 */
#include "TFEditSRemark.h"

#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Prompt.h"
#include "customers/ui/NoteEditing.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TFEditSRemark::TFEditSRemark(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_customer(new QLineEdit(this))
    , m_date(new QLineEdit(this))
    , m_subject(new QLineEdit(this))
    , m_content(new QPlainTextEdit(this))
    , m_file(new QLineEdit(this))
{
    setObjectName(QStringLiteral("TFEditSRemark"));
    setWindowTitle(QStringLiteral("备忘记事"));
    m_customer->setObjectName(QStringLiteral("E_customer"));
    m_customer->setReadOnly(true);
    m_date->setObjectName(QStringLiteral("E_date"));
    m_date->setPlaceholderText(QStringLiteral("yyyy-m-d"));
    m_subject->setObjectName(QStringLiteral("E_subject"));
    m_subject->setMaxLength(255);
    m_content->setObjectName(QStringLiteral("M_content"));
    m_file->setObjectName(QStringLiteral("E_file"));
    m_file->setMaxLength(255);

    auto *browse = new QPushButton(QStringLiteral("浏览..."), this);
    browse->setObjectName(QStringLiteral("BB_browse"));
    // This button stands in the label column of the file row and opens the named file.
    auto *file = new QPushButton(QStringLiteral("文件"), this);
    file->setObjectName(QStringLiteral("BB_file"));
    file->setToolTip(QStringLiteral("用默认的程序打开该文件"));

    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("客户姓名"), this), row, 0);
    grid->addWidget(m_customer, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("日期"), this), row, 2);
    grid->addWidget(m_date, row, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("摘要"), this), row, 0);
    grid->addWidget(m_subject, row, 1, 1, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("备注"), this), row, 0, Qt::AlignTop);
    grid->addWidget(m_content, row, 1, 1, 3);
    ++row;
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browse);
    grid->addWidget(file, row, 0);
    grid->addLayout(fileRow, row, 1, 1, 3);
    grid->setColumnStretch(1, 1);

    auto *append = new QPushButton(QStringLiteral("新增(&A)"), this);
    append->setObjectName(QStringLiteral("BB_append"));
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    for (QPushButton *b : {append, save, close})
        bottom->addWidget(b);
    // Auto-default is turned off on all five buttons, so Enter in a field presses none of them.
    for (QPushButton *b : {browse, file, append, save, close})
        b->setAutoDefault(false);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    connect(browse, &QPushButton::clicked, this, &TFEditSRemark::BB_browseClick);
    connect(file, &QPushButton::clicked, this, &TFEditSRemark::BB_fileClick);
    connect(append, &QPushButton::clicked, this, &TFEditSRemark::BB_appendClick);
    connect(save, &QPushButton::clicked, this, &TFEditSRemark::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    const NoteEditing::Opened opened = NoteEditing::open(args);
    if (opened.existing) {
        showNote(opened.note);
    } else {
        // For a new memo only the customer id is taken from the opened note.
        m_note.customId = opened.note.customId;
        BB_appendClick();
    }
    resize(560, 400);
}

QPushButton *TFEditSRemark::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void TFEditSRemark::done(int result)
{
    // However it is closed, the opener learns that its list needs reading again.
    QDialog::done(m_saved ? int(QDialog::Accepted) : result);
}

void TFEditSRemark::showNote(const FollowUps::Note &note)
{
    m_note = note;
    m_customer->setText(NoteEditing::customerName(note.customId));
    // The date box shows recTime through displayDayOrTime, so it may include a time of day.
    m_date->setText(Dates::displayDayOrTime(note.recTime));
    m_subject->setText(note.subject);
    m_content->setPlainText(note.content);
    // nextContent holds the attached file's path.
    m_file->setText(note.nextContent);
}

// Starts a blank memo for the same customer, dated today at 00:00. Nothing is saved until
// BB_saveClick.
void TFEditSRemark::BB_appendClick()
{
    FollowUps::Note note;
    note.customId = m_note.customId;
    note.kind = FollowUps::Kind::Remark;
    note.isDone = true;
    note.recTime = QDateTime(Clock::current().today(), QTime(0, 0));
    showNote(note);
    m_subject->setFocus();
}

void TFEditSRemark::BB_browseClick()
{
    // The dialog starts from the path currently typed. Cancelling returns an empty string and
    // leaves the box as it is. A chosen path is stored with the platform's native separators.
    const QString chosen = QFileDialog::getOpenFileName(this, QStringLiteral("请选择文件"), m_file->text().trimmed(),
                                                        QStringLiteral("所有文件 (*)"));
    if (!chosen.isEmpty())
        m_file->setText(QDir::toNativeSeparators(chosen));
}

void TFEditSRemark::BB_fileClick()
{
    const QString path = m_file->text().trimmed();
    if (path.isEmpty())
        return;
    // Only a file that is there is handed to the desktop: a stored text never becomes a link of another kind.
    if (!QFileInfo(path).isFile()) {
        Prompt::warning(QStringLiteral("文件不存在：") + path);
        return;
    }
    // A relative path is resolved by QFileInfo against the current working directory before it is
    // turned into a file URL.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool TFEditSRemark::BB_saveClick()
{
    // Only text that does not parse is refused. A date that parses as invalid is replaced with
    // today at 00:00, whereas the notice editor refuses such a date.
    const auto when = Dates::parseDayOrTime(m_date->text());
    if (!when) {
        Prompt::warning(QStringLiteral("日期格式不正确。"));
        m_date->setFocus();
        return false;
    }
    FollowUps::Note n = m_note;
    n.kind = FollowUps::Kind::Remark;
    n.isDone = true;
    n.recTime = when->isValid() ? *when : QDateTime(Clock::current().today(), QTime(0, 0));
    n.subject = m_subject->text().trimmed();
    n.content = m_content->toPlainText();
    n.nextContent = m_file->text().trimmed();
    // The key is taken only from a committed save: a rolled-back insert leaves the row new.
    n.id = NoteEditing::save(n, QStringLiteral("无法保存备忘记事。\n\r\n\r保存出错。"));
    // When the save fails, m_note and m_saved stay unchanged.
    if (n.id == 0)
        return false;
    m_note = n;
    m_saved = true;
    // The box is rewritten from the stored value, so a filled-in today shows as the date actually
    // saved.
    m_date->setText(Dates::displayDayOrTime(n.recTime));
    Prompt::info(QStringLiteral("保存完成！"));
    return true;
}
