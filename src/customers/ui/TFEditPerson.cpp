/*
 * Loads, saves and closes a customer record in the editor; the field boxes live in m_boxes and the
 * lower note pages in m_notes. loadRow fills the boxes and snapshots the result into m_loaded, so
 * isModified is a plain comparison of the current draft with that snapshot, and every later step
 * compares against it. EditState and save reach a record with an id; BB_appendClick starts one
 * with id 0. The lower pages, the window buttons and the counts stay off while m_customId is 0.
 * Closing always goes through closeQuestion, and m_closing keeps the question from being asked
 * twice.
 */
#include "TFEditPerson.h"
#include "common/Clock.h"

#include "CustomerFieldBoxes.h"
#include "CustomerNotesPanel.h"

#include "app/ComSettings.h"
#include "app/CounterRefresh.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/Dates.h"
#include "common/ListFile.h"
#include "common/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerActivityCounts.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerSales.h"
#include "customers/CustomerTypes.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

TFEditPerson::TFEditPerson(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditPerson"));
    // buildUi creates m_notes, so it must run before the page count below is read.
    buildUi();
    // m_faceNum is the lower page remembered from the last close; it is applied only when it names
    // an existing page, and storeFaceNum writes it back.
    m_faceNum = ComSettings::fromDataModule().customerPage;
    if (m_faceNum >= 0 && m_faceNum < m_notes->count())
        m_notes->setCurrentIndex(m_faceNum);
    if (args.contains(QStringLiteral("customId"))) {
        EditState(args.value(QStringLiteral("customId")).toLongLong());
    } else {
        // With no id, m_nodeId only picks the category the blank record starts in. BB_appendClick
        // keeps it because m_customId is still 0, and it asks nothing because nothing has been
        // loaded yet.
        m_nodeId = args.value(QStringLiteral("nodeId"), CategoryTree::defaultNode()).toLongLong();
        BB_appendClick();
    }
    if (args.contains(QStringLiteral("title")))
        setWindowTitle(args.value(QStringLiteral("title")).toString());
    // Opened at one of the lower pages (a special reminder opens the special-reminder page).
    const int page = args.value(QStringLiteral("page"), -1).toInt();
    // Applied after the remembered page, so an explicit page argument wins over it.
    if (page >= 0 && page < m_notes->count())
        m_notes->setCurrentIndex(page);
}

TFEditPerson::~TFEditPerson()
{
    // Leaving a box runs its field rule; the box that has the focus loses it while the editor is torn down,
    // when the rules' members are already gone.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->disconnect(this);
}

void TFEditPerson::buildUi()
{
    m_boxes = std::make_unique<CustomerFieldBoxes>(this);
    m_upper = buildUpperPages();
    m_notes = new CustomerNotesPanel(this);
    // Any change to the notes refreshes the counts and the same-company list. Only follow-ups
    // re-read AlarmDate, and syncFromDb leaves that box alone if the user has typed in it.
    connect(m_notes, &CustomerNotesPanel::notesChanged, this, [this](int page) {
        refreshLowerPages();
        if (page == CustomerNotesPanel::FollowUps)
            syncFromDb({QStringLiteral("AlarmDate")}); // a new follow-up moves the last-contact date
    });
    connect(m_notes, &CustomerNotesPanel::contactRequested, this, &TFEditPerson::editContact);
    QLayout *commands = buildCommands();
    QLayout *links = buildLinks();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_upper);
    layout->addLayout(links);
    layout->addLayout(commands);
    layout->addWidget(m_notes);
    // Runs last, once every box, page and button exists.
    connectFieldRules();
    resize(820, 720);
}

QWidget *TFEditPerson::box(const QString &column) const
{
    return m_boxes->box(column);
}

QLabel *TFEditPerson::fieldLabel(const QString &column) const
{
    return m_boxes->label(column);
}

QPushButton *TFEditPerson::button(const QString &objectName) const
{
    // The editor's own buttons are looked up first; a name not among them is passed on to the
    // lower panel.
    QPushButton *b = m_buttons.value(objectName);
    return b ? b : m_notes->button(objectName);
}

QTabWidget *TFEditPerson::lowerPages() const
{
    return m_notes;
}

QTableWidget *TFEditPerson::lowerTable(int page) const
{
    return m_notes->table(page);
}

QString TFEditPerson::expiryPrompt() const
{
    return m_expiry->text();
}

void TFEditPerson::setText(const QString &column, const QString &value)
{
    m_boxes->setText(column, value);
}

QString TFEditPerson::text(const QString &column) const
{
    return m_boxes->text(column);
}

CustomerDraft TFEditPerson::draft() const
{
    CustomerDraft d;
    d.customId = m_customId;
    // The category is part of the draft, so changing only the category also counts as a
    // modification.
    d.nodeId = m_category->currentData().toLongLong();
    m_boxes->read(d);
    return d;
}

void TFEditPerson::loadRow(const QVariantMap &row)
{
    // The boxes are filled first and the category chosen second; m_loaded is taken only after
    // both, so the snapshot matches what is on screen.
    m_boxes->show(CustomerDraft::fromRow(row));
    const int cat = m_category->findData(m_nodeId);
    // A node id that is not in the list selects the first entry rather than leaving the box empty.
    m_category->setCurrentIndex(cat < 0 ? 0 : cat);
    m_loaded = draft();
    m_everLoaded = true;
    m_cardNumber.clear();
    // MyField12 is matched without regard to case; if more than one key matches, the last one read
    // wins.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.key().compare(QLatin1String("MyField12"), Qt::CaseInsensitive) == 0)
            m_cardNumber = it.value().toString().trimmed();
    m_cardNoBox->setText(m_cardNumber);
    // The m_last* values start equal to the loaded record, so the field rules fire only on a value
    // the user actually changes.
    m_lastMobile = m_loaded.mobile;
    m_lastCompany = m_loaded.company;
    showPhoto();
    m_lastCity = m_loaded.city;
    m_lastArea = m_loaded.areaCode;
    m_lastIdentity = m_loaded.identityNumber;
    showLunar(m_loaded.birthday);
    m_expiry->setText(CustomerEditRules::expiryPrompt(m_loaded.serviceTo));
    applyCardKind();
    // The change marks belong to the record just loaded, so they are cleared last.
    m_marks = {};
}

bool TFEditPerson::isModified() const
{
    return draft() != m_loaded;
}

void TFEditPerson::EditState(qint64 customId)
{
    const QVariantMap row = CustomerRepository::load(customId);
    if (row.isEmpty()) {
        Prompt::warning(QStringLiteral("该客户已被删除。"));
        return;
    }
    m_customId = customId;
    // Taken from the row before loadRow so that the category box selects the record's own
    // category.
    m_nodeId = row.value(QStringLiteral("nodeId")).toLongLong();
    setWindowTitle(QStringLiteral("编辑客户资料"));
    loadRow(row);
    enableSavedOnly(true);
    refreshLowerPages();
    applyRights();
}

void TFEditPerson::BB_appendClick()
{
    // Nothing is loaded yet when the window opens in add mode.
    if (m_everLoaded && isModified()) {
        // Answering no abandons the new record and keeps the current one; so does a failed save.
        if (!Prompt::ask(QStringLiteral("客户资料已经被修改，保存后继续？")))
            return;
        if (!save())
            return;
    }
    // Coming from a saved record, the new record starts in the category currently chosen.
    if (m_customId)
        m_nodeId = m_category->currentData().toLongLong();
    m_customId = 0;
    setWindowTitle(QStringLiteral("添加客户"));
    loadRow({});
    // What a new record starts with counts as loaded, so that only the user's typing marks it changed.
    setText(QStringLiteral("curDate"), Dates::display(Clock::current().today()));
    setText(QStringLiteral("CustomWork"), Session::userName());
    setText(QStringLiteral("customType"), CustomerTypes::first());
    // Snapshot taken again after the defaults are written; loadRow's snapshot was taken before
    // them.
    m_loaded = draft();
    // Cleared so that the first number typed counts as a change in mobileLeft.
    m_lastMobile.clear();
    enableSavedOnly(false);
    // The lower pages are given id 0 and an empty company directly, because refreshLowerPages
    // returns early when there is no id.
    m_notes->showCustomer(0);
    m_notes->showSameCompany(QString(), 0);
    m_expiry->clear();
    m_cardNoBox->clear();
    applyRights();
}

void TFEditPerson::enableSavedOnly(bool saved)
{
    // The new-record button shows only while the editor holds a new record.
    m_buttons.value(QStringLiteral("BB_append"))->setVisible(!saved);
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
        // Only buttons carrying a "window" property are managed here; the rest keep their state.
        const QString window = it.value()->property("window").toString();
        if (window.isEmpty())
            continue;
        // Window buttons need a saved record and a registered window. Cancelling a card also needs
        // a loaded card number, and adding a contact is allowed even before the first save.
        bool on = saved && WindowRegistry::has(window);
        if (it.key() == QLatin1String("BB_cancelCard"))
            on = on && !m_cardNumber.isEmpty();
        if (it.key() == QLatin1String("BB_oldSales"))
            it.value()->setVisible(DataModule::instance().hasOldSales());
        if (it.key() == QLatin1String("BB_addContact"))
            on = true;
        it.value()->setEnabled(on);
    }
    m_notes->setEnabled(saved);
    // In edit mode loadRow has already applied the card kind; a new record needs it applied again
    // for its blank card type.
    if (!saved)
        applyCardKind();
}

void TFEditPerson::applyRights()
{
    const auto &dm = DataModule::instance();
    for (const char *c : {"ContactTel", "mobileNo"})
        m_boxes->boxAs<QLineEdit>(QLatin1String(c))
            ->setEchoMode(dm.isForbidden(QStringLiteral("L14")) ? QLineEdit::Password : QLineEdit::Normal);
    const bool noSave = dm.isForbidden(QStringLiteral("L2"));
    m_buttons.value(QStringLiteral("BB_save"))->setEnabled(!noSave);
    m_buttons.value(QStringLiteral("BB_saveClose"))->setEnabled(!noSave);
    // Forbidding L18 disables the fifth upper page.
    m_upper->widget(4)->setEnabled(!dm.isForbidden(QStringLiteral("L18")));
}

void TFEditPerson::applyCardKind()
{
    // The text of the AlarmContent box chooses which balance columns can be edited; every other
    // balance column is disabled.
    const CustomerEditRules::CardBoxes card = CustomerEditRules::cardBoxes(text(QStringLiteral("AlarmContent")));
    for (const QString &column : CustomerEditRules::balanceColumns())
        box(column)->setEnabled(card.enabled.contains(column));
    if (QPushButton *b = m_buttons.value(QStringLiteral("BB_topUp")))
        b->setEnabled(card.topUp && m_customId && WindowRegistry::has(QStringLiteral("TFSaveMoney")));
}

void TFEditPerson::openWindow(const QString &name, const QVariantMap &args)
{
    if (!WindowRegistry::has(name))
        return;
    WindowRegistry::open(name, args, this);
    // Counts are refreshed after open returns, since the window may have added to the logs.
    refreshCounts();
}

void TFEditPerson::refreshLowerPages()
{
    if (!m_customId)
        return;
    m_notes->showCustomer(m_customId);
    refreshSameCompany();
    refreshCounts();
}

void TFEditPerson::refreshSameCompany()
{
    m_notes->showSameCompany(text(QStringLiteral("CustomCompany")), m_customId);
}

void TFEditPerson::refreshCounts()
{
    if (!m_customId)
        return;
    // The counts come from the subsystems that own the logs; one nobody registered keeps its caption.
    static const struct {
        const char *button;
        const QString &counter;
        const char *caption;
    } counts[] = {{"BB_smsLog", CustomerActivityCounts::SmsSent, "已发短信(%1条)"},
                  {"BB_smsIn", CustomerActivityCounts::SmsReceived, "已收短信(%1条)"},
                  {"BB_mailLog", CustomerActivityCounts::MailsSent, "已发邮件(%1封)"},
                  {"BB_calls", CustomerActivityCounts::Calls, "来去电次数(%1次)"}};
    // A database error stops the remaining updates without a message.
    try {
        const QString mobile = text(QStringLiteral("mobileNo"));
        for (const auto &c : counts)
            if (const auto n = CustomerActivityCounts::count(c.counter, m_customId, mobile))
                m_buttons.value(QLatin1String(c.button))->setText(QString::fromUtf8(c.caption).arg(*n));
        const CustomerSales::Totals sales = CustomerSales::totals(m_customId);
        QPushButton *b = m_buttons.value(QStringLiteral("BB_sales"));
        b->setText(QStringLiteral("销售记录(%1笔%2元)").arg(sales.count).arg(sales.roundedYuan));
        b->setToolTip(QStringLiteral("销售记录一共%1笔，总计%2元").arg(sales.count).arg(sales.roundedYuan));
    } catch (const DbError &) {
        // The counts are a convenience; the record itself is what matters.
    }
}

// ---- save and close ----------------------------------------------------------------------------------------

bool TFEditPerson::save()
{
    const qint64 node = m_category->currentData().toLongLong();
    // Both a non-positive node and the placeholder entry count as no category; the first upper
    // page is shown so the user can pick one.
    if (node <= 0 || m_category->currentText() == kNoCategory) {
        Prompt::warning(QStringLiteral("请选择目录！"));
        m_upper->setCurrentIndex(0);
        m_category->setFocus();
        return false;
    }
    const CustomerDraft d = draft();
    // Switches to the upper page that contains the offending box before focusing it, so the user
    // sees the field being complained about.
    const auto refuse = [this](const QString &column, const QString &message) {
        Prompt::warning(message);
        if (QWidget *w = box(column)) {
            for (int p = 0; p < m_upper->count(); ++p)
                if (m_upper->widget(p)->isAncestorOf(w))
                    m_upper->setCurrentIndex(p);
            w->setFocus();
        }
        return false;
    };
    // Dates, numbers and lengths are checked before anything is written.
    if (const auto problem = CustomerEditRules::firstBadValue(d))
        return refuse(problem->column, problem->message);
    try {
        // Only the columns the save would change are checked for length.
        if (const auto tooLong = CustomerRepository::firstTooLong(d.saveRequest(m_loaded, m_marks).changes))
            return refuse(tooLong->column, tooLong->message);
    } catch (const DbError &) {
        // The save below checks again and tells what failed.
    }
    // Answering yes to the question stops the save and takes the user to the email box on the
    // second page; answering no saves as typed.
    if (const QString q = CustomerEditRules::emailQuestion(d.email); !q.isEmpty() && Prompt::ask(q)) {
        m_upper->setCurrentIndex(1);
        box(QStringLiteral("ContactEmail"))->setFocus();
        return false;
    }
    // A new position or department is offered next time.
    for (const auto &[column, file] :
         {std::pair{"CustomPosition", "CustomPosition.ini"}, std::pair{"CustomPart", "CustomPart.ini"}}) {
        const QString entry = text(QLatin1String(column)).trimmed();
        auto *c = m_boxes->boxAs<QComboBox>(QLatin1String(column));
        if (!entry.isEmpty() && c->findText(entry) < 0) {
            ListFile::append(AppHome::filePath(QLatin1String(file)), entry);
            c->addItem(entry);
        }
    }

    CustomerRepository::SaveResult result;
    try {
        // The request is built from the draft, the loaded snapshot and the marks, so the
        // repository gets the changes relative to what was loaded.
        result = CustomerRepository::save(d.saveRequest(m_loaded, m_marks));
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存人员信息。\n\r\n\r") + e.message());
        return false;
    }
    // Taking the id from the result turns a new record into an edited one.
    m_customId = result.customId;
    m_nodeId = node;
    m_anySaved = true;
    emit saved(m_customId);
    Prompt::info(QStringLiteral("保存完成！"));
    CounterRefresh::request(CounterRefresh::Customers | CounterRefresh::Totals);
    CounterRefresh::dataChanged();
    // Re-read: the row now holds what the database made of it, and a balance saved meanwhile.
    loadRow(CustomerRepository::load(m_customId));
    setWindowTitle(QStringLiteral("编辑客户资料"));
    enableSavedOnly(true);
    refreshLowerPages();
    applyRights();
    return true;
}

void TFEditPerson::BB_saveClick()
{
    if (DataModule::instance().isForbidden(QStringLiteral("L2")))
        return;
    // Read before saving, because a successful save gives the record an id.
    const bool wasNew = isAddMode();
    if (save() && wasNew && Prompt::ask(QStringLiteral("继续录入新记录吗？")))
        BB_appendClick();
}

void TFEditPerson::BB_saveCloseClick()
{
    if (DataModule::instance().isForbidden(QStringLiteral("L2")))
        return;
    if (save()) {
        // Set before done so that a later close does not ask again.
        m_closing = true;
        storeFaceNum();
        done(QDialog::Accepted);
    }
}

bool TFEditPerson::closeQuestion()
{
    // When saving is forbidden no question is asked and the changes are dropped.
    if (!DataModule::instance().isForbidden(QStringLiteral("L2")) && isModified()) {
        switch (Prompt::askYesNoCancel(QStringLiteral("客户资料已经被修改，是否保存？"))) {
        case Prompt::Cancel:
            return false;
        case Prompt::Yes:
            // A failed save keeps the window open; "No" closes without saving.
            if (!save())
                return false;
            break;
        default:
            break;
        }
    }
    storeFaceNum();
    return true;
}

void TFEditPerson::storeFaceNum()
{
    const int page = m_notes->currentIndex();
    // Nothing is written when the page has not moved.
    if (page == m_faceNum)
        return;
    try {
        ComSettings::saveCustomerPage(page);
        // Updated only after a successful write, so a failed write is tried again at the next
        // close.
        m_faceNum = page;
    } catch (const DbError &) {
        // Only a preference.
    }
}

void TFEditPerson::reject()
{
    if (!m_closing && !closeQuestion())
        return;
    m_closing = true;
    // Accepted whenever any save succeeded, even when the user then declined to save later
    // changes.
    done(m_anySaved ? QDialog::Accepted : QDialog::Rejected);
}

void TFEditPerson::closeEvent(QCloseEvent *event)
{
    if (!m_closing && !closeQuestion()) {
        event->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(event); // ends in reject(), which now only closes
}

// ---- lower pages -------------------------------------------------------------------------------------------

void TFEditPerson::addNote(int page)
{
    m_notes->addNote(page);
}

void TFEditPerson::editNote(int page)
{
    // On the same-company page, editing means opening that other customer.
    if (page == CustomerNotesPanel::SameCompany)
        editContact();
    else
        m_notes->editNote(page);
}

void TFEditPerson::deleteNotes(int page)
{
    m_notes->deleteNotes(page);
}

void TFEditPerson::editContact()
{
    const qint64 id = m_notes->currentContact();
    if (!id)
        return;
    // A second editor runs modally on the stack for the selected contact; it is Accepted only if
    // it saved at least once.
    TFEditPerson other({{QStringLiteral("customId"), id}, {QStringLiteral("title"), QStringLiteral("编辑客户资料")}},
                       this);
    if (other.exec() == QDialog::Accepted)
        refreshSameCompany();
}

void TFEditPerson::syncFromDb(const QStringList &columns)
{
    if (!m_customId)
        return;
    CustomerDraft stored;
    try {
        // If the re-read fails, the boxes are left as they are.
        stored = CustomerDraft::fromRow(CustomerRepository::load(m_customId));
    } catch (const DbError &) {
        return;
    }
    for (const QString &column : columns) {
        // A box that still shows its loaded value is updated in both the box and m_loaded, so the
        // re-read does not make the record look modified.
        if (!box(column) || text(column) != m_loaded.text(column))
            continue; // the user's typing wins
        setText(column, stored.text(column));
        m_loaded.setText(column, text(column));
    }
}

// ---- photo -------------------------------------------------------------------------------------------------

void TFEditPerson::setPhotoFile(const QString &path)
{
    setText(QStringLiteral("StrDef2"), path);
    showPhoto();
}

void TFEditPerson::clearPhoto()
{
    setText(QStringLiteral("StrDef2"), QString());
    showPhoto();
}

void TFEditPerson::showPhoto()
{
    // Cleared first so that an earlier photo never stays behind a new or missing path.
    m_photo->clear();
    const QString path = text(QStringLiteral("StrDef2")).trimmed();
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Only the shown size is decoded, so a large photo costs little.
    const QSize full = reader.size();
    // When the reader cannot tell the image size, the image is decoded at full size.
    if (full.isValid())
        reader.setScaledSize(full.scaled(m_photo->size(), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        m_photo->setText(QStringLiteral("无法显示照片"));
        return;
    }
    m_photo->setPixmap(QPixmap::fromImage(image));
}
