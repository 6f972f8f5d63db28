/*
 * Builds and runs the main window: a banner with shortcuts, six picture buttons that switch a
 * stack of icon lists, a dashboard of counters, and menus plus a tray menu whose actions run the
 * same commands by id. The constructor builds commands, widgets, menus and lists in that order,
 * then wires ShellHotKeys, CounterRefresh, IdleLock and TimedBackup to its slots and publishes
 * callbacks through ShellServices, which the destructor clears. Rights applied at each log-in
 * remove list items or hide actions, and availability is recomputed whenever a menu opens. Closing
 * only hides to the tray until exitSystem or endSession confirms the exit; then background jobs
 * are stopped and exitRequested is emitted.
 */
#include "shell/ui/TFMainFrm.h"

#include "app/BackgroundJobs.h"
#include "app/CounterRefresh.h"
#include "app/DashboardCounters.h"
#include "app/ShellQueries.h"
#include "app/ShellServices.h"
#include "app/ui/IconPainter.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Prompt.h"
#include "customers/CategoryTree.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "mail/MailSignature.h"
#include "shell/IdleLock.h"
#include "shell/IdleSource.h"
#include "shell/TimedBackup.h"
#include "shell/ui/ClickLabel.h"
#include "shell/ui/DashboardPanel.h"
#include "shell/ui/ShellHotKeys.h"
#include "telephony/DeviceHub.h"
#include "telephony/SmsInbox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

using DashboardCounters::Kind;

namespace {
// Tool tip put on list items and actions whose command is not available.
const QString kNotOpen = QStringLiteral("尚未开放");
const QString kReceivedTitle = QStringLiteral("查询接收到的短信");
// Confirmation shown by openOld before a legacy window opens.
const QString kOldQuestion = QStringLiteral("该功能是为与以前版本兼容保留，强烈推荐使用进销存中的相关功能！\r\n\r\n新版"
                                            "进销存的入口：点击主界面的图标按钮“进销存”即可进入。"
                                            "\r\n\r\n继续使用旧版本吗？");

// The windows whose closing may have changed what the dashboard counts: they are not all obliged to
// report their changes, so the dashboard catches up when they go.
const struct {
    // Compared with the object name windowHidden receives.
    const char *window;
    // CounterRefresh group flags OR-ed together and passed unchanged to refreshGroups.
    int groups;
} kRefreshOnClose[] = {
    {"TFManPerson", CounterRefresh::Customers | CounterRefresh::History | CounterRefresh::Totals},
    {"TFSearchPerson", CounterRefresh::Customers | CounterRefresh::History | CounterRefresh::Totals},
    {"TFEditPerson", CounterRefresh::Customers | CounterRefresh::History | CounterRefresh::Totals},
    {"TFCustomHistory", CounterRefresh::History | CounterRefresh::Totals},
    {"TFSearchHistory", CounterRefresh::History | CounterRefresh::Totals},
    {"TFNewImport", CounterRefresh::Customers | CounterRefresh::Totals},
    {"TFSendOneSms", CounterRefresh::Sms},
    {"TFGroupSend", CounterRefresh::Sms},
    {"TFLogQry", CounterRefresh::Sms},
    {"TFRecieveSms", CounterRefresh::Sms},
    {"TFSmsState", CounterRefresh::Sms},
    {"TFNewEmail", CounterRefresh::Mail | CounterRefresh::WaitingMail},
    {"TFGroupEmail", CounterRefresh::Mail | CounterRefresh::WaitingMail},
    {"TFWaitEmail", CounterRefresh::Mail | CounterRefresh::WaitingMail},
    {"TFAlreadyEmail", CounterRefresh::Mail | CounterRefresh::WaitingMail},
    {"TFSendState", CounterRefresh::Mail | CounterRefresh::WaitingMail},
    {"TFEditGoodsSale", CounterRefresh::Sales},
    {"TFManGoodsSale", CounterRefresh::Sales},
    {"TFCustomSale", CounterRefresh::Sales},
};

// The window a dashboard counter opens on its period.
const struct {
    // Counter key as DashboardPanel::counterClicked reports it; keys handled neither here nor
    // earlier in openCounterWindow open nothing.
    const char *key;
    const char *window;
} kCounterWindows[] = {
    {"customers", "TFSearchPerson"},
    {"history", "TFSearchHistory"},
    {"sales", "TFManGoodsSale"},
    {"mail", "TFAlreadyEmail"},
    {"sms", "TFLogQry"},
};

// Only a visible top-level widget with exactly this object name counts; a hidden instance does
// not, so the hot keys may open another one.
bool windowOpen(const QString &objectName)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return true;
    return false;
}
} // namespace

TFMainFrm::TFMainFrm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFMainFrm"));
    // Default clock; setClock replaces it and hands the new one to the dashboard too.
    m_now = [] { return Clock::current().now(); };
    setWindowIcon(IconPainter::appIcon());

    // Order matters: buildLists fills the list views made by buildUi and, through
    // updateAvailability, touches the actions made by buildMenus.
    buildCommands();
    buildUi();
    buildMenus();
    buildLists();

    // The database chooser opens from the event loop after the constructor returns, and only when
    // the flag file exists and the window is registered.
    if (QFile::exists(AppHome::filePath(QStringLiteral("ChangDBFlag.ini"))) &&
        WindowRegistry::has(QStringLiteral("TFSelectDB")))
        QTimer::singleShot(0, this, [this] { openWindow(QStringLiteral("TFSelectDB")); });
    // An empty saved name leaves the placeholder text set in buildUi.
    const QString company = DataModule::instance().getTitleName().trimmed();
    if (!company.isEmpty())
        m_title->setText(company);
    // An empty marker gives the plain title of product name, edition label and version.
    setSharedMarker(QString());
    refreshAll();
    // m_userName is still empty here; setUserName recomputes the greeting after log-in.
    m_greeting->setText(DashboardCounters::greeting(m_userName, m_now()));

    // Created after buildMenus because the tray icon takes m_popupMenu as its context menu; the
    // destructor deletes it before the other children.
    m_hotKeys = new ShellHotKeys(this, m_popupMenu, IconPainter::appIcon(), DataModule::productName());
    // Hot keys and card scans act only with a user logged in and the screen unlocked.
    m_hotKeys->setActive([this] { return hotKeysActive(); });
    // Clicking or double-clicking the tray icon unlocks when locked, otherwise brings the window
    // back.
    connect(m_hotKeys, &ShellHotKeys::trayActivated, this, [this] {
        if (m_locked)
            unlockScreen();
        else
            showFromTray();
    });
    // A scanned card is handled the same way as a number handed back by the F6 card window.
    connect(m_hotKeys, &ShellHotKeys::cardScanned, this, &TFMainFrm::openByCardNo);
    connect(m_hotKeys, &ShellHotKeys::windowHidden, this, &TFMainFrm::windowHidden);
    // Any key other than F2 and F3 is treated as F6; ShellHotKeys emits only these three.
    connect(m_hotKeys, &ShellHotKeys::hotKey, this, [this](int key) {
        if (key == Qt::Key_F2)
            hotKeyF2();
        else if (key == Qt::Key_F3)
            hotKeyF3();
        else
            hotKeyF6();
    });

    // Queued: the dashboard reloads from the event loop after the code that asked for it has
    // returned, not inside its call.
    connect(&CounterRefresh::instance(), &CounterRefresh::refreshRequested, this, &TFMainFrm::refreshGroups,
            Qt::QueuedConnection);
    connect(
        &CounterRefresh::instance(), &CounterRefresh::dataChangedRequested, this, [this] { setDataChanged(true); },
        Qt::QueuedConnection);

    m_idleLock = new IdleLock(this);
    m_idleLock->setSource(IdleSource::system());
    // Connected before reload(), so any idleTooLong emitted from then on reaches lockScreen.
    connect(m_idleLock, &IdleLock::idleTooLong, this, &TFMainFrm::lockScreen);
    m_idleLock->reload();
    m_timedBackup = new TimedBackup(this);
    // The name is read through a callback, so the backup sees the current log-in, including an
    // empty name while nobody is logged in.
    m_timedBackup->setUserName([this] { return m_userName; });
    m_timedBackup->reload();
    // Published last, once everything the callbacks touch exists.
    installServices();
}

TFMainFrm::~TFMainFrm()
{
    ShellServices &s = ShellServices::instance();
    // These four callbacks capture this; clearing them leaves no service pointing at a destroyed
    // window.
    s.isLocked = nullptr;
    s.lockScreen = nullptr;
    s.bringToFront = nullptr;
    s.handCardNumber = nullptr;
    delete m_hotKeys; // its filter must not see the children going
    // Nulled so that hideToTray, which checks it, no longer uses it.
    m_hotKeys = nullptr;
    // Persistent windows have no parent, so Qt would not delete them with this window; a QPointer
    // to one already destroyed yields null, and deleting null does nothing.
    for (const QPointer<QWidget> &w : std::as_const(m_persistent))
        delete w.data();
}

// What other windows may ask of the main window without knowing it.
void TFMainFrm::installServices()
{
    ShellServices &s = ShellServices::instance();
    // Each lambda captures this, which is why the destructor resets all four.
    s.isLocked = [this] { return m_locked; };
    s.lockScreen = [this] { lockScreen(); };
    s.bringToFront = [this] { showFromTray(); };
    s.handCardNumber = [this](const QString &cardNo) { setHandedCardNo(cardNo); };
}

QString TFMainFrm::getApplicationPath() const
{
    return AppHome::path();
}

void TFMainFrm::setSharedMarker(const QString &marker)
{
    m_sharedMarker = marker;
    // The marker is appended last; setSharedMarker(QString()) gives the title without one.
    setWindowTitle(DataModule::productName() + QStringLiteral("单机版") + DataModule::programVersion() + marker);
}

void TFMainFrm::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    // The dashboard gets the same function, so counters and greeting share one clock.
    m_dashboard->setClock(m_now);
}

void TFMainFrm::setKeyClock(std::function<qint64()> msecs)
{
    // Forwarded to ShellHotKeys, which times the card wedge's key presses with it.
    m_hotKeys->setKeyClock(std::move(msecs));
}

void TFMainFrm::buildUi()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    // The picture rules match only buttons given the dynamic property picture=true below; the
    // checked rule marks the button of the shown list.
    central->setStyleSheet(QStringLiteral(
        "#central { background: #f4f7fb; }"
        "#banner { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1f5f99, stop:1 #2f86c9); }"
        "#dashboard { background: white; border: 1px solid #d6dee8; border-radius: 8px; }"
        "QListWidget { background: white; border: 1px solid #d6dee8; border-radius: 8px; }"
        "QToolButton[picture=\"true\"] { border: none; border-radius: 8px; padding: 4px; color: #1f3b57; }"
        "QToolButton[picture=\"true\"]:checked { background: #dbe9f7; }"
        "QToolButton[picture=\"true\"]:hover { background: #e8f1fa; }"));
    setCentralWidget(central);

    // Banner: the company name and the four shortcuts.
    auto *banner = new QFrame(central);
    banner->setObjectName(QStringLiteral("banner"));
    banner->setMinimumHeight(72);
    auto *title = new ClickLabel(QStringLiteral("您的公司名称(请在系统设置里面填写)"), banner, true);
    title->setObjectName(QStringLiteral("AALTitle"));
    QFont tf = title->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    title->setFont(tf);
    // Double-clicking the company name opens the company editor.
    title->onDoubleClick = [this] { editCompany(); };
    m_title = title;
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(20, 8, 20, 8);
    bannerRow->addWidget(m_title);
    bannerRow->addStretch();
    // Each shortcut is a tile picture and a text label sharing one action, so clicking either runs
    // it; only the text label is named and returned.
    const auto shortcut = [&](const QString &glyph, const QColor &color, const QString &text, const char *name,
                              std::function<void()> run) {
        auto *pic = new ClickLabel(QString(), banner, true);
        pic->setPixmap(IconPainter::tile(glyph, color, 36));
        pic->onClick = run;
        auto *label = new ClickLabel(text, banner, true);
        label->setObjectName(QLatin1String(name));
        label->onClick = run;
        bannerRow->addWidget(pic);
        bannerRow->addWidget(label);
        bannerRow->addSpacing(14);
        return label;
    };
    // The text is only a starting value; this label is bound to the dashboard's sms Waiting
    // counter further down.
    QLabel *waitSms = shortcut(QStringLiteral("信"), QColor(0x43a047), QStringLiteral("待发短信(0条)"), "lblWaitSms",
                               [this] { showPersistent(QStringLiteral("TFSmsState")); });
    QLabel *waitEmail =
        shortcut(QStringLiteral("邮"), QColor(0xfb8c00), QStringLiteral("待发邮件(0封)"), "lblWaitEmail", [this] {
            // Only an accepted waiting-mail window makes the waiting-mail count reload.
            if (openWindow(QStringLiteral("TFWaitEmail")) == QDialog::Accepted)
                statEmail();
        });
    shortcut(QStringLiteral("日"), QColor(0x8e24aa), QStringLiteral("日程安排"), "lblSchedule",
             [this] { showPersistent(QStringLiteral("TFMySch")); });
    shortcut(QStringLiteral("关"), QColor(0xe53935), QStringLiteral("关闭"), "lblClose", [this] { exitSystem(); });

    m_greeting = new QLabel(central);
    m_greeting->setObjectName(QStringLiteral("lblToday"));
    QFont gf = m_greeting->font();
    gf.setPointSizeF(gf.pointSizeF() * 1.15);
    m_greeting->setFont(gf);
    m_greeting->setStyleSheet(QStringLiteral("color: #1f3b57; padding: 6px 4px;"));

    // Picture buttons.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    const struct {
        const char *name;
        QString text, glyph;
        QColor color;
    } pics[] = {
        {"imgCustom", QStringLiteral("客户管理"), QStringLiteral("客"), QColor(0x1e88e5)},
        {"imgSms", QStringLiteral("短信管理"), QStringLiteral("信"), QColor(0x43a047)},
        {"imgEmail", QStringLiteral("邮件管理"), QStringLiteral("邮"), QColor(0xfb8c00)},
        {"imgOther", QStringLiteral("辅助工具"), QStringLiteral("具"), QColor(0x00897b)},
        {"ImgJXC", QStringLiteral("进销存"), QStringLiteral("货"), QColor(0x5e35b1)},
        {"imgPayout", QStringLiteral("收支管理"), QStringLiteral("支"), QColor(0xd81b60)},
    };
    // Buttons are numbered from 1, as showListView expects; 0 in m_currentList means no list has
    // been shown yet.
    int kind = 1;
    for (const auto &p : pics) {
        auto *b = new QToolButton(central);
        b->setObjectName(QLatin1String(p.name));
        b->setProperty("picture", true);
        b->setCheckable(true);
        b->setText(p.text);
        QIcon icon;
        // The Off pixmap shows normally, the On one, drawn with the extra flag, while the button
        // is checked.
        icon.addPixmap(IconPainter::tile(p.glyph, p.color, 48), QIcon::Normal, QIcon::Off);
        icon.addPixmap(IconPainter::tile(p.glyph, p.color, 48, true), QIcon::Normal, QIcon::On);
        b->setIcon(icon);
        b->setIconSize(QSize(44, 44));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(96, 78);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // kind is captured by value, so each button keeps its own number after the loop moves on.
        connect(b, &QToolButton::clicked, this, [this, kind] { showListView(kind); });
        m_pictureButtons << b;
        buttons->addWidget(b);
        ++kind;
    }
    buttons->addStretch();

    // The six lists, one visible at a time; an item carries its command id.
    m_lists = new QStackedWidget(central);
    m_lists->setMinimumWidth(530);
    // Same order as the picture buttons: list n belongs to button n, and applyRights relies on
    // these indexes.
    for (const char *name : {"lvManCustom", "lvSMS", "lvEmail", "lvTools", "LvJxc", "lvPayout"}) {
        auto *lv = new QListWidget(m_lists);
        lv->setObjectName(QLatin1String(name));
        lv->setViewMode(QListView::IconMode);
        lv->setGridSize(QSize(120, 80));
        lv->setIconSize(QSize(40, 40));
        lv->setMovement(QListView::Static);
        lv->setResizeMode(QListView::Adjust);
        lv->setWordWrap(true);
        lv->setSelectionMode(QAbstractItemView::SingleSelection);
        // itemActivated fires on double-click or Enter; disabled items are skipped here and
        // runCommand checks again.
        connect(lv, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            if (item && (item->flags() & Qt::ItemIsEnabled))
                runCommand(item->data(Qt::UserRole).toString());
        });
        m_lists->addWidget(lv);
        m_listViews << lv;
    }

    m_dashboard = new DashboardPanel(central);
    m_dashboard->setClock(m_now);
    // The two banner labels show the waiting SMS and mail counters.
    m_dashboard->bind(waitSms, QStringLiteral("sms"), Kind::Waiting);
    m_dashboard->bind(waitEmail, QStringLiteral("mail"), Kind::Waiting);
    connect(m_dashboard, &DashboardPanel::counterClicked, this, &TFMainFrm::openCounterWindow);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(14, 4, 14, 10);
    body->setSpacing(14);
    body->addLayout(buttons);
    body->addWidget(m_lists, 1);
    body->addWidget(m_dashboard, 1);

    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(banner);
    auto *greet = new QHBoxLayout;
    greet->setContentsMargins(18, 6, 18, 0);
    greet->addWidget(m_greeting);
    page->addLayout(greet);
    page->addLayout(body, 1);

    // The port state is a permanent widget: a menu's status tip is a temporary message, which would
    // otherwise wipe it out for good.
    m_portStatus = new QLabel(this);
    m_portStatus->setObjectName(QStringLiteral("lblPortStatus"));
    statusBar()->addPermanentWidget(m_portStatus, 1);
    auto *hint = new QLabel(QStringLiteral("F2 添加客户　F3 客户查询　F6 会员卡"), this);
    hint->setObjectName(QStringLiteral("lblHotKeys"));
    statusBar()->addPermanentWidget(hint);
    setMinimumSize(1000, 640);
}

QAction *TFMainFrm::addMenuCommand(QMenu *menu, const QString &id)
{
    // id must name a known command, since its caption is read without a check.
    const Command *c = command(id);
    QAction *a = menu->addAction(c->caption);
    a->setObjectName(id);
    // The command is looked up again by id at each trigger rather than holding the pointer.
    connect(a, &QAction::triggered, this, [this, id] {
        if (const Command *c = command(id))
            execute(*c);
    });
    // One action per id; adding the same id again would replace the earlier entry.
    m_actions.insert(id, a);
    return a;
}

void TFMainFrm::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件管理(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    file->setToolTipsVisible(true);
    addMenuCommand(file, QStringLiteral("file.import"));
    addMenuCommand(file, QStringLiteral("file.switchDb"));
    // Kept so applyRights can hide it together with backup and restore under right L12.
    m_backupSeparator = file->addSeparator();
    addMenuCommand(file, QStringLiteral("file.backup"));
    addMenuCommand(file, QStringLiteral("file.restore"));
    file->addSeparator();
    addMenuCommand(file, QStringLiteral("file.users"));
    addMenuCommand(file, QStringLiteral("file.password"));
    addMenuCommand(file, QStringLiteral("file.cardNo"));
    addMenuCommand(file, QStringLiteral("file.phoneBook"));
    addMenuCommand(file, QStringLiteral("file.deviceInfo"));
    file->addSeparator();
    addMenuCommand(file, QStringLiteral("file.exit"));

    QMenu *setup = menuBar()->addMenu(QStringLiteral("系统设置(&S)"));
    setup->setToolTipsVisible(true);
    for (const char *id : {"setup.port", "setup.mail", "setup.company", "setup.testPhone"})
        addMenuCommand(setup, QLatin1String(id));
    // Kept so applyRights can hide it together with the three sales setup commands under right
    // L15.
    m_salesSetupSeparator = setup->addSeparator();
    for (const char *id : {"setup.retail", "setup.saveConfirm", "setup.salespersons"})
        addMenuCommand(setup, QLatin1String(id));

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setToolTipsVisible(true);
    addMenuCommand(help, QStringLiteral("help.topics"));
    addMenuCommand(help, QStringLiteral("help.checkVersion"));
    QAction *about = addMenuCommand(help, QStringLiteral("help.about"));

    m_popupMenu = new QMenu(this);
    m_popupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    m_popupMenu->setToolTipsVisible(true);
    addMenuCommand(m_popupMenu, QStringLiteral("tray.open"));
    m_popupMenu->addSeparator();
    addMenuCommand(m_popupMenu, QStringLiteral("tray.lockSetup"));
    addMenuCommand(m_popupMenu, QStringLiteral("tray.lockNow"));
    // The about action is shared with the Help menu, so m_actions holds it once and it is enabled
    // in both places together.
    m_popupMenu->addAction(about);
    m_popupMenu->addSeparator();
    addMenuCommand(m_popupMenu, QStringLiteral("tray.exit"));

    // Availability is recomputed whenever any of these menus opens, so enabled states follow
    // current data without a timer.
    for (QMenu *m : {file, setup, help, m_popupMenu})
        connect(m, &QMenu::aboutToShow, this, &TFMainFrm::updateAvailability);
}

void TFMainFrm::buildLists()
{
    // One colour per list, in list order, the same colours as the picture buttons.
    const QColor colors[] = {QColor(0x1e88e5), QColor(0x43a047), QColor(0xfb8c00),
                             QColor(0x00897b), QColor(0x5e35b1), QColor(0xd81b60)};
    for (int i = 0; i < m_listViews.size(); ++i) {
        QListWidget *lv = m_listViews[i];
        // Cleared first, because applyRights calls this at every log-in and must start from the
        // full command sets.
        lv->clear();
        for (const QString &id : std::as_const(m_listCommands[i])) {
            const Command *c = command(id);
            // Each id here must name a known command, since glyph and caption are read without a
            // check.
            auto *item = new QListWidgetItem(IconPainter::tileIcon(c->glyph, colors[i]), c->caption, lv);
            // The command id in UserRole is how runCommand, updateAvailability and removeItem find
            // an item.
            item->setData(Qt::UserRole, c->id);
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
        }
    }
    // Without old sales data the three legacy sales commands are taken out of the fourth list,
    // index 3.
    if (!DataModule::instance().hasOldSales())
        for (const char *id : {"sales.oldManage", "sales.oldSearch", "sales.oldStat"})
            removeItem(m_listViews[3], QLatin1String(id));
    updateAvailability();
    // Only the first build selects the first list; later rebuilds keep the list the user chose.
    if (m_currentList == 0)
        showListView(1);
}

void TFMainFrm::updateAvailability()
{
    for (QListWidget *lv : std::as_const(m_listViews)) {
        for (int i = 0; i < lv->count(); ++i) {
            QListWidgetItem *item = lv->item(i);
            const Command *c = command(item->data(Qt::UserRole).toString());
            // An id with no command counts as unavailable.
            const bool ok = c && available(*c);
            // NoItemFlags makes the item neither enabled nor selectable, which the activation
            // handler and runCommand test.
            item->setFlags(ok ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags);
            item->setToolTip(ok ? QString() : kNotOpen);
        }
    }
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const Command *c = command(it.key());
        const bool ok = c && available(*c);
        it.value()->setEnabled(ok);
        // The device-info action gets no not-open tool tip even when disabled.
        it.value()->setToolTip(ok || it.key() == QLatin1String("file.deviceInfo") ? QString() : kNotOpen);
    }
}

void TFMainFrm::removeItem(QListWidget *lv, const QString &id)
{
    // Scans backwards and removes only the first match it meets; takeItem gives up ownership, so
    // the item is deleted here.
    for (int i = lv->count() - 1; i >= 0; --i)
        if (lv->item(i)->data(Qt::UserRole).toString() == id) {
            delete lv->takeItem(i);
            return;
        }
}

void TFMainFrm::showListView(int kind)
{
    // Out-of-range values, 0 included, change nothing.
    if (kind < 1 || kind > m_listViews.size())
        return;
    for (int i = 0; i < m_pictureButtons.size(); ++i) {
        m_pictureButtons[i]->setChecked(i + 1 == kind);
        // The tag property mirrors the checked state as 1 or 0.
        m_pictureButtons[i]->setProperty("tag", i + 1 == kind ? 1 : 0);
    }
    m_lists->setCurrentWidget(m_listViews[kind - 1]);
    m_currentList = kind;
}

void TFMainFrm::setUserName(const QString &name)
{
    m_userName = name;
    m_greeting->setText(DashboardCounters::greeting(name, m_now()));
    // Rights are applied on each log-in, after the greeting uses the new name.
    applyRights();
}

void TFMainFrm::applyRights()
{
    // Rebuild first, so that a second log-in (screen lock) starts from the full lists.
    buildLists();
    const DataModule &dm = DataModule::instance();
    // Indexes follow the list order from buildUi: 1 SMS, 2 e-mail, 4 goods, 5 payout.
    QListWidget *sms = m_listViews[1], *mail = m_listViews[2], *goods = m_listViews[4], *payout = m_listViews[5];
    // A forbidden right either empties a whole list or removes single items; the picture button
    // stays in both cases.
    if (dm.isForbidden(QStringLiteral("L5")))
        sms->clear();
    if (dm.isForbidden(QStringLiteral("L17")))
        mail->clear();
    if (dm.isForbidden(QStringLiteral("L16")))
        payout->clear();
    if (dm.isForbidden(QStringLiteral("L10")))
        for (const char *id : {"goods.stat", "goods.detail", "goods.gain"})
            removeItem(goods, QLatin1String(id));
    if (dm.isForbidden(QStringLiteral("L8")))
        removeItem(goods, QStringLiteral("goods.buy"));
    if (dm.isForbidden(QStringLiteral("L13")))
        removeItem(goods, QStringLiteral("goods.providers"));
    const bool noSales = dm.isForbidden(QStringLiteral("L15"));
    if (noSales)
        removeItem(goods, QStringLiteral("goods.sales"));
    m_salesSetupSeparator->setVisible(!noSales);
    for (const char *id : {"setup.retail", "setup.saveConfirm", "setup.salespersons"})
        m_actions.value(QLatin1String(id))->setVisible(!noSales);
    // The dashboard also stops offering the sales counter when right L15 is forbidden.
    m_dashboard->setSalesAllowed(!noSales);
    m_actions.value(QStringLiteral("file.users"))->setVisible(!dm.isForbidden(QStringLiteral("L11")));
    const bool noBackup = dm.isForbidden(QStringLiteral("L12"));
    m_backupSeparator->setVisible(!noBackup);
    m_actions.value(QStringLiteral("file.backup"))->setVisible(!noBackup);
    m_actions.value(QStringLiteral("file.restore"))->setVisible(!noBackup);
}

void TFMainFrm::runCommand(const QString &id)
{
    // A list item the rights removed, or one whose window is missing, cannot be reached.
    for (QListWidget *lv : std::as_const(m_listViews))
        for (int i = 0; i < lv->count(); ++i)
            if (lv->item(i)->data(Qt::UserRole).toString() == id) {
                // Disabled items, as marked by updateAvailability, do nothing; an id found in no
                // list does nothing either, while menu actions call execute directly.
                if (!(lv->item(i)->flags() & Qt::ItemIsEnabled))
                    return;
                if (const Command *c = command(id))
                    execute(*c);
                // Stops at the first list item carrying the id.
                return;
            }
}

void TFMainFrm::refreshAll()
{
    refreshGroups(CounterRefresh::All);
}

void TFMainFrm::refreshGroups(int groups)
{
    // groups is a CounterRefresh bit set; the dashboard decides what each bit reloads.
    m_dashboard->refresh(groups);
}

void TFMainFrm::statEmail()
{
    // Only the waiting-mail group reloads.
    refreshGroups(CounterRefresh::WaitingMail);
}

void TFMainFrm::windowHidden(const QString &objectName)
{
    // Names absent from the table refresh nothing; ShellHotKeys reports only named top-level
    // windows other than this one.
    for (const auto &r : kRefreshOnClose)
        if (objectName == QLatin1String(r.window))
            refreshGroups(r.groups);
}

void TFMainFrm::openCounterWindow(const QString &key, int kind)
{
    // Call counters open the telephone search for today: incoming for calls.in, outgoing for any
    // other calls. key.
    if (key.startsWith(QLatin1String("calls."))) {
        openWindow(QStringLiteral("TFSearchTel"),
                   {{QStringLiteral("direction"),
                     key == QLatin1String("calls.in") ? QStringLiteral("来电") : QStringLiteral("去电")},
                    {QStringLiteral("today"), true}});
        return;
    }
    // The sales counter opens nothing while right L15 is forbidden.
    if (key == QLatin1String("sales") && DataModule::instance().isForbidden(QStringLiteral("L15")))
        return;
    if (key == QLatin1String("sms.received")) {
        // The received messages belong to the SMS list, which right L5 takes away.
        if (!DataModule::instance().isForbidden(QStringLiteral("L5")))
            openWindow(QStringLiteral("TFRecieveSms"), {{QStringLiteral("title"), kReceivedTitle}});
        return;
    }
    // Other keys open their window filtered to the period of the counter's kind around today, with
    // run set so the search starts at once.
    const DashboardCounters::Period p = DashboardCounters::periodOf(Kind(kind), today());
    // A key with no entry in kCounterWindows opens nothing.
    for (const auto &w : kCounterWindows)
        if (key == QLatin1String(w.key))
            openWindow(QLatin1String(w.window),
                       {{QStringLiteral("from"), p.from}, {QStringLiteral("to"), p.to}, {QStringLiteral("run"), true}});
}

// The label shows the saved name as it is, also an empty one: the shop cleared it on purpose.
void TFMainFrm::editCompany()
{
    // The title is read again only when the editor was accepted.
    if (openWindow(QStringLiteral("TFEditComapny")) == QDialog::Accepted)
        m_title->setText(DataModule::instance().getTitleName());
}

int TFMainFrm::openWindow(const QString &name, const QVariantMap &args)
{
    // An unregistered name shows a not-open notice and returns -1, which equals neither
    // QDialog::Accepted nor Rejected, so callers testing for Accepted do nothing.
    if (!WindowRegistry::has(name)) {
        Prompt::info(QStringLiteral("该功能尚未开放。"));
        return -1;
    }
    // Returns whatever the registry's open gives back for that window.
    return WindowRegistry::open(name, args, this);
}

QWidget *TFMainFrm::createPersistent(const QString &name)
{
    // operator[] adds a null entry for a new name, so an unregistered name still gets an entry; it
    // stays null and null is returned.
    QPointer<QWidget> &w = m_persistent[name];
    if (!w && WindowRegistry::has(name)) {
        // Created without a parent; the destructor deletes these windows.
        w = WindowRegistry::create(name, {}, nullptr);
        followStatus(w);
    }
    return w;
}

// The long-lived windows (communication, mail status) report their state in the main status bar.
void TFMainFrm::followStatus(QWidget *w)
{
    // String-based connect because the signal is found by name at run time; a null widget or one
    // without the signal is left alone.
    if (w && w->metaObject()->indexOfSignal("mainStatusChanged(QString)") >= 0)
        connect(w, SIGNAL(mainStatusChanged(QString)), m_portStatus, SLOT(setText(QString)));
}

void TFMainFrm::showPersistent(const QString &name)
{
    // A living window is reused; a destroyed one has left the QPointer null, so a new one is
    // created.
    QPointer<QWidget> &w = m_persistent[name];
    if (!w) {
        if (!WindowRegistry::has(name)) {
            Prompt::info(QStringLiteral("该功能尚未开放。"));
            return;
        }
        w = WindowRegistry::create(name, {}, nullptr);
        // Creation can still fail for a registered name; then nothing is shown.
        if (!w)
            return;
        followStatus(w);
    }
    // Show, raise and activate bring an already open window to the front as well.
    w->show();
    w->raise();
    w->activateWindow();
}

void TFMainFrm::searchCustomers()
{
    const int r = openWindow(QStringLiteral("TFSearchPerson"), {{QStringLiteral("bookMode"), false},
                                                                {QStringLiteral("envelopeMode"), false},
                                                                {QStringLiteral("groupMailMode"), false}});
    // The search window's return code picks a follow-up: printing covers or group e-mail; any
    // other code does nothing.
    if (r == SearchPrintCover)
        NowPrintCover();
    else if (r == SearchGroupEmail)
        nowGroupEmail();
}

void TFMainFrm::openOld(const QString &window)
{
    // Opens the legacy window only when the user agrees.
    if (Prompt::ask(kOldQuestion))
        openWindow(window);
}

int TFMainFrm::NowPrintCover()
{
    return openWindow(QStringLiteral("TFPrintCover"));
}

void TFMainFrm::nowGroupEmail()
{
    openWindow(QStringLiteral("TFGroupEmail"));
    // The waiting-mail count reloads whatever the window returned.
    statEmail();
}

void TFMainFrm::newSingleEmail()
{
    try {
        MailSignature::Setup setup = MailSignature::read();
        // Without a mail setup the account window opens once; the setup is read again and, if
        // still absent, nothing more happens.
        if (!setup.exists) {
            Prompt::warning(QStringLiteral("请先进行邮件设置！"));
            openWindow(QStringLiteral("TFManEmailAcount"));
            setup = MailSignature::read();
            if (!setup.exists)
                return;
        }
        const int r = openWindow(QStringLiteral("TFNewEmail"), {{QStringLiteral("editFlag"), QStringLiteral("-1")},
                                                                {QStringLiteral("designMode"), true},
                                                                {QStringLiteral("signature"), setup.html}});
        // Reloaded even when the editor was cancelled.
        statEmail();
        // startMailRun is optional; it runs only after an accepted message and only when set.
        if (r == QDialog::Accepted && ShellServices::instance().startMailRun)
            ShellServices::instance().startMailRun();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取邮件设置。\r\n") + e.message());
    }
}
void TFMainFrm::downloadSms()
{
    // Without right L5 nothing happens, silently.
    if (DataModule::instance().isForbidden(QStringLiteral("L5")))
        return;
    // Cancel ends here; Yes sets deleteAfter, No leaves it false.
    const Prompt::Answer a = Prompt::askYesNoCancel(QStringLiteral("下载完成后删除手机和SIM卡上的短信吗？"));
    if (a == Prompt::Cancel)
        return;
    const bool deleteAfter = a == Prompt::Yes;

    // The download runs on a worker; the window stays painted and shows how far it got.
    QProgressDialog progress(QStringLiteral("正在下载短信，请稍候……"), QString(), 0, 0, this);
    progress.setObjectName(QStringLiteral("smsDownloadProgress"));
    progress.setWindowTitle(QStringLiteral("下载短信息"));
    progress.setWindowModality(Qt::WindowModal);
    // No cancel button, so the download cannot be stopped from this dialog.
    progress.setCancelButton(nullptr);
    // Minimum duration 0 shows it at once; no auto-close or auto-reset keeps it up until hidden
    // below.
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    SmsInbox::Result result;
    bool finished = false;
    QEventLoop loop;
    // The finish callback may run inside start() itself; finished is then already true and the
    // loop is skipped, otherwise loop.exec() waits for it.
    SmsInbox::start(
        &progress, deleteAfter,
        [&progress](int done, int total) {
            // A negative total counts as 0 and done is clamped into 0..total, e.g. done 7 of total
            // 5 shows 5.
            progress.setMaximum(qMax(total, 0));
            progress.setValue(qBound(0, done, qMax(total, 0)));
        },
        [&](const SmsInbox::Result &r) {
            result = r;
            finished = true;
            loop.quit();
        });
    if (!finished) {
        progress.show();
        loop.exec();
    }
    progress.hide();

    // The communication window's memo keeps the report, with what could not be stored or deleted.
    DeviceHub &hub = DeviceHub::instance();
    if (!result.linked) {
        // The user reads the failure first, then what stood in the way (port missing, phone busy).
        QString why = QStringLiteral("初始化出错！");
        if (!result.error.isEmpty() && result.error != why)
            why += QStringLiteral("\r\n") + result.error;
        hub.emitLog(why);
        // The individual problems go to the log only, not into the warning box.
        for (const QString &problem : std::as_const(result.problems))
            hub.emitLog(problem);
        Prompt::warning(why);
        return;
    }
    const QString text = SmsInbox::resultText(result, deleteAfter);
    hub.emitLog(text);
    // The SMS counters reload after a linked download, also when nothing was read.
    refreshGroups(CounterRefresh::Sms);
    Prompt::info(text);
    // The received-SMS window opens only when at least one message was read.
    if (result.read > 0)
        openWindow(QStringLiteral("TFRecieveSms"), {{QStringLiteral("title"), kReceivedTitle}});
}

void TFMainFrm::phoneBook()
{
    const ShellServices &s = ShellServices::instance();
    // Without a downloadPhoneBook service nothing happens, silently.
    if (!s.downloadPhoneBook)
        return;
    QVariantMap args;
    // SM is used when no memory chooser is registered; a registered chooser supplies the memory
    // from its property, and cancelling it ends the action.
    QString memory = QStringLiteral("SM");
    if (WindowRegistry::has(QStringLiteral("TFDownPBDLG"))) {
        QWidget *w = WindowRegistry::create(QStringLiteral("TFDownPBDLG"), {}, this);
        auto *dlg = qobject_cast<QDialog *>(w);
        if (!dlg || dlg->exec() != QDialog::Accepted) {
            // The chooser has this as parent but is deleted at once on every path.
            delete w;
            return;
        }
        memory = dlg->property("memory").toString();
        delete w;
    }
    // openPhoneLink is optional; only a set one that fails stops the download.
    if (s.openPhoneLink && !s.openPhoneLink()) {
        Prompt::warning(QStringLiteral("下载电话簿出错！"));
        return;
    }
    // The memory name is passed in double quotes, e.g. SM becomes "SM".
    if (s.downloadPhoneBook(QLatin1Char('"') + memory + QLatin1Char('"')))
        openWindow(QStringLiteral("TFManPB"), {{QStringLiteral("title"), QStringLiteral("管理手机电话簿")}});
    else
        Prompt::warning(QStringLiteral("下载电话簿出错！"));
}

bool TFMainFrm::readDefaultNode(int *nodeId, QString *nodeName)
{
    try {
        const ShellQueries::DefaultNode node = ShellQueries::readDefaultNode();
        // An unreadable default reports error code 006 and then still goes on to the ok check.
        if (node.unreadable)
            Prompt::error(QStringLiteral("error code:006"));
        // On false the two outputs are left untouched.
        if (!node.ok)
            return false;
        *nodeId = node.id;
        *nodeName = node.name;
        return true;
    } catch (const DbError &e) {
        // Database errors are only logged; the caller then falls back as if there were no default.
        qWarning("default category: %s", qPrintable(e.message()));
        return false;
    }
}

std::optional<std::pair<qint64, QString>> TFMainFrm::onlyCategory()
{
    try {
        const CategoryTree tree; // a database without categories gets its first here
        // Exactly one category counts as no choice; none or several give nullopt.
        if (tree.nodes().size() == 1)
            return std::pair{tree.nodes().first().id, tree.nodes().first().name};
    } catch (const DbError &e) {
        qWarning("categories: %s", qPrintable(e.message()));
    }
    return std::nullopt;
}

void TFMainFrm::openByCardNo(const QString &cardNo)
{
    QList<int> ids;
    try {
        ids = ShellQueries::customersByCardNo(cardNo);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("查询卡号出错。\r\n") + e.message());
        return;
    }
    // Several customers with the card open the search filtered by it; one opens its editor; none
    // offers to add a customer with that card.
    if (ids.size() >= 2) {
        openWindow(QStringLiteral("TFSearchPerson"),
                   {{QStringLiteral("customNo"), cardNo}, {QStringLiteral("run"), true}});
    } else if (ids.size() == 1) {
        if (openWindow(QStringLiteral("TFEditPerson"), {{QStringLiteral("title"), QStringLiteral("编辑客户资料")},
                                                        {QStringLiteral("customId"), ids.first()}}) ==
            QDialog::Accepted)
            setDataChanged(true);
    } else if (Prompt::ask(QStringLiteral("卡号：") + cardNo +
                           QStringLiteral("不存在。\n\r\n\r添加该卡号到新记录吗？"))) {
        // The new customer starts with the card number filled in and the editor on page 4.
        addCustomer({{QStringLiteral("customNo"), cardNo}, {QStringLiteral("page"), 4}});
    }
}

void TFMainFrm::addCustomer(const QVariantMap &extra)
{
    QVariantMap args{{QStringLiteral("title"), QStringLiteral("添加客户")},
                     {QStringLiteral("mode"), QStringLiteral("append")}};
    // insert replaces existing keys, so extra may override title and mode as well as add to them.
    args.insert(extra);
    // -1 is never passed on; nodeId is inserted only when a default or single category was found.
    int node = -1;
    QString nodeName;
    if (readDefaultNode(&node, &nodeName)) {
        args.insert(QStringLiteral("nodeId"), node);
        args.insert(QStringLiteral("nodeName"), nodeName);
    } else if (const auto only = onlyCategory()) {
        // No default chosen, and no choice to make: a new database has just its first category.
        args.insert(QStringLiteral("nodeId"), only->first);
        args.insert(QStringLiteral("nodeName"), only->second);
    } else {
        // With neither, no nodeId is passed and the node name is a prompt to choose a category.
        args.insert(QStringLiteral("nodeName"), QStringLiteral("请选择目录"));
    }
    if (openWindow(QStringLiteral("TFEditPerson"), args) == QDialog::Accepted)
        setDataChanged(true);
}

bool TFMainFrm::hotKeysActive() const
{
    // Empty while nobody is logged in, false while the screen is locked.
    return !m_userName.isEmpty() && !m_locked;
}

void TFMainFrm::hotKeyF2()
{
    // Skips when an editor is already visible, so repeated F2 presses do not stack editors.
    if (!hotKeysActive() || windowOpen(QStringLiteral("TFEditPerson")))
        return;
    addCustomer();
}

void TFMainFrm::hotKeyF3()
{
    if (!hotKeysActive() || windowOpen(QStringLiteral("TFSearchPerson")))
        return;
    // Goes through runCommand, so F3 does nothing when the search item is missing from the lists
    // or disabled.
    runCommand(QStringLiteral("customers.search"));
}

void TFMainFrm::hotKeyF6()
{
    if (!hotKeysActive())
        return;
    showFromTray();
    // Cleared first so a number from an earlier call is not reused; only an accepted card window
    // that handed back a non-empty number through setHandedCardNo leads to the lookup.
    m_handedCardNo.clear();
    if (openWindow(QStringLiteral("TFInputCardSN"),
                   {{QStringLiteral("receiver"), QVariant::fromValue<QObject *>(this)}}) == QDialog::Accepted &&
        !m_handedCardNo.isEmpty())
        openByCardNo(m_handedCardNo);
}

void TFMainFrm::checkVersion()
{
    try {
        const ShellQueries::VersionCheck c = ShellQueries::checkVersionReminder(today());
        // NoRow warns; Ask offers the check with the last check date and the days since; any other
        // kind does nothing.
        if (c.kind == ShellQueries::VersionCheck::NoRow) {
            Prompt::warning(QStringLiteral("版本信息错误"));
        } else if (c.kind == ShellQueries::VersionCheck::Ask) {
            if (Prompt::ask(QStringLiteral("您上次检查新版本的时间为：%1\r\n距今天已有 %2 天\r\n现在检查新版本？")
                                .arg(Dates::display(c.lastCheck))
                                .arg(c.days),
                            QStringLiteral("检查新版本提示")))
                openWindow(QStringLiteral("TFCheckVer"));
        }
    } catch (const DbError &e) {
        // Database errors are only logged; no prompt is shown.
        qWarning("version reminder: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::placeOnScreen(const QRect &available)
{
    // The frame is known once the window is mapped; before that, room for common decorations.
    QMargins frame(8, 32, 8, 8);
    if (isVisible() && windowHandle() && !windowHandle()->frameMargins().isNull())
        frame = windowHandle()->frameMargins();
    // inner is the room left for the client area once the frame is taken off.
    const QRect inner = available.marginsRemoved(frame);
    // The minimum is capped to the room, e.g. a 1366x728 area with the default frame leaves
    // 1350x688, so 1000x640 stays.
    setMinimumSize(QSize(1000, 640).boundedTo(inner.size()));
    const QSize wanted(1280, 800);
    // If 1280x800 does not fit the window fills the room and is maximised, e.g. a 1280x1024 area
    // leaves 1264 wide and maximises.
    if (wanted.width() > inner.width() || wanted.height() > inner.height()) {
        setGeometry(inner);
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    // A fitting size clears any earlier maximised state before resizing.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(wanted);
    // Centres the client size plus frame, e.g. 1296x840 with the default margins, on the centre of
    // the area.
    move(available.center() -
         QRect(QPoint(), wanted + QSize(frame.left() + frame.right(), frame.top() + frame.bottom())).center());
}

void TFMainFrm::showFromTray()
{
    const QWidget *modal = QApplication::activeModalWidget();
    // Does nothing while locked or while the login dialog is the active modal window.
    if (m_locked || (modal && modal->objectName() == QLatin1String("TFLogin")))
        return;
    // showNormal() would also take a maximised window out of its maximised state.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Show, raise and activate bring a hidden window back and to the front.
    show();
    raise();
    activateWindow();
}

void TFMainFrm::hideToTray()
{
    // The tray greeting shows only while ShellHotKeys still exists.
    if (m_hotKeys)
        m_hotKeys->showHiddenMessage();
    hide();
}

void TFMainFrm::exitSystem()
{
    if (!Prompt::ask(QStringLiteral("确定要退出吗？")))
        return;
    // While the screen is locked nobody is logged in to take a backup.
    if (m_dataChanged && !m_locked && !DataModule::instance().isForbidden(QStringLiteral("L12")) &&
        Prompt::ask(QStringLiteral("客户资料已变更，进行备份吗？")))
        backupDatabase();
    // Lets closeEvent pass the close through.
    m_exitConfirmed = true;
    close();
}

void TFMainFrm::endSession()
{
    // Closes without asking or offering a backup.
    m_exitConfirmed = true;
    close();
}

void TFMainFrm::closeEvent(QCloseEvent *event)
{
    // Every close hides to the tray first; without confirmation the close is ignored, so the title
    // bar's close button only hides the window.
    hideToTray();
    if (!m_exitConfirmed) {
        event->ignore();
        return;
    }
    // With jobs running the user must agree again; a refusal clears the confirmation, so a later
    // close only hides.
    if (BackgroundJobs::anyRunning(true) && !Prompt::ask(QStringLiteral("系统正在处理数据，确定要退出吗？"))) {
        m_exitConfirmed = false;
        event->ignore();
        return;
    }
    // Both senders are stopped and their threads waited for before the database goes away.
    BackgroundJobs::stopAll();
    event->accept();
    // The tray icon is hidden as well, so it does not stay after the window is gone.
    m_hotKeys->trayIcon()->hide();
    // Ending the application is left to whoever receives exitRequested.
    emit exitRequested();
}
