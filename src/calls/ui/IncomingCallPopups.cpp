/*
 * Windows side of incoming calls: for each popupRequested call it opens the customer editor, a
 * new-record editor or the customer chooser, and opens the web search after them. It counts open
 * windows per number so the service knows which numbers have a pop-up. It raises the editors of a
 * repeated number. It tells the service when the screen is locked: a visible log-in window or the
 * shell's isLocked. An application-wide event filter releases the waiting calls when the log-in
 * window hides.
 */
#include "IncomingCallPopups.h"

#include "calls/IncomingCallService.h"

#include "app/ShellServices.h"
#include "app/ui/WindowRegistry.h"
#include "common/CityTable.h"
#include "customers/CustomerFields.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchPerson.h"
#include "data/DbError.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace {

const QString kCustomerCaption = QStringLiteral("来电显示客户信息");
const QString kNewCaption = QStringLiteral("新来电添加客户");
const char *const kNumberProperty = "incomingNumber";

// Recognised either by object name or by window title.
bool isLoginWindow(const QWidget *w)
{
    return w->objectName() == QLatin1String("TFLogin") || w->windowTitle() == QStringLiteral("系统登录");
}

// The label beside a field in the editor's pages.
QLabel *labelOf(QWidget *field)
{
    // Returns nullptr unless the field sits directly in its parent's grid layout, in a column
    // greater than 0, with a QLabel in the cell to its left.
    QWidget *page = field ? field->parentWidget() : nullptr;
    auto *grid = page ? qobject_cast<QGridLayout *>(page->layout()) : nullptr;
    const int index = grid ? grid->indexOf(field) : -1;
    if (index < 0)
        return nullptr;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    QLayoutItem *item = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr;
    return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
}

// Bold 11-point type for the field and, when one is found, its label. Nothing happens if the
// editor has no box for the column.
void emphasise(TFEditPerson *editor, const QString &column)
{
    QWidget *field = editor->box(column);
    if (!field)
        return;
    QFont font = field->font();
    font.setBold(true);
    font.setPointSize(11);
    field->setFont(font);
    if (QLabel *label = labelOf(field)) {
        label->setFont(font);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void bringUp(QWidget *w)
{
    w->show();
    w->raise();
    w->activateWindow();
}

} // namespace

// popupRepeated raises only tracked editors whose stored number equals the repeated one; choosers
// are never in m_editors.
IncomingCallPopups::IncomingCallPopups(IncomingCallService *service, QObject *parent)
    : QObject(parent)
    , m_service(service)
    , m_openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    connect(service, &IncomingCallService::popupRequested, this, &IncomingCallPopups::showCall);
    connect(service, &IncomingCallService::popupRepeated, this, [this](const QString &number) {
        for (QWidget *editor : editors())
            if (editor->property(kNumberProperty).toString() == number)
                bringUp(editor);
    });
    service->setScreenLocked([] { return isScreenLocked(); });
    qApp->installEventFilter(this);
}

IncomingCallPopups::~IncomingCallPopups()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

// Destroyed editors drop out because their QPointer has become null.
QList<QWidget *> IncomingCallPopups::editors() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &w : m_editors)
        if (w)
            list << w;
    return list;
}

// Eleven-digit numbers only, tested in the order unicom, mobile, telecom; the first match decides.
// Any other prefix or length gives an empty string, and no carrier field is filled.
QString IncomingCallPopups::carrierOf(const QString &mobile)
{
    static const QRegularExpression unicom(QStringLiteral("^13[0-2]\\d{8}$|^15[5-6]\\d{8}$|^18[5-6]\\d{8}$"));
    static const QRegularExpression chinaMobile(
        QStringLiteral("^13[4-9]\\d{8}$|^15[7-9]\\d{8}$|^15[0-2]\\d{8}$|^18[7-8]\\d{8}$"));
    static const QRegularExpression telecom(QStringLiteral("^1[35]3\\d{8}$|^18[09]\\d{8}$"));
    if (unicom.match(mobile).hasMatch())
        return QStringLiteral("联通");
    if (chinaMobile.match(mobile).hasMatch())
        return QStringLiteral("移动");
    if (telecom.match(mobile).hasMatch())
        return QStringLiteral("电信");
    return {};
}

// A visible log-in window locks the screen even when the shell reports unlocked.
bool IncomingCallPopups::isScreenLocked()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (isLoginWindow(w))
            return true;
    }
    const auto &locked = ShellServices::instance().isLocked;
    return locked && locked();
}

QString IncomingCallPopups::localOrigin(const PhoneNumber::Parts &parts)
{
    // Mobile numbers give their carrier. An area code gives province and city when the shipped
    // table knows it, otherwise the area code alone; no area code means a local call.
    if (parts.kind == PhoneNumber::Kind::Mobile)
        return QStringLiteral("手机，") + PhoneNumber::carrier(parts.searchKey);
    if (!parts.areaCode.isEmpty()) {
        if (const auto city = CityTable::shipped().byAreaCode(parts.areaCode))
            return city->province + city->name + QStringLiteral("，区号") + parts.areaCode;
        return QStringLiteral("区号") + parts.areaCode;
    }
    return QStringLiteral("本地电话");
}

void IncomingCallPopups::showCall(const IncomingCall &call)
{
    // What the program knows locally comes first; the web search, which sends the number to the chosen site,
    // only after it.
    if (!call.webSearchUrl.isEmpty())
        emit m_service->memo(QStringLiteral("陌生来电 %1：%2").arg(call.rawNumber, localOrigin(call.parts)));
    switch (call.action) {
    case IncomingCall::Action::OpenCustomer:
        openEditor(call, call.customId);
        break;
    case IncomingCall::Action::NewRecord:
        openEditor(call, 0);
        break;
    case IncomingCall::Action::Choose:
        openChooser(call);
        break;
    case IncomingCall::Action::None:
        break;
    }
    if (!call.webSearchUrl.isEmpty()) {
        // Only web addresses leave the program.
        const QUrl url(call.webSearchUrl, QUrl::StrictMode);
        if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
            m_openUrl(url);
    }
}

// A new record is filled from the parts: a mobile number and its carrier, a long-distance number
// and its area code, or the raw number for a local call. For a known customer, focus goes to the
// telephone box when the key is not in the mobile box, with the key selected there if found;
// otherwise focus goes to the mobile box. If WindowRegistry creates no TFEditPerson, nothing is
// shown and nothing is tracked.
void IncomingCallPopups::openEditor(const IncomingCall &call, qint64 customId)
{
    bringMainWindowForward();
    QVariantMap args{{QStringLiteral("title"), customId > 0 ? kCustomerCaption : kNewCaption}};
    if (customId > 0)
        args.insert(QStringLiteral("customId"), customId);
    auto *editor = qobject_cast<TFEditPerson *>(WindowRegistry::create(QStringLiteral("TFEditPerson"), args));
    if (!editor)
        return;
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // popupRepeated finds the window again by this stored raw number.
    editor->setProperty(kNumberProperty, call.rawNumber);

    const PhoneNumber::Parts &p = call.parts;
    const bool mobile = p.kind == PhoneNumber::Kind::Mobile;
    if (customId <= 0) {
        // Filled after the editor took its new-record snapshot, so the numbers count as typed in and get the
        // editor's own handling on save.
        if (mobile) {
            editor->setText(QStringLiteral("mobileNo"), p.searchKey);
            const QString carrier = carrierOf(p.searchKey);
            if (!carrier.isEmpty())
                editor->setText(QStringLiteral("MobileType"), carrier);
        } else if (p.kind == PhoneNumber::Kind::LongDistance) {
            editor->setText(QStringLiteral("ContactTel"), p.searchKey);
            if (!p.areaCode.isEmpty())
                editor->setText(QLatin1String(CustomerFields::kAreaCodeColumn), p.areaCode);
        } else {
            editor->setText(QStringLiteral("ContactTel"), call.rawNumber);
        }
    }
    emphasise(editor, mobile ? QStringLiteral("mobileNo") : QStringLiteral("ContactTel"));
    if (customId > 0)
        emphasise(editor, QStringLiteral("CustomName"));

    // Checked before the new editor is added; it is then offset 40 by 20 pixels so it does not sit
    // exactly over the earlier one.
    const bool another = !editors().isEmpty();
    m_editors << editor;
    track(editor, call.rawNumber);
    bringUp(editor);
    if (another)
        editor->move(editor->pos() + QPoint(40, 20));

    if (customId > 0) {
        auto *mobileBox = qobject_cast<QLineEdit *>(editor->box(QStringLiteral("mobileNo")));
        auto *telBox = qobject_cast<QLineEdit *>(editor->box(QStringLiteral("ContactTel")));
        if (mobileBox && !p.searchKey.isEmpty() && !mobileBox->text().contains(p.searchKey) && telBox) {
            telBox->setFocus();
            const int at = telBox->text().indexOf(p.searchKey);
            if (at >= 0)
                telBox->setSelection(at, int(p.searchKey.size()));
        } else if (mobileBox) {
            mobileBox->setFocus();
        }
    }
    emit popupShown(editor);
}

// The chooser gets the matched ids in choose mode and is application-modal. It is tracked under
// the number but not added to m_editors. If the log row update fails, the error goes out as a memo
// and the editor still opens for the chosen customer.
void IncomingCallPopups::openChooser(const IncomingCall &call)
{
    bringMainWindowForward();
    QVariantList ids;
    for (qint64 id : call.matches)
        ids << id;
    auto *chooser = qobject_cast<TFSearchPerson *>(WindowRegistry::create(
        QStringLiteral("TFSearchPerson"), {{QStringLiteral("customIds"), ids}, {QStringLiteral("chooseMode"), true}}));
    if (!chooser)
        return;
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    chooser->setWindowModality(Qt::ApplicationModal);
    // The editor opens once the chooser has closed, so that its modality does not hold the editor.
    connect(
        chooser, &TFSearchPerson::customerChosen, this,
        [this, call](qint64 customId) {
            try {
                m_service->assignCustomer(call.logId, customId);
            } catch (const DbError &e) {
                emit m_service->memo(e.message());
            }
            openEditor(call, customId);
        },
        Qt::QueuedConnection);
    track(chooser, call.rawNumber);
    bringUp(chooser);
    emit popupShown(chooser);
}

// The first window for a number tells the service it is open; the last one destroyed tells it
// closed. A chooser and then its editor for the same number raise the count to 2. Closing the
// chooser leaves 1, and only closing the editor calls popupClosed.
void IncomingCallPopups::track(QWidget *window, const QString &number)
{
    if (m_openCount[number]++ == 0)
        m_service->popupOpened(number);
    connect(window, &QObject::destroyed, this, [this, number] {
        if (--m_openCount[number] <= 0) {
            m_openCount.remove(number);
            m_service->popupClosed(number);
        }
    });
}

void IncomingCallPopups::bringMainWindowForward()
{
    if (const auto &front = ShellServices::instance().bringToFront)
        front();
}

// A hide of the log-in window schedules a single zero-delay release while calls are waiting;
// m_releasePending keeps repeated hides from adding timers. The timer checks the lock again,
// because the shell or another log-in window may still lock the screen.
bool IncomingCallPopups::eventFilter(QObject *watched, QEvent *event)
{
    // The log-in window going away unlocks the screen: the calls that came meanwhile pop up now.
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->isWindow() && isLoginWindow(w) && m_service->waitingCount() > 0 && !m_releasePending) {
            m_releasePending = true;
            QTimer::singleShot(0, this, [this] {
                m_releasePending = false;
                if (!isScreenLocked())
                    m_service->releaseWaiting();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
