// The customer editor's field rules on leaving a box, and the commands behind the field labels. What a
// rule fills in or asks is decided by CustomerEditRules; these ask the questions and write the boxes.
#include "TFEditPerson.h"

#include "CustomerFieldBoxes.h"
#include "TFManType.h"
#include "TFMyDefSetup.h"

#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/Dates.h"
#include "common/ListFile.h"
#include "common/Prompt.h"
#include "common/XmlSettings.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerRules.h"
#include "customers/CustomerTypes.h"
#include "customers/MailAccountCheck.h"
#include "customers/RecipientStaging.h"
#include "data/DbError.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

void TFEditPerson::mobileLeft()
{
    // Leaving a box while the window is hidden is ignored.
    if (!isVisible())
        return;
    // Compared after trimming, so adding only spaces is no change.
    const QString mobile = text(QStringLiteral("mobileNo")).trimmed();
    // Any change of the number counts, not only a change of its carrier.
    if (mobile == m_lastMobile)
        return;
    m_lastMobile = mobile;
    setText(QStringLiteral("MobileType"), CustomerRules::carrierOf(mobile));
    m_marks.mobile = true;
    // Answering yes returns the focus to the number and skips the duplicate search.
    if (const QString q = CustomerEditRules::mobileQuestion(mobile); !q.isEmpty() && Prompt::ask(q)) {
        box(QStringLiteral("mobileNo"))->setFocus();
        return;
    }
    if (CustomerEditRules::checksMobileDuplicates(isAddMode(), mobile))
        showDuplicates(CustomerRepository::idsWithMobileLike(mobile));
}

void TFEditPerson::nameLeft()
{
    if (!isVisible())
        return;
    const QString name = text(QStringLiteral("CustomName"));
    // There is no last-value guard here, so every time the box is left CustomerEditRules may
    // decide to search again; it is given the loaded name to compare with.
    if (CustomerEditRules::checksNameDuplicates(isAddMode(), name, m_loaded.name))
        showDuplicates(CustomerRepository::idsWithName(name));
}

void TFEditPerson::telephoneLeft()
{
    if (!isVisible())
        return;
    const QString tel = text(QStringLiteral("ContactTel"));
    // Skipped while the number still equals the loaded one and has never been marked. Once marked,
    // every time the box is left the duplicate check can run again.
    if (tel == m_loaded.telephone && !m_marks.telephone)
        return;
    if (CustomerEditRules::checksTelephoneDuplicates(isAddMode(), tel))
        showDuplicates(CustomerRepository::idsWithTelephoneLike(tel));
    m_marks.telephone = true;
}

void TFEditPerson::showDuplicates(const QList<qint64> &ids)
{
    // The record's own id is removed, so a match with itself alone opens nothing. For example, ids
    // {5, 9} while editing 5 opens the list with {9}.
    QVariantList others;
    for (qint64 id : ids)
        if (id != m_customId)
            others << id;
    if (!others.isEmpty())
        WindowRegistry::open(QStringLiteral("TFRepeatList"), {{QStringLiteral("customIds"), others}}, this);
}

void TFEditPerson::identityLeft()
{
    using Action = CustomerEditRules::IdentityOutcome::Action;
    if (!isVisible())
        return;
    const QString number = text(QStringLiteral("PersonId")).trimmed();
    // An empty number, or one already handled, is not checked again.
    if (number.isEmpty() || number == m_lastIdentity)
        return;
    const auto outcome = CustomerEditRules::identityLeft(number, text(QStringLiteral("CustomBirth")));
    // The rules decide whether the number counts as handled; if not, leaving the box again repeats
    // the question.
    if (outcome.remember)
        m_lastIdentity = number;
    switch (outcome.action) {
    case Action::Nothing:
        return;
    case Action::AskToCheck:
        if (Prompt::ask(outcome.message))
            box(QStringLiteral("PersonId"))->setFocus();
        return;
    case Action::Invalid:
        Prompt::warning(outcome.message);
        return;
    case Action::SetBirthday:
        if (!outcome.message.isEmpty())
            Prompt::info(outcome.message);
        setText(QStringLiteral("CustomBirth"), Dates::display(outcome.birthday));
        // Called directly so the lunar boxes follow the new birthday and the birthday mark is set.
        birthdayChanged();
        return;
    }
}

void TFEditPerson::showLunar(const QString &solar)
{
    const CustomerEditRules::Lunar l = CustomerEditRules::lunarOf(solar);
    // The year box is indexed from 1900, so lunar year 1950 selects index 50. A missing year,
    // month or day gives index 0, which lunarChanged treats as no choice.
    m_lunarYear->setCurrentIndex(l.year ? l.year - 1900 : 0);
    m_lunarMonth->setCurrentIndex(l.month);
    m_lunarDay->setCurrentIndex(l.day);
}

void TFEditPerson::birthdayChanged()
{
    showLunar(text(QStringLiteral("CustomBirth")));
    if (text(QStringLiteral("CustomBirth")) != m_loaded.birthday)
        m_marks.birthday = true;
}

void TFEditPerson::lunarChanged()
{
    // Nothing happens until year, month and day are all chosen.
    if (m_lunarYear->currentIndex() <= 0 || m_lunarMonth->currentIndex() <= 0 || m_lunarDay->currentIndex() <= 0)
        return;
    const auto solar = CustomerEditRules::solarOf(
        m_lunarYear->currentText().toInt(), m_lunarMonth->currentText().toInt(), m_lunarDay->currentText().toInt());
    if (!solar.warning.isEmpty()) {
        Prompt::warning(solar.warning);
        return;
    }
    // The box is written and marked only when the date differs, so re-choosing the same day
    // changes nothing.
    if (Dates::parseDate(text(QStringLiteral("CustomBirth"))) != solar.solar) {
        setText(QStringLiteral("CustomBirth"), Dates::display(solar.solar));
        m_marks.birthday = true;
    }
}

void TFEditPerson::expiryLeft()
{
    if (text(QStringLiteral("endDate")) != m_loaded.serviceTo)
        m_marks.expiry = true;
    // The prompt is worked out again every time the box is left, whether or not the date changed.
    m_expiry->setText(CustomerEditRules::expiryPrompt(text(QStringLiteral("endDate"))));
}

void TFEditPerson::applyOffers(const QList<CustomerEditRules::Offer> &offers)
{
    // The questions move the focus; the lookups must not run again from the boxes they fill.
    m_inLookup = true;
    for (const CustomerEditRules::Offer &o : offers)
        if (o.question.isEmpty() || Prompt::ask(o.question))
            setText(o.column, o.value);
    m_inLookup = false;
}

void TFEditPerson::cityLeft()
{
    if (!isVisible() || m_inLookup)
        return;
    const QString city = text(QStringLiteral("CustomCity"));
    if (city == m_lastCity)
        return;
    m_lastCity = city;
    if (const auto offers = CustomerEditRules::cityOffers(draft())) {
        applyOffers(*offers);
        // The area code just filled is recorded as seen, so leaving that box does not start the
        // reverse lookup on it.
        m_lastArea = text(QStringLiteral("userDefField3"));
    }
}

void TFEditPerson::areaCodeLeft()
{
    if (!isVisible() || m_inLookup)
        return;
    const QString code = text(QStringLiteral("userDefField3")).trimmed();
    if (code == m_lastArea)
        return;
    m_lastArea = code;
    if (const auto offers = CustomerEditRules::areaCodeOffers(draft())) {
        applyOffers(*offers);
        // The same guard in the other direction: the city the code filled does not start a city
        // lookup.
        m_lastCity = text(QStringLiteral("CustomCity"));
    }
}

void TFEditPerson::companyLeft()
{
    if (!isVisible())
        return;
    const QString company = text(QStringLiteral("CustomCompany"));
    if (company == m_lastCompany)
        return;
    m_lastCompany = company;
    // The search window opens only when it is registered and the typed name matches at least one
    // stored company.
    if (!company.isEmpty() && WindowRegistry::has(QStringLiteral("TFSearchCompany")) &&
        !CustomerRepository::companiesLike(company).isEmpty()) {
        QWidget *w =
            WindowRegistry::create(QStringLiteral("TFSearchCompany"), {{QStringLiteral("company"), company}}, this);
        if (auto *d = qobject_cast<QDialog *>(w)) {
            if (d->exec() == QDialog::Accepted && !d->property("company").toString().isEmpty())
                setText(QStringLiteral("CustomCompany"), d->property("company").toString());
        }
        delete w;
        // Set again after the dialog, so a name picked there does not start another search.
        m_lastCompany = text(QStringLiteral("CustomCompany"));
    }
    // Runs after any change of company, whether or not a search was offered.
    refreshSameCompany();
}

// ---- labels and small commands -----------------------------------------------------------------------------

void TFEditPerson::fillDefaultArea()
{
    const auto values =
        XmlSettings::read(AppHome::filePath(QStringLiteral("DefaultArea.xml")), QStringLiteral("默认地区设置"));
    // If the settings file cannot be read, the boxes are left untouched.
    if (!values)
        return;
    setText(QStringLiteral("CustomCity"), XmlSettings::value(*values, QStringLiteral("城市")));
    setText(QStringLiteral("CustomProvince"), XmlSettings::value(*values, QStringLiteral("省份")));
    setText(QStringLiteral("userDefField3"), XmlSettings::value(*values, QStringLiteral("区号")));
    setText(QStringLiteral("postCode"), XmlSettings::value(*values, QStringLiteral("邮编")));
    setText(QStringLiteral("CompanyAddress"), XmlSettings::value(*values, QStringLiteral("地址")));
    // The default area is taken as it is; it does not start the city or area-code lookups.
    m_lastCity = text(QStringLiteral("CustomCity"));
    m_lastArea = text(QStringLiteral("userDefField3"));
}

void TFEditPerson::editListFile(const QString &column, const char *file, const QString &title)
{
    const QString path = AppHome::filePath(QLatin1String(file));
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    auto *edit = new QPlainTextEdit(&dialog);
    edit->setPlainText(ListFile::read(path).join(QLatin1Char('\n')));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("每行一项"), &dialog));
    layout->addWidget(edit);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QStringList entries;
    // Each line is trimmed; blank lines and repeats are dropped and the first order is kept, so
    // "a", " a", "" and "b" give a and b.
    for (const QString &line : edit->toPlainText().split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !entries.contains(t))
            entries << t;
    }
    // If writing fails the combo box keeps its old items.
    if (!ListFile::write(path, entries)) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    auto *c = m_boxes->boxAs<QComboBox>(column);
    const QString current = text(column);
    c->clear();
    c->addItems(entries);
    // The typed text is kept even when it is not in the new list; in that case no item is
    // selected.
    c->setCurrentIndex(c->findText(current));
    c->setEditText(current);
}

QUrl TFEditPerson::chatAddress(const QString &column, const QString &value)
{
    return CustomerEditRules::chatAddress(column, value);
}

void TFEditPerson::labelClicked(const QString &column)
{
    // The tests run in order. Any column not named before the chat test goes through chatAddress,
    // so ContactEmail reaches its branch only when chatAddress gives an empty link for it.
    if (column == QLatin1String("customType")) {
        TFManType types(this);
        types.exec();
        auto *c = m_boxes->boxAs<QComboBox>(column);
        const QString current = text(column);
        c->clear();
        c->addItems(CustomerTypes::names());
        // The type list is reloaded after the type manager closes, and the current text is put
        // back.
        setText(column, current);
    } else if (column == QLatin1String("CustomPosition")) {
        editListFile(column, "CustomPosition.ini", QStringLiteral("编辑职务"));
    } else if (column == QLatin1String("CustomPart")) {
        editListFile(column, "CustomPart.ini", QStringLiteral("编辑部门"));
    } else if (column == QLatin1String("CustomWork")) {
        editListFile(column, "saleName.ini", QStringLiteral("编辑归属业务员"));
    } else if (column == QLatin1String("customweb")) {
        const QString web = text(column).trimmed();
        // fromUserInput turns a bare host such as "example.com" into an http address.
        const QUrl url = QUrl::fromUserInput(web);
        // Only web addresses are handed to the browser, never a local file or another scheme.
        if (!web.isEmpty() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")))
            QDesktopServices::openUrl(url);
    } else if (const QUrl chat = chatAddress(column, text(column)); !chat.isEmpty()) {
        QDesktopServices::openUrl(chat);
    } else if (column == QLatin1String("ContactEmail")) {
        if (!m_customId) {
            Prompt::warning(QStringLiteral("请先保存客户资料！"));
            return;
        }
        try {
            // Without a mail account, or when staging the recipient fails, the group mail window
            // does not open.
            if (!MailAccountCheck::anyAccount()) {
                Prompt::warning(QStringLiteral("请先进行邮件设置！"));
                return;
            }
            RecipientStaging::addMailRecipient(m_customId);
        } catch (const DbError &e) {
            Prompt::error(e.message());
            return;
        }
        openWindow(QStringLiteral("TFGroupEmail"));
    }
}

void TFEditPerson::BB_companyListClick()
{
    QWidget *w = WindowRegistry::create(
        QStringLiteral("TFSearchCompany"),
        {{QStringLiteral("company"), text(QStringLiteral("CustomCompany"))}, {QStringLiteral("search"), true}}, this);
    auto *d = qobject_cast<QDialog *>(w);
    // If the created widget is not a dialog, nothing is shown, but it is still deleted.
    if (d && d->exec() == QDialog::Accepted && !d->property("company").toString().isEmpty()) {
        setText(QStringLiteral("CustomCompany"), d->property("company").toString());
        m_lastCompany = text(QStringLiteral("CustomCompany"));
        refreshSameCompany();
    }
    delete w;
}

void TFEditPerson::BB_fieldSetupClick()
{
    int result = QDialog::Rejected;
    // A registered setup window is preferred; otherwise a local TFMyDefSetup is shown. The user
    // fields are rebuilt only when it is accepted.
    if (WindowRegistry::has(QStringLiteral("TFMyDefSetup"))) {
        result = WindowRegistry::open(QStringLiteral("TFMyDefSetup"), {}, this);
    } else {
        TFMyDefSetup dialog(this);
        result = dialog.exec();
    }
    if (result == QDialog::Accepted)
        m_boxes->applyMyFields();
}

bool TFEditPerson::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == fieldLabel(QStringLiteral("CustomCity"))) {
            // The city label answers double-clicks only, and the event is consumed.
            fillDefaultArea();
            return true;
        }
        // A user-defined field holding a web address opens it.
        if (auto *e = qobject_cast<QLineEdit *>(watched); e && e->objectName().startsWith(QLatin1String("MyField"))) {
            // The double-click still goes on to the base filter after the address is opened.
            if (e->text().startsWith(QLatin1String("http://")) || e->text().startsWith(QLatin1String("https://")))
                QDesktopServices::openUrl(QUrl(e->text().trimmed()));
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QString column = watched->property("column").toString();
        // A left-button release on any widget that has a column property runs that label's
        // command; the city label is left out because it uses the double-click.
        if (!column.isEmpty() && column != QLatin1String("CustomCity") &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            labelClicked(column);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
