/*
 * A dialog for one customer follow-up note. The widgets mirror a FollowUps::Note kept in m_note:
 * showNote copies the note into them, and BB_saveClick rebuilds a note from them before
 * FollowUps::save. m_loading is raised while code fills the widgets so that their change signals
 * do not set m_modified. m_modified in turn blocks starting a new note until the current one is
 * saved. The three editable combos take their choices from pick-list files, which the "..."
 * buttons edit through PickListDialog and each save extends. A successful save requests a counter
 * refresh and accepts the dialog.
 */
#include "TFEditHis.h"

#include "PickListDialog.h"
#include "TFSearchPerson.h"

#include "app/CounterRefresh.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/ListFile.h"
#include "common/Prompt.h"
#include "customers/CustomerRepository.h"
#include "data/DbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace {

// Pick-list files, resolved through AppHome::filePath both when the combos are filled and when a
// save appends to them.
const char kSubjectFile[] = "HisSubject.ini";
const char kHowDoFile[] = "HisHowDo.ini";
const char kNextFile[] = "HisNext.ini";

void fillList(QComboBox *box, const QString &fileName)
{
    // clear() wipes the edit text, so the typed text is kept and put back after the refill.
    // Callers that must not mark the note modified raise m_loading around the call, as editList
    // does.
    const QString text = box->currentText();
    box->clear();
    box->addItems(ListFile::read(AppHome::filePath(fileName)));
    box->setCurrentText(text);
}

} // namespace

TFEditHis::TFEditHis(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_customer(new QLineEdit(this))
    , m_recTime(new QLineEdit(this))
    , m_whoDo(new QLineEdit(this))
    , m_subject(new QComboBox(this))
    , m_howDo(new QComboBox(this))
    , m_nextContent(new QComboBox(this))
    , m_content(new QPlainTextEdit(this))
    , m_done(new QCheckBox(QStringLiteral("已经处理"), this))
    , m_nextTime(new QLineEdit(this))
    , m_alarm(new QLabel(this))
    , m_interval(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TFEditHis"));
    setWindowTitle(QStringLiteral("编辑客户交流记录"));
    m_customer->setObjectName(QStringLiteral("E_customer"));
    // The customer text is read-only and changes only through the picker button (setCustomer) or a
    // reload of the note.
    m_customer->setReadOnly(true);
    m_customer->installEventFilter(this);
    m_customer->setToolTip(QStringLiteral("双击查看该客户的详细资料"));
    m_recTime->setObjectName(QStringLiteral("E_recTime"));
    m_whoDo->setObjectName(QStringLiteral("E_whoDo"));
    m_whoDo->setMaxLength(50);
    m_content->setObjectName(QStringLiteral("M_content"));
    m_done->setObjectName(QStringLiteral("CK_done"));
    m_nextTime->setObjectName(QStringLiteral("E_nextTime"));
    m_alarm->setObjectName(QStringLiteral("L_alarm"));
    m_alarm->setStyleSheet(QStringLiteral("color: red"));
    m_interval->setObjectName(QStringLiteral("PB_interval"));
    // The bar shows the days from the registration date to the next contact. nextTimeEdited clamps
    // the value into this 0..30 range.
    m_interval->setRange(0, 30);
    m_interval->setValue(0);
    m_interval->setFormat(QStringLiteral("%v天"));

    const struct {
        QComboBox *box;
        const char *name;
        const char *file;
        const char *title;
    } lists[] = {{m_subject, "CB_subject", kSubjectFile, "编辑记录摘要"},
                 {m_howDo, "CB_howDo", kHowDoFile, "编辑处理意见"},
                 {m_nextContent, "CB_next", kNextFile, "编辑下次联系内容"}};
    QHash<QComboBox *, QPushButton *> listButtons;
    for (const auto &l : lists) {
        l.box->setObjectName(QLatin1String(l.name));
        l.box->setEditable(true);
        // NoInsert keeps Enter from adding typed text to the combo's own list. New entries reach
        // the pick-list file only when the note is saved.
        l.box->setInsertPolicy(QComboBox::NoInsert);
        l.box->lineEdit()->setMaxLength(255);
        fillList(l.box, QLatin1String(l.file));
        auto *b = new QPushButton(QStringLiteral("..."), this);
        // The button name drops the first three characters of the combo name, so CB_subject gives
        // BB_list_subject.
        b->setObjectName(QStringLiteral("BB_list_") + QLatin1String(l.name).mid(3));
        b->setAutoDefault(false);
        b->setFixedWidth(28);
        b->setToolTip(QString::fromUtf8(l.title));
        const QString title = QString::fromUtf8(l.title);
        const QString file = QLatin1String(l.file);
        QComboBox *box = l.box;
        // Box, title and file are captured by value, so each button edits its own combo and its
        // own file.
        connect(b, &QPushButton::clicked, this, [this, box, title, file] { editList(box, title, file); });
        listButtons.insert(l.box, b);
    }

    auto *choose = new QPushButton(QStringLiteral("选择客户"), this);
    choose->setObjectName(QStringLiteral("BB_customer"));
    choose->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &TFEditHis::BB_customerClick);

    auto *grid = new QGridLayout;
    int row = 0;
    auto *customerRow = new QHBoxLayout;
    customerRow->addWidget(m_customer, 1);
    customerRow->addWidget(choose);
    grid->addWidget(new QLabel(QStringLiteral("客户姓名"), this), row, 0);
    grid->addLayout(customerRow, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("登记日期"), this), row, 2);
    grid->addWidget(m_recTime, row, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("经手人"), this), row, 0);
    grid->addWidget(m_whoDo, row, 1);
    grid->addWidget(m_done, row, 3);
    ++row;
    const auto withButton = [&](QComboBox *box) {
        auto *h = new QHBoxLayout;
        h->addWidget(box, 1);
        h->addWidget(listButtons.value(box));
        return h;
    };
    grid->addWidget(new QLabel(QStringLiteral("记录摘要"), this), row, 0);
    grid->addLayout(withButton(m_subject), row, 1, 1, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("记录内容"), this), row, 0, Qt::AlignTop);
    grid->addWidget(m_content, row, 1, 1, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("处理意见"), this), row, 0);
    grid->addLayout(withButton(m_howDo), row, 1, 1, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("下次联系日期"), this), row, 0);
    auto *nextRow = new QHBoxLayout;
    nextRow->addWidget(m_nextTime, 1);
    const QList<QPair<const char *, int>> quick{{"3天", 3},  {"7天", 7},  {"15天", 15}, {"1月", 30},
                                                {"2月", 60}, {"3月", 90}, {"6月", 180}, {"1年", 365}};
    for (const auto &[text, days] : quick) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        // Each quick button is named by its day count, so "1月" is BB_next30 and adds 30 days.
        b->setObjectName(QStringLiteral("BB_next%1").arg(days));
        b->setAutoDefault(false);
        b->setFixedWidth(44);
        const int d = days;
        connect(b, &QPushButton::clicked, this, [this, d] { setNextAfter(d); });
        nextRow->addWidget(b);
    }
    grid->addLayout(nextRow, row, 1, 1, 3);
    ++row;
    grid->addWidget(m_alarm, row, 1, 1, 3);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("下次联系日期距登记日期间隔"), this), row, 0, 1, 2);
    grid->addWidget(m_interval, row, 2, 1, 2);
    ++row;
    grid->addWidget(new QLabel(QStringLiteral("下次联系内容"), this), row, 0);
    grid->addLayout(withButton(m_nextContent), row, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto *note = new QLabel(QStringLiteral("注：双击左上角的客户姓名，可\n查看该客户的详细资料。"), this);
    note->setStyleSheet(QStringLiteral("color: blue"));
    auto *append = new QPushButton(QStringLiteral("新增(&A)"), this);
    append->setObjectName(QStringLiteral("BB_append"));
    auto *save = new QPushButton(QStringLiteral("保存(&S)"), this);
    save->setObjectName(QStringLiteral("BB_save"));
    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("BB_close"));
    for (QPushButton *b : {append, save, close})
        b->setAutoDefault(false);
    connect(append, &QPushButton::clicked, this, &TFEditHis::BB_appendClick);
    connect(save, &QPushButton::clicked, this, &TFEditHis::BB_saveClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note);
    bottom->addStretch();
    bottom->addWidget(append);
    bottom->addWidget(save);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    // textEdited fires only on user typing, so filling these boxes from code never marks the note.
    for (QLineEdit *e : {m_recTime, m_whoDo})
        connect(e, &QLineEdit::textEdited, this, &TFEditHis::markModified);
    // Both date boxes feed nextTimeEdited through textChanged, so the interval bar also follows
    // dates set from code.
    connect(m_recTime, &QLineEdit::textChanged, this, &TFEditHis::nextTimeEdited);
    connect(m_nextTime, &QLineEdit::textChanged, this, &TFEditHis::nextTimeEdited);
    for (QComboBox *box : {m_subject, m_howDo, m_nextContent})
        connect(box, &QComboBox::currentTextChanged, this, &TFEditHis::markModified);
    connect(m_content, &QPlainTextEdit::textChanged, this, &TFEditHis::markModified);
    connect(m_done, &QCheckBox::toggled, this, &TFEditHis::markModified);

    // historyId takes precedence and loads an existing row. Otherwise customId (0 when absent)
    // seeds a blank note through BB_appendClick, which passes its unsaved-edits check because
    // nothing has been edited yet.
    if (args.contains(QStringLiteral("historyId"))) {
        EditState(args.value(QStringLiteral("historyId")).toLongLong());
    } else {
        m_note.customId = args.value(QStringLiteral("customId")).toLongLong();
        BB_appendClick();
    }
    if (args.contains(QStringLiteral("title")))
        setWindowTitle(args.value(QStringLiteral("title")).toString());
    resize(640, 520);
}

QPushButton *TFEditHis::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

void TFEditHis::markModified()
{
    // Every input's change signal routes here, and the flag is left alone while widgets are being
    // filled from code.
    if (!m_loading)
        m_modified = true;
}

void TFEditHis::showNote(const FollowUps::Note &note)
{
    // While m_loading is raised, each setter below fires change signals that neither mark the note
    // nor set the reminder text.
    m_loading = true;
    m_note = note;
    QString name;
    // Only a positive customer id is looked up. On a database error the name stays empty and the
    // note is still shown.
    if (note.customId > 0) {
        try {
            name = CustomerRepository::load(note.customId).value(QStringLiteral("CustomName")).toString();
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
    }
    m_customer->setText(name);
    m_recTime->setText(Dates::displayDayOrTime(note.recTime));
    m_whoDo->setText(note.whoDo);
    m_subject->setCurrentText(note.subject);
    m_howDo->setCurrentText(note.howDo);
    m_content->setPlainText(note.content);
    m_done->setChecked(note.isDone);
    m_nextTime->setText(Dates::displayDayOrTime(note.nextTime));
    m_nextContent->setCurrentText(note.nextContent);
    m_alarm->clear();
    m_loading = false;
    m_modified = false;
    // This call refreshes the interval bar from the dates just shown. Because it comes from here
    // and not from the next-date box's signal, it does not mark the note. The alarm is then
    // cleared so a freshly shown note carries no reminder line.
    nextTimeEdited();
    m_alarm->clear();
}

void TFEditHis::EditState(qint64 historyId)
{
    FollowUps::Note note;
    try {
        note = FollowUps::load(historyId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // An id of 0 after the load, whether the row is gone or the read failed, shows a blank note.
    // That note keeps m_note's customer, is dated today at midnight and names the session user.
    if (!note.id) {
        Prompt::warning(QStringLiteral("该记录已被删除。"));
        note.customId = m_note.customId;
        note.recTime = QDateTime(Clock::current().today(), QTime(0, 0));
        note.whoDo = Session::userName();
    }
    showNote(note);
}

void TFEditHis::BB_appendClick()
{
    // Unsaved edits are not overwritten. The customer carries over, and the new note starts as
    // done, by the session user, dated today at midnight.
    if (m_modified) {
        Prompt::warning(QStringLiteral("交流记录已修改，请保存！"));
        return;
    }
    FollowUps::Note note;
    note.customId = m_note.customId;
    note.kind = FollowUps::Kind::FollowUp;
    note.isDone = true;
    note.whoDo = Session::userName();
    note.recTime = QDateTime(Clock::current().today(), QTime(0, 0));
    showNote(note);
}

void TFEditHis::setCustomer(qint64 customId)
{
    // Picking the customer the note already has changes nothing and leaves m_modified as it was.
    if (customId == m_note.customId)
        return;
    FollowUps::Note note = m_note;
    note.customId = customId;
    // Keeps what was typed; only the customer changes.
    const QString recTime = m_recTime->text(), who = m_whoDo->text(), subject = m_subject->currentText(),
                  how = m_howDo->currentText(), content = m_content->toPlainText(), next = m_nextTime->text(),
                  nextContent = m_nextContent->currentText();
    const bool done = m_done->isChecked();
    // showNote refreshes the customer name but also resets every input and clears m_modified. So
    // the values captured above are restored under m_loading, and the change is then marked
    // explicitly.
    showNote(note);
    m_loading = true;
    m_recTime->setText(recTime);
    m_whoDo->setText(who);
    m_subject->setCurrentText(subject);
    m_howDo->setCurrentText(how);
    m_content->setPlainText(content);
    m_done->setChecked(done);
    m_nextTime->setText(next);
    m_nextContent->setCurrentText(nextContent);
    m_loading = false;
    m_modified = true; // another customer is a change to save
}

void TFEditHis::BB_customerClick()
{
    TFSearchPerson picker({{QStringLiteral("chooseMode"), true}}, this);
    picker.setWindowTitle(QStringLiteral("选择客户"));
    qint64 chosen = 0;
    // The picker reports its choice through customerChosen. The id is used only when the picker is
    // accepted and the id is positive.
    connect(&picker, &TFSearchPerson::customerChosen, this, [&chosen](qint64 id) { chosen = id; });
    if (picker.exec() == QDialog::Accepted && chosen > 0)
        setCustomer(chosen);
}

void TFEditHis::setNextAfter(int days)
{
    // An empty or unreadable registration date counts as today. With a registration day D and 7
    // days, the next contact is D+7 at midnight.
    const auto rec = Dates::parseDayOrTime(m_recTime->text());
    const QDate base = rec && rec->isValid() ? rec->date() : Clock::current().today();
    m_nextTime->setText(Dates::displayDayOrTime(QDateTime(base.addDays(days), QTime(0, 0))));
}

void TFEditHis::nextTimeEdited()
{
    const auto next = Dates::parseDayOrTime(m_nextTime->text());
    const auto rec = Dates::parseDayOrTime(m_recTime->text());
    const QDate base = rec && rec->isValid() ? rec->date() : Clock::current().today();
    // Days run from the registration date (today when unreadable) to the next date and are clamped
    // to the bar's range. A next date 45 days ahead shows 30, while an earlier or empty one shows
    // 0.
    const qint64 days = next && next->isValid() ? base.daysTo(next->date()) : 0;
    m_interval->setValue(int(qBound<qint64>(qint64(0), days, qint64(30))));
    // Only a user change in the next-date box marks the note and rewrites the reminder. A
    // registration-date change only moves the bar.
    if (m_loading || sender() != m_nextTime)
        return;
    m_modified = true;
    if (next && next->isValid())
        m_alarm->setText(QStringLiteral("系统将于") + Dates::display(*next) + QStringLiteral("到期提醒"));
    else
        m_alarm->clear();
}

void TFEditHis::editList(QComboBox *box, const QString &title, const QString &fileName)
{
    PickListDialog dialog(title, fileName, this);
    if (dialog.exec() == QDialog::Accepted) {
        // The earlier flag is restored rather than cleared, so a call made during loading stays
        // silent. Without it, fillList's text restore would fire currentTextChanged and mark the
        // note modified.
        const bool loading = m_loading;
        m_loading = true;
        fillList(box, fileName);
        m_loading = loading;
    }
}

bool TFEditHis::BB_saveClick()
{
    // Without a positive customer id nothing is saved and the dialog stays open.
    if (m_note.customId <= 0) {
        Prompt::warning(QStringLiteral("请选择客户！"));
        return false;
    }
    const auto time = Dates::parseDayOrTime(m_recTime->text());
    const auto next = Dates::parseDayOrTime(m_nextTime->text());
    // Only text that fails to parse is refused, and focus goes to that box. A parsed but invalid
    // value is accepted: the registration becomes today at midnight, and the next time is stored
    // as it is.
    for (auto [value, edit] : {std::pair{time, m_recTime}, std::pair{next, m_nextTime}}) {
        if (!value) {
            Prompt::warning(QStringLiteral("日期格式不正确。"));
            edit->setFocus();
            return false;
        }
    }
    // Starting from m_note keeps the id, customer and kind, which no widget holds.
    FollowUps::Note n = m_note;
    n.recTime = time->isValid() ? *time : QDateTime(Clock::current().today(), QTime(0, 0));
    n.whoDo = m_whoDo->text();
    n.subject = m_subject->currentText().trimmed();
    n.howDo = m_howDo->currentText().trimmed();
    n.content = m_content->toPlainText();
    n.isDone = m_done->isChecked();
    n.nextTime = *next;
    n.nextContent = m_nextContent->currentText().trimmed();
    try {
        // The key is taken only from a committed save: a rolled-back insert leaves the row new.
        n.id = FollowUps::save(n);
    } catch (const DbError &) {
        Prompt::error(QStringLiteral("无法保存客户交流记录。\n\r\n\r保存出错。"));
        return false;
    }
    // m_note now holds the saved note with the key the save returned.
    m_note = n;
    m_modified = false;
    // New entries join their pick lists.
    ListFile::append(AppHome::filePath(QLatin1String(kSubjectFile)), n.subject);
    ListFile::append(AppHome::filePath(QLatin1String(kHowDoFile)), n.howDo);
    ListFile::append(AppHome::filePath(QLatin1String(kNextFile)), n.nextContent);
    Prompt::info(QStringLiteral("保存完成！"));
    // The history and totals counters are asked to refresh before the dialog closes.
    CounterRefresh::request(CounterRefresh::History | CounterRefresh::Totals);
    accept();
    return true;
}

void TFEditHis::customerDoubleClick()
{
    // Without a customer there is nothing to open.
    if (m_note.customId <= 0)
        return;
    WindowRegistry::open(
        QStringLiteral("TFEditPerson"),
        {{QStringLiteral("customId"), m_note.customId}, {QStringLiteral("title"), QStringLiteral("人员信息编辑")}},
        this);
    // The name is read again after the open call so the box reflects the stored name. A database
    // error leaves the old text.
    try {
        m_customer->setText(CustomerRepository::load(m_note.customId).value(QStringLiteral("CustomName")).toString());
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

bool TFEditHis::eventFilter(QObject *watched, QEvent *event)
{
    // The customer box is a plain read-only line edit. The filter installed in the constructor
    // catches its double-click, opens the customer, and consumes the event.
    if (watched == m_customer && event->type() == QEvent::MouseButtonDblClick) {
        customerDoubleClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
