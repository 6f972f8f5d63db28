/*
 * Builds and drives the main window: a banner with shortcuts, six picture buttons that switch a
 * stack of six icon lists, and a dashboard of clickable counters. List items and menu actions open
 * windows by name through WindowRegistry. updateAvailability disables any item whose window or
 * service is missing, and applyRights, run after each log-in, rebuilds the lists and then removes
 * what the user's rights forbid. Counters refresh in groups, called directly or asked for by
 * CounterRefresh over queued connections. Closing only hides the window to the tray until
 * exitSystem or endSession confirms the exit. An application-wide event filter feeds key presses
 * to a card-reader buffer.
 */
#include "app/ui/TFMainFrm.h"

#include "app/BackgroundJobs.h"
#include "app/CounterRefresh.h"
#include "app/DashboardCounts.h"
#include "app/Session.h"
#include "app/ShellQueries.h"
#include "app/ShellServices.h"
#include "app/ui/IconPainter.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/Dates.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// Tooltip for any list item or action that itemAvailable rejects; available ones get an empty
// tooltip.
const QString kNotOpen = QStringLiteral("尚未开放");
// Asked by openOld before any of the old sales windows opens; answering no leaves the window
// closed.
const QString kOldQuestion = QStringLiteral("该功能是为与以前版本兼容保留，强烈推荐使用进销存中的相关功能！\r\n\r\n新版"
                                            "进销存的入口：点击主界面的图标按钮“进销存”即可进入。"
                                            "\r\n\r\n继续使用旧版本吗？");
// A page of daily life services; only http(s) links are ever opened.
const QUrl kLifeUrl(QStringLiteral("https://www.hao123.com/"));

// A label that reacts like a link: maroon and bold under the mouse.
class ClickLabel : public QLabel
{
public:
    // light chooses white text for the blue banner; otherwise the text is dark blue, as on the
    // white dashboard.
    ClickLabel(const QString &text, QWidget *parent, bool light)
        : QLabel(text, parent)
        , m_light(light)
    {
        setCursor(Qt::PointingHandCursor);
        restyle(false);
    }
    // Left empty, a click does nothing. Each caller sets the callbacks after creating the label.
    std::function<void()> onClick;
    std::function<void()> onDoubleClick;

protected:
    void enterEvent(QEnterEvent *) override { restyle(true); }
    void leaveEvent(QEvent *) override { restyle(false); }
    // Disabling turns the label grey at once. Re-enabling restores the normal colour, not the
    // hover colour.
    void changeEvent(QEvent *e) override
    {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::EnabledChange)
            restyle(false);
    }
    // Acts on release, and only when the release lands inside the label. Pressing and then
    // dragging off therefore cancels the click, as it would on a button.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && isEnabled() && rect().contains(e->position().toPoint()) && onClick)
            onClick();
    }
    // The company title uses this, and has no single-click action.
    void mouseDoubleClickEvent(QMouseEvent *) override
    {
        if (isEnabled() && onDoubleClick)
            onDoubleClick();
    }

private:
    // Disabled wins over hover: enterEvent calls restyle(true) in any state, and a disabled label
    // still stays grey.
    void restyle(bool hover)
    {
        if (!isEnabled())
            setStyleSheet(QStringLiteral("color: #9e9e9e;"));
        else if (hover)
            setStyleSheet(QStringLiteral("color: #800000; font-weight: bold;"));
        else
            setStyleSheet(m_light ? QStringLiteral("color: white;") : QStringLiteral("color: #1f3b57;"));
    }
    bool m_light;
};
} // namespace

TFMainFrm::TFMainFrm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFMainFrm"));
    // m_now gives wall-clock time for the greeting. m_keyMsecs is a steady timer counting from
    // construction, and it times key presses for the card buffer.
    m_now = [] { return QDateTime::currentDateTime(); };
    auto steady = std::make_shared<QElapsedTimer>();
    steady->start();
    m_keyMsecs = [steady] { return steady->elapsed(); };
    setWindowIcon(IconPainter::appIcon());

    // Order matters. buildUi creates the lists that buildLists fills, and buildMenus creates the
    // actions that updateAvailability, called from buildLists, walks through. PopupMenu1 must
    // exist before the tray icon takes it.
    buildUi();
    buildMenus();
    buildLists();

    // A ChangDBFlag.ini file in the program folder asks for the database chooser at start. The
    // zero-delay timer opens it once the event loop runs, not in the middle of construction.
    if (QFile::exists(AppHome::filePath(QStringLiteral("ChangDBFlag.ini"))) &&
        WindowRegistry::has(QStringLiteral("TFSelectDB")))
        QTimer::singleShot(0, this, [this] { openWindow(QStringLiteral("TFSelectDB")); });
    // An empty or blank company name keeps the banner's placeholder text.
    const QString company = DataModule::instance().getTitleName().trimmed();
    if (!company.isEmpty())
        AALTitle->setText(company);
    setSharedMarker(QString());
    refreshAll();
    // m_userName is still empty at this point; setUserName writes the greeting again after log-in.
    lblToday->setText(DashboardCounts::greeting(m_userName, m_now()));

    trayIcon = new QSystemTrayIcon(IconPainter::appIcon(), this);
    trayIcon->setToolTip(DataModule::productName());
    // The tray menu is PopupMenu1, whose actions are in m_actions, so their enabled state is
    // checked again each time it opens.
    trayIcon->setContextMenu(PopupMenu1);
    // Single and double clicks on the tray icon both bring the window back; other activation
    // reasons are left to Qt.
    connect(trayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::DoubleClick)
            showFromTray();
    });
    trayIcon->show();

    // Application shortcuts stand in for system-wide hot keys; they work while any window of the program
    // is active, and only with a user logged in and the screen not locked.
    const auto hotKey = [this](Qt::Key key, void (TFMainFrm::*slot)()) {
        // The shortcut fires in every state; each slot checks hotKeysActive itself.
        auto *s = new QShortcut(QKeySequence(key), this);
        s->setContext(Qt::ApplicationShortcut);
        connect(s, &QShortcut::activated, this, slot);
    };
    hotKey(Qt::Key_F2, &TFMainFrm::hotKeyF2);
    hotKey(Qt::Key_F3, &TFMainFrm::hotKeyF3);
    hotKey(Qt::Key_F6, &TFMainFrm::hotKeyF6);

    // Queued connections make a refresh asked for inside another window's handler run after that
    // handler returns, in this object's thread.
    connect(&CounterRefresh::instance(), &CounterRefresh::refreshRequested, this, &TFMainFrm::refreshGroups,
            Qt::QueuedConnection);
    connect(
        &CounterRefresh::instance(), &CounterRefresh::dataChangedRequested, this, [this] { setDataChanged(true); },
        Qt::QueuedConnection);
    // Every key press in the application passes through eventFilter. The destructor removes the
    // filter again.
    qApp->installEventFilter(this);
}

TFMainFrm::~TFMainFrm()
{
    qApp->removeEventFilter(this);
    // Persistent windows are created without a parent, so nothing else deletes them. QPointer
    // gives null for any window that is already gone, and deleting null does nothing.
    for (const QPointer<QWidget> &w : std::as_const(m_persistent))
        delete w.data();
}

QString TFMainFrm::getApplicationPath() const
{
    return AppHome::path();
}

void TFMainFrm::setSharedMarker(const QString &marker)
{
    m_sharedMarker = marker;
    // With an empty marker the title is the product name, 单机版 and the version, joined with nothing
    // in between.
    setWindowTitle(DataModule::productName() + QStringLiteral("单机版") + DataModule::programVersion() + marker);
}

void TFMainFrm::buildUi()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    // The picture property lets these rules style only the six picture buttons and leave other
    // tool buttons alone.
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
    AALTitle = new ClickLabel(QStringLiteral("您的公司名称(请在系统设置里面填写)"), banner, true);
    AALTitle->setObjectName(QStringLiteral("AALTitle"));
    QFont tf = AALTitle->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.6);
    tf.setBold(true);
    AALTitle->setFont(tf);
    // AALTitle is created as a ClickLabel just above, which is what makes this cast valid.
    static_cast<ClickLabel *>(AALTitle)->onDoubleClick = [this] { openWindow(QStringLiteral("TFEditComapny")); };
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(20, 8, 20, 8);
    bannerRow->addWidget(AALTitle);
    bannerRow->addStretch();
    // The tile and its caption get the same action, so clicking either one runs it. The caption is
    // returned so that its text can be updated later.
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
    // The waiting-SMS window is kept alive between openings through showPersistent, while the
    // waiting-mail window below opens through openWindow.
    lblWaitSms = shortcut(QStringLiteral("信"), QColor(0x43a047), QStringLiteral("待发短信(0条)"), "lblWaitSms",
                          [this] { showPersistent(QStringLiteral("TFSmsState")); });
    lblWaitEmail =
        shortcut(QStringLiteral("邮"), QColor(0xfb8c00), QStringLiteral("待发邮件(0封)"), "lblWaitEmail", [this] {
            // The mail count on the banner is read again only when the waiting-mail window is
            // accepted.
            if (openWindow(QStringLiteral("TFWaitEmail")) == QDialog::Accepted)
                statEmail();
        });
    shortcut(QStringLiteral("日"), QColor(0x8e24aa), QStringLiteral("日程安排"), "lblSchedule",
             [this] { showPersistent(QStringLiteral("TFMySch")); });
    shortcut(QStringLiteral("关"), QColor(0xe53935), QStringLiteral("关闭"), "lblClose", [this] { exitSystem(); });

    lblToday = new QLabel(central);
    lblToday->setObjectName(QStringLiteral("lblToday"));
    QFont gf = lblToday->font();
    gf.setPointSizeF(gf.pointSizeF() * 1.15);
    lblToday->setFont(gf);
    lblToday->setStyleSheet(QStringLiteral("color: #1f3b57; padding: 6px 4px;"));

    // Picture buttons.
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    const struct {
        QToolButton **button;
        const char *name;
        QString text, glyph;
        QColor color;
    } pics[] = {
        {&imgCustom, "imgCustom", QStringLiteral("客户管理"), QStringLiteral("客"), QColor(0x1e88e5)},
        {&imgSms, "imgSms", QStringLiteral("短信管理"), QStringLiteral("信"), QColor(0x43a047)},
        {&imgEmail, "imgEmail", QStringLiteral("邮件管理"), QStringLiteral("邮"), QColor(0xfb8c00)},
        {&imgOther, "imgOther", QStringLiteral("辅助工具"), QStringLiteral("具"), QColor(0x00897b)},
        {&ImgJXC, "ImgJXC", QStringLiteral("进销存"), QStringLiteral("货"), QColor(0x5e35b1)},
        {&imgPayout, "imgPayout", QStringLiteral("收支管理"), QStringLiteral("支"), QColor(0xd81b60)},
    };
    // kind numbers the buttons from 1 in table order and is captured by value, so button n calls
    // showListView(n), which matches the order used in list().
    int kind = 1;
    for (const auto &p : pics) {
        auto *b = new QToolButton(central);
        b->setObjectName(QLatin1String(p.name));
        b->setProperty("picture", true);
        b->setCheckable(true);
        b->setText(p.text);
        QIcon icon;
        icon.addPixmap(IconPainter::tile(p.glyph, p.color, 48), QIcon::Normal, QIcon::Off);
        // The On pixmap is drawn with the extra flag, so a checked button shows a different tile.
        icon.addPixmap(IconPainter::tile(p.glyph, p.color, 48, true), QIcon::Normal, QIcon::On);
        b->setIcon(icon);
        b->setIconSize(QSize(44, 44));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setMinimumSize(96, 78);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        connect(b, &QToolButton::clicked, this, [this, kind] { showListView(kind); });
        *p.button = b;
        // m_pictureButtons keeps table order, so index i belongs to kind i + 1 in showListView.
        m_pictureButtons << b;
        buttons->addWidget(b);
        ++kind;
    }
    buttons->addStretch();

    // The six lists, one visible at a time.
    m_lists = new QStackedWidget(central);
    m_lists->setMinimumWidth(530);
    // Lists are added to the stack in the same order as the kinds of the picture buttons.
    const auto makeList = [&](const char *name) {
        auto *lv = new QListWidget(m_lists);
        lv->setObjectName(QLatin1String(name));
        lv->setViewMode(QListView::IconMode);
        lv->setGridSize(QSize(120, 80));
        lv->setIconSize(QSize(40, 40));
        lv->setMovement(QListView::Static);
        lv->setResizeMode(QListView::Adjust);
        lv->setWordWrap(true);
        lv->setSelectionMode(QAbstractItemView::SingleSelection);
        // itemActivated fires on double-click or Enter. Disabled items are ignored here, and
        // runItem checks again.
        connect(lv, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) {
            if (item && (item->flags() & Qt::ItemIsEnabled))
                runItem(item->text());
        });
        m_lists->addWidget(lv);
        return lv;
    };
    lvManCustom = makeList("lvManCustom");
    lvSMS = makeList("lvSMS");
    lvEmail = makeList("lvEmail");
    lvTools = makeList("lvTools");
    LvJxc = makeList("LvJxc");
    lvPayout = makeList("lvPayout");

    // Dashboard.
    auto *dash = new QFrame(central);
    dash->setObjectName(QStringLiteral("dashboard"));
    auto *dashBox = new QVBoxLayout(dash);
    dashBox->setContentsMargins(14, 10, 14, 10);
    auto *heading = new QLabel(QStringLiteral("业务概况"), dash);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.1);
    heading->setFont(hf);
    heading->setStyleSheet(QStringLiteral("color: #1f5f99;"));
    dashBox->addWidget(heading);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    const struct {
        const char *names[3];
        QString kind;
    } rows[] = {
        {{"lblTodayCustom", "lblWeekCustom", "lblMonthCustom"}, QStringLiteral("custom")},
        {{"lblTodayHis", "lblWeekHis", "lblMonthHis"}, QStringLiteral("history")},
        {{"lblTodaySale", "lblWeekSale", "lblMonthSale"}, QStringLiteral("sale")},
        {{"lblTodaySms", "lblWeekSms", "lblMonthSms"}, QStringLiteral("sms")},
        {{"lblTodayEmail", "lblWeekEmail", "lblMonthEmail"}, QStringLiteral("email")},
    };
    // r counts rows. The two call counters go on the row after the five three-period rows, at
    // columns 0 and 1.
    int r = 0;
    for (const auto &row : rows) {
        // The column equals the period: 0, 1 and 2 are today, this week and this month in
        // openCounterWindow.
        for (int period = 0; period < 3; ++period) {
            const QString kindName = row.kind;
            grid->addWidget(
                makeCounter(row.names[period], [this, kindName, period] { openCounterWindow(kindName, period); }), r,
                period);
        }
        ++r;
    }
    grid->addWidget(makeCounter("lblTodayTel", [this] { openCounterWindow(QStringLiteral("incall"), 0); }), r, 0);
    grid->addWidget(makeCounter("lblTodayCall", [this] { openCounterWindow(QStringLiteral("outcall"), 0); }), r, 1);
    dashBox->addLayout(grid);
    auto *line = new QFrame(dash);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #d6dee8;"));
    dashBox->addWidget(line);
    lblTotal1 = new QLabel(dash);
    lblTotal1->setObjectName(QStringLiteral("lblTotal1"));
    lblTotal2 = new QLabel(dash);
    lblTotal2->setObjectName(QStringLiteral("lblTotal2"));
    dashBox->addWidget(lblTotal1);
    dashBox->addWidget(lblTotal2);
    auto *rewardRow = new QHBoxLayout;
    rewardRow->setSpacing(2);
    // Stays hidden until refreshSaleCounts finds at least one sale this month.
    lblGuerdon = new QLabel(QStringLiteral("奖励："), dash);
    lblGuerdon->setObjectName(QStringLiteral("lblGuerdon"));
    lblGuerdon->setToolTip(QStringLiteral("月奖励，销售一笔奖励一钱包，五钱包换一钻石"));
    lblGuerdon->setVisible(false);
    rewardRow->addWidget(lblGuerdon);
    // Eighteen fixed slots for reward pictures. refreshSaleCounts fills them from the left and
    // clears the rest.
    for (int i = 1; i <= 18; ++i) {
        auto *img = new QLabel(dash);
        img->setObjectName(QStringLiteral("Image%1").arg(i));
        img->setFixedSize(18, 18);
        rewardImages << img;
        rewardRow->addWidget(img);
    }
    rewardRow->addStretch();
    dashBox->addLayout(rewardRow);
    dashBox->addStretch();

    auto *body = new QHBoxLayout;
    body->setContentsMargins(14, 4, 14, 10);
    body->setSpacing(14);
    body->addLayout(buttons);
    // The lists and the dashboard share the spare width equally, and the button column keeps its
    // fixed width.
    body->addWidget(m_lists, 1);
    body->addWidget(dash, 1);

    auto *page = new QVBoxLayout(central);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(banner);
    auto *greet = new QHBoxLayout;
    greet->setContentsMargins(18, 6, 18, 0);
    greet->addWidget(lblToday);
    page->addLayout(greet);
    page->addLayout(body, 1);

    auto *hint = new QLabel(QStringLiteral("F2 添加客户　F3 客户查询　F6 会员卡"), this);
    hint->setObjectName(QStringLiteral("lblHotKeys"));
    statusBar()->addPermanentWidget(hint);
    setMinimumSize(1000, 640);
}

QLabel *TFMainFrm::makeCounter(const char *name, std::function<void()> onClick)
{
    // Counters are parented to the central widget and found later by object name through
    // m_counters; a repeated name would replace the earlier entry in the map.
    auto *l = new ClickLabel(QString(), centralWidget(), false);
    l->setObjectName(QLatin1String(name));
    l->onClick = std::move(onClick);
    m_counters.insert(QLatin1String(name), l);
    return l;
}

QLabel *TFMainFrm::counter(const QString &objectName) const
{
    // Returns null for a name that no counter has.
    return m_counters.value(objectName);
}

void TFMainFrm::setCounter(const char *name, const QString &text)
{
    // Unknown names are ignored.
    if (QLabel *l = m_counters.value(QLatin1String(name)))
        l->setText(text);
}

QAction *TFMainFrm::addMenuAction(QMenu *menu, const QString &caption, const QString &window, std::function<void()> run)
{
    QAction *a = menu->addAction(caption);
    // The action text is the key in m_actions, so of two actions with the same caption only the
    // last stays in the map.
    connect(a, &QAction::triggered, this, [run] { run(); });
    m_actions.insert(caption, a);
    // An action with no window name is judged by itemAvailable only through its special captions,
    // and otherwise counts as always available.
    if (!window.isEmpty())
        m_actionWindows.insert(a, window);
    return a;
}

QAction *TFMainFrm::action(const QString &caption) const
{
    return m_actions.value(caption);
}

void TFMainFrm::buildMenus()
{
    // open(w) builds a callback that opens window w and ignores its result.
    const auto open = [this](const QString &w) { return [this, w] { openWindow(w); }; };
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件管理(&F)"));
    file->setToolTipsVisible(true);
    addMenuAction(file, QStringLiteral("导入客户资料(&I)"), QStringLiteral("TFNewImport"), [this] {
        // A successful import refreshes only the customer counters and the totals.
        if (openWindow(QStringLiteral("TFNewImport")) == QDialog::Accepted) {
            setDataChanged(true);
            refreshGroups(CounterRefresh::Customers | CounterRefresh::Totals);
        }
    });
    addMenuAction(file, QStringLiteral("切换数据库(&G)"), QStringLiteral("TFSelectDB"), [this] {
        if (openWindow(QStringLiteral("TFSelectDB")) == QDialog::Accepted)
            refreshAll();
    });
    // Kept so that applyRights can hide it together with the backup and restore actions.
    m_backupSeparator = file->addSeparator();
    // A forbidden L12 makes the click do nothing, even when the action is reached.
    const auto backup = [this] {
        if (DataModule::instance().isForbidden(QStringLiteral("L12")))
            return;
        if (openWindow(QStringLiteral("TFSelectBack")) == QDialog::Accepted)
            setDataChanged(false);
    };
    addMenuAction(file, QStringLiteral("备份数据库(&B)"), QStringLiteral("TFSelectBack"), backup);
    addMenuAction(file, QStringLiteral("恢复数据库(&R)"), QStringLiteral("TFRestoreDB"), [this] {
        if (!DataModule::instance().isForbidden(QStringLiteral("L12")) &&
            openWindow(QStringLiteral("TFRestoreDB")) == QDialog::Accepted)
            refreshAll();
    });
    file->addSeparator();
    addMenuAction(file, QStringLiteral("管理用户权限(&U)"), QStringLiteral("TFManUserRight"), [this] {
        if (!DataModule::instance().isForbidden(QStringLiteral("L11")))
            openWindow(QStringLiteral("TFManUserRight"));
    });
    addMenuAction(file, QStringLiteral("修改密码(&C)"), QStringLiteral("TFChangePass"),
                  open(QStringLiteral("TFChangePass")));
    // Goes through F6's path, including its hotKeysActive check, so from the menu it also does
    // nothing while no user is logged in or the screen is locked.
    addMenuAction(file, QStringLiteral("查询会员卡号"), QStringLiteral("TFInputCardSN"), [this] { hotKeyF6(); });
    addMenuAction(file, QStringLiteral("手机号码薄"), QString(), [this] { phoneBook(); });
    // Disabled here and skipped by updateAvailability, so it never becomes enabled.
    addMenuAction(file, QStringLiteral("设备信息(&I)"), QString(), [] {})->setEnabled(false);
    file->addSeparator();
    addMenuAction(file, QStringLiteral("退出系统(&X)"), QString(), [this] { exitSystem(); });

    QMenu *setup = menuBar()->addMenu(QStringLiteral("系统设置(&S)"));
    setup->setToolTipsVisible(true);
    addMenuAction(setup, QStringLiteral("通讯设置(&C)"), QStringLiteral("TFComSetup"),
                  open(QStringLiteral("TFComSetup")));
    addMenuAction(setup, QStringLiteral("邮件设置(&M)"), QStringLiteral("TFManEmailAcount"),
                  open(QStringLiteral("TFManEmailAcount")));
    addMenuAction(setup, QStringLiteral("公司名称设置"), QStringLiteral("TFEditComapny"), [this] {
        // Only a non-empty company name replaces the banner text.
        if (openWindow(QStringLiteral("TFEditComapny")) == QDialog::Accepted &&
            !DataModule::instance().getTitleName().isEmpty())
            AALTitle->setText(DataModule::instance().getTitleName());
    });
    addMenuAction(setup, QStringLiteral("测试手机连接(&T)"), QString(), [] {
        // An unset openPhoneLink counts as a failed test; updateAvailability also keeps the action
        // disabled in that case.
        const auto &link = ShellServices::instance().openPhoneLink;
        if (link && link())
            Prompt::info(QStringLiteral("连接成功。"));
        else
            Prompt::warning(QStringLiteral("连接失败！\r请检查端口设置、手机设置等。"));
    });

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->setToolTipsVisible(true);
    addMenuAction(help, QStringLiteral("帮助主题(&T)"), QString(), [] {
        const QString path = AppHome::filePath(QStringLiteral("Help.chm"));
        // The help file is handed to the desktop's handler for its type; a missing file or a
        // refused open shows the full path.
        if (!QFile::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
            Prompt::warning(QStringLiteral("找不到帮助文件：") + path);
    });
    addMenuAction(help, QStringLiteral("检测新版本(&C)"), QStringLiteral("TFCheckVer"),
                  open(QStringLiteral("TFCheckVer")));
    QAction *about =
        addMenuAction(help, QStringLiteral("关于(&A)"), QStringLiteral("TFabout"), open(QStringLiteral("TFabout")));

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setToolTipsVisible(true);
    addMenuAction(PopupMenu1, QStringLiteral("打开(&O)"), QString(), [this] { showFromTray(); });
    PopupMenu1->addSeparator();
    addMenuAction(PopupMenu1, QStringLiteral("锁定界面设置(&S)"), QStringLiteral("TFLockMain"),
                  open(QStringLiteral("TFLockMain")));
    // Added directly rather than through addMenuAction, but still put in m_actions, so
    // updateAvailability enables it only when lockScreen is set.
    QAction *lockNow = PopupMenu1->addAction(QStringLiteral("立即锁定界面(&L)"));
    m_actions.insert(lockNow->text(), lockNow);
    connect(lockNow, &QAction::triggered, this, [] {
        if (ShellServices::instance().lockScreen)
            ShellServices::instance().lockScreen();
    });
    // The same about action appears in both the help menu and the tray menu.
    PopupMenu1->addAction(about);
    PopupMenu1->addSeparator();
    QAction *quit = PopupMenu1->addAction(QStringLiteral("退出(&X)"));
    // Registered with no window, so itemAvailable keeps it always enabled.
    m_actions.insert(quit->text(), quit);
    connect(quit, &QAction::triggered, this, &TFMainFrm::exitSystem);

    // Availability is checked again each time one of these menus opens, so windows or services
    // registered after start show up without a rebuild.
    for (QMenu *m : {file, setup, help, PopupMenu1})
        connect(m, &QMenu::aboutToShow, this, &TFMainFrm::updateAvailability);
}

void TFMainFrm::buildLists()
{
    const QColor blue(0x1e88e5), green(0x43a047), orange(0xfb8c00), teal(0x00897b), purple(0x5e35b1), pink(0xd81b60);
    // Each entry gives the caption, the glyph for the tile and the window it opens; an empty
    // window marks an entry handled by a service or by runItem itself.
    fillList(lvManCustom,
             {{QStringLiteral("客户资料维护"), QStringLiteral("维"), QStringLiteral("TFManPerson")},
              {QStringLiteral("客户资料查询"), QStringLiteral("查"), QStringLiteral("TFSearchPerson")},
              {QStringLiteral("交流记录管理"), QStringLiteral("记"), QStringLiteral("TFCustomHistory")},
              {QStringLiteral("交流记录查询"), QStringLiteral("询"), QStringLiteral("TFSearchHistory")},
              {QStringLiteral("客户类型统计"), QStringLiteral("统"), QStringLiteral("TFCustomStat")},
              {QStringLiteral("按企业分类"), QStringLiteral("企"), QStringLiteral("TFCompanyUser")},
              {QStringLiteral("客户类型设置"), QStringLiteral("类"), QStringLiteral("TFManType")},
              {QStringLiteral("来电查询"), QStringLiteral("电"), QStringLiteral("TFSearchTel")}},
             blue);
    fillList(lvSMS,
             {{QStringLiteral("单条发送短信"), QStringLiteral("单"), QStringLiteral("TFSendOneSms")},
              {QStringLiteral("按组群发短信"), QStringLiteral("群"), QStringLiteral("TFGroupSend")},
              {QStringLiteral("已收短信"), QStringLiteral("收"), QStringLiteral("TFRecieveSms")},
              {QStringLiteral("已发短信"), QStringLiteral("发"), QStringLiteral("TFLogQry")},
              {QStringLiteral("下载短信息"), QStringLiteral("下"), QString()},
              {QStringLiteral("短信库"), QStringLiteral("库"), QStringLiteral("TFManSmsLib")},
              {QStringLiteral("自动生成号码"), QStringLiteral("号"), QStringLiteral("TFAutoGen")}},
             green);
    fillList(lvEmail,
             {{QStringLiteral("单条发送邮件"), QStringLiteral("单"), QStringLiteral("TFNewEmail")},
              {QStringLiteral("批量发送邮件"), QStringLiteral("批"), QStringLiteral("TFGroupEmail")},
              {QStringLiteral("已发邮件"), QStringLiteral("发"), QStringLiteral("TFAlreadyEmail")},
              {QStringLiteral("待发邮件"), QStringLiteral("待"), QStringLiteral("TFWaitEmail")}},
             orange);
    fillList(lvTools,
             {{QStringLiteral("销售记录管理(旧)"), QStringLiteral("旧"), QStringLiteral("TFCustomSale")},
              {QStringLiteral("销售记录查询(旧)"), QStringLiteral("旧"), QStringLiteral("TFSearchSale")},
              {QStringLiteral("销售记录统计(旧)"), QStringLiteral("旧"), QStringLiteral("TFStatSale")},
              {QStringLiteral("网络客服辅助工具"), QStringLiteral("聊"), QStringLiteral("TFQuickChat")},
              {QStringLiteral("打印信封"), QStringLiteral("封"), QStringLiteral("TFPrintCover")},
              {QStringLiteral("打印快递单"), QStringLiteral("递"), QStringLiteral("TFPrintExpress")},
              {QStringLiteral("电话手机来路查询"), QStringLiteral("源"), QStringLiteral("TFTELFrom")},
              {QStringLiteral("万年历"), QStringLiteral("历"), QStringLiteral("TFCnCal")},
              {QStringLiteral("日志记事薄"), QStringLiteral("志"), QStringLiteral("TFManNotes")},
              {QStringLiteral("衣食住行"), QStringLiteral("行"), QString()}},
             teal);
    fillList(LvJxc,
             {{QStringLiteral("商品信息"), QStringLiteral("商"), QStringLiteral("TFManGoodsLib")},
              {QStringLiteral("产品入库"), QStringLiteral("入"), QStringLiteral("TFManGoodsBuy")},
              {QStringLiteral("销售登记"), QStringLiteral("登"), QStringLiteral("TFEditGoodsSale")},
              {QStringLiteral("销售管理"), QStringLiteral("销"), QStringLiteral("TFManGoodsSale")},
              {QStringLiteral("销售统计"), QStringLiteral("统"), QStringLiteral("TFStatWin")},
              {QStringLiteral("销售明细查询"), QStringLiteral("细"), QStringLiteral("TFSearchGoodsSale")},
              {QStringLiteral("利润分析"), QStringLiteral("利"), QStringLiteral("TFGainStat")},
              {QStringLiteral("供应商信息"), QStringLiteral("供"), QStringLiteral("TFManProvider")}},
             purple);
    fillList(lvPayout,
             {{QStringLiteral("支出项目维护"), QStringLiteral("项"), QStringLiteral("TFManPayoutName")},
              {QStringLiteral("支出管理"), QStringLiteral("支"), QStringLiteral("TFManPayoutList")},
              {QStringLiteral("支出项目统计"), QStringLiteral("计"), QStringLiteral("TFStatPayout")},
              {QStringLiteral("月份支出统计"), QStringLiteral("月"), QStringLiteral("TFStatPayoutMonth")},
              {QStringLiteral("其它收入管理"), QStringLiteral("收"), QStringLiteral("TFManIncomeList")}},
             pink);
    // Without old sales data the three old sales entries are removed from the tools list.
    if (!DataModule::instance().hasOldSales()) {
        removeItem(lvTools, QStringLiteral("销售记录管理(旧)"));
        removeItem(lvTools, QStringLiteral("销售记录查询(旧)"));
        removeItem(lvTools, QStringLiteral("销售记录统计(旧)"));
    }
    updateAvailability();
    // Only the first build selects the customer list. Later rebuilds from applyRights keep
    // whichever list was on show, as long as m_currentList is not 0.
    if (m_currentList == 0)
        showListView(1);
}

void TFMainFrm::fillList(QListWidget *lv, const QList<Item> &items, const QColor &color)
{
    // Clearing first lets buildLists run again without duplicating items. The window name goes in
    // UserRole, where runItem and updateAvailability read it back.
    lv->clear();
    for (const Item &it : items) {
        auto *item = new QListWidgetItem(IconPainter::tileIcon(it.glyph, color), it.caption, lv);
        item->setData(Qt::UserRole, it.window);
        item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
}

// Special captions depend on a service, or for the phone book on a service and a registered
// window. Any other caption is available when it names no window or that window is registered. For
// example, 下载短信息 is enabled only while ShellServices has downloadSms set.
bool TFMainFrm::itemAvailable(const QString &caption, const QString &window) const
{
    const ShellServices &s = ShellServices::instance();
    if (caption == QStringLiteral("衣食住行"))
        return true;
    if (caption == QStringLiteral("下载短信息"))
        return bool(s.downloadSms);
    if (caption == QStringLiteral("手机号码薄"))
        return bool(s.downloadPhoneBook) && WindowRegistry::has(QStringLiteral("TFManPB"));
    if (caption == QStringLiteral("测试手机连接(&T)"))
        return bool(s.openPhoneLink);
    if (caption == QStringLiteral("立即锁定界面(&L)"))
        return bool(s.lockScreen);
    return window.isEmpty() || WindowRegistry::has(window);
}

void TFMainFrm::updateAvailability()
{
    for (QListWidget *lv : {lvManCustom, lvSMS, lvEmail, lvTools, LvJxc, lvPayout}) {
        for (int i = 0; i < lv->count(); ++i) {
            QListWidgetItem *item = lv->item(i);
            const bool ok = itemAvailable(item->text(), item->data(Qt::UserRole).toString());
            // NoItemFlags greys the item out and makes it unselectable, and the itemActivated
            // handler then skips it.
            item->setFlags(ok ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags);
            item->setToolTip(ok ? QString() : kNotOpen);
        }
    }
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        if (it.key() == QStringLiteral("设备信息(&I)"))
            continue;
        const bool ok = itemAvailable(it.key(), m_actionWindows.value(it.value()));
        it.value()->setEnabled(ok);
        it.value()->setToolTip(ok ? QString() : kNotOpen);
    }
}

void TFMainFrm::removeItem(QListWidget *lv, const QString &caption)
{
    // Walks from the end and removes one item, the last with that caption; a caption not in the
    // list changes nothing.
    for (int i = lv->count() - 1; i >= 0; --i)
        if (lv->item(i)->text() == caption) {
            delete lv->takeItem(i);
            return;
        }
}

QListWidget *TFMainFrm::list(int kind) const
{
    // Kinds 1 to 6 follow the picture-button order; any other value gives null.
    switch (kind) {
    case 1:
        return lvManCustom;
    case 2:
        return lvSMS;
    case 3:
        return lvEmail;
    case 4:
        return lvTools;
    case 5:
        return LvJxc;
    case 6:
        return lvPayout;
    default:
        return nullptr;
    }
}

void TFMainFrm::showListView(int kind)
{
    QListWidget *lv = list(kind);
    // An unknown kind changes nothing.
    if (!lv)
        return;
    for (int i = 0; i < m_pictureButtons.size(); ++i) {
        m_pictureButtons[i]->setChecked(i + 1 == kind);
        // The tag property mirrors the checked state: 1 on the button of the shown list, 0 on the
        // others.
        m_pictureButtons[i]->setProperty("tag", i + 1 == kind ? 1 : 0);
    }
    m_lists->setCurrentWidget(lv);
    m_currentList = kind;
}

void TFMainFrm::setUserName(const QString &name)
{
    m_userName = name;
    // The greeting and the rights both follow the user who has just logged in.
    lblToday->setText(DashboardCounts::greeting(name, m_now()));
    applyRights();
}

void TFMainFrm::applyRights()
{
    // Rebuild first, so that a second log-in (screen lock) starts from the full lists.
    buildLists();
    const DataModule &dm = DataModule::instance();
    // Each rights code is checked on its own. L5, L17 and L16 empty a whole list, while for the
    // sales list only single entries are removed.
    if (dm.isForbidden(QStringLiteral("L5")))
        lvSMS->clear();
    if (dm.isForbidden(QStringLiteral("L17")))
        lvEmail->clear();
    if (dm.isForbidden(QStringLiteral("L16")))
        lvPayout->clear();
    if (dm.isForbidden(QStringLiteral("L10"))) {
        removeItem(LvJxc, QStringLiteral("销售统计"));
        removeItem(LvJxc, QStringLiteral("销售明细查询"));
        removeItem(LvJxc, QStringLiteral("利润分析"));
    }
    if (dm.isForbidden(QStringLiteral("L8")))
        removeItem(LvJxc, QStringLiteral("产品入库"));
    if (dm.isForbidden(QStringLiteral("L13")))
        removeItem(LvJxc, QStringLiteral("供应商信息"));
    const bool noSales = dm.isForbidden(QStringLiteral("L15"));
    if (noSales)
        removeItem(LvJxc, QStringLiteral("销售管理"));
    // The sales counters stay in place but are disabled, so they turn grey and ignore clicks;
    // openCounterWindow also checks L15.
    for (const char *n : {"lblTodaySale", "lblWeekSale", "lblMonthSale"})
        m_counters.value(QLatin1String(n))->setEnabled(!noSales);
    m_actions.value(QStringLiteral("管理用户权限(&U)"))->setVisible(!dm.isForbidden(QStringLiteral("L11")));
    const bool noBackup = dm.isForbidden(QStringLiteral("L12"));
    // The separator hides with the two actions, so no lone separator is left in the menu.
    m_backupSeparator->setVisible(!noBackup);
    m_actions.value(QStringLiteral("备份数据库(&B)"))->setVisible(!noBackup);
    m_actions.value(QStringLiteral("恢复数据库(&R)"))->setVisible(!noBackup);
}

// Counters. A failed query keeps the old text and is logged; it never ends the program.
void TFMainFrm::refreshCustomerCounts()
{
    try {
        // Each counter is a separate query. If the second one throws, the first label keeps its
        // new text and the rest keep their old text.
        const QDate d = today();
        setCounter("lblTodayCustom",
                   QStringLiteral("今天新增客户（%1）").arg(DashboardCounts::customers(DashboardCounts::today(d))));
        setCounter("lblWeekCustom",
                   QStringLiteral("本周新增客户（%1）").arg(DashboardCounts::customers(DashboardCounts::week(d))));
        setCounter("lblMonthCustom",
                   QStringLiteral("本月新增客户（%1）").arg(DashboardCounts::customers(DashboardCounts::month(d))));
    } catch (const DbError &e) {
        qWarning("customer counters: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::refreshHistoryCounts()
{
    try {
        const QDate d = today();
        setCounter("lblTodayHis",
                   QStringLiteral("今天交流记录（%1）").arg(DashboardCounts::history(DashboardCounts::today(d))));
        setCounter("lblWeekHis",
                   QStringLiteral("本周交流记录（%1）").arg(DashboardCounts::history(DashboardCounts::week(d))));
        setCounter("lblMonthHis",
                   QStringLiteral("本月交流记录（%1）").arg(DashboardCounts::history(DashboardCounts::month(d))));
    } catch (const DbError &e) {
        qWarning("follow-up counters: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::refreshSaleCounts()
{
    try {
        const QDate d = today();
        setCounter("lblTodaySale",
                   QStringLiteral("今天销售记录（%1）").arg(DashboardCounts::sales(DashboardCounts::today(d))));
        setCounter("lblWeekSale",
                   QStringLiteral("本周销售记录（%1）").arg(DashboardCounts::sales(DashboardCounts::week(d))));
        const qint64 month = DashboardCounts::sales(DashboardCounts::month(d));
        setCounter("lblMonthSale", QStringLiteral("本月销售记录（%1）").arg(month));
        // The reward label shows only when this month has sales.
        lblGuerdon->setVisible(month > 0);
        // reward turns the month's sales into diamond and purse counts. Slots from 0 get diamonds
        // first, then purses, and the rest are cleared: with 2 diamonds and 3 purses, slots 0 and
        // 1 show diamonds, 2 to 4 show purses and 5 to 17 are empty.
        const DashboardCounts::Reward r = DashboardCounts::reward(month);
        for (int i = 0; i < rewardImages.size(); ++i) {
            QLabel *img = rewardImages[i];
            if (i < r.diamonds) {
                img->setPixmap(IconPainter::diamond(18));
                img->setProperty("picture", QStringLiteral("diamond"));
            } else if (i < r.diamonds + r.purses) {
                img->setPixmap(IconPainter::purse(18));
                img->setProperty("picture", QStringLiteral("purse"));
            } else {
                img->clear();
                img->setProperty("picture", QString());
            }
        }
    } catch (const DbError &e) {
        qWarning("sales counters: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::refreshSmsCounts()
{
    try {
        const QDate d = today();
        setCounter("lblTodaySms",
                   QStringLiteral("今天已发短信（%1）").arg(DashboardCounts::sentSms(DashboardCounts::today(d))));
        setCounter("lblWeekSms",
                   QStringLiteral("本周已发短信（%1）").arg(DashboardCounts::sentSms(DashboardCounts::week(d))));
        setCounter("lblMonthSms",
                   QStringLiteral("本月已发短信（%1）").arg(DashboardCounts::sentSms(DashboardCounts::month(d))));
        // The waiting-SMS count goes on the banner caption, not on the dashboard.
        lblWaitSms->setText(QStringLiteral("待发短信(%1)").arg(DashboardCounts::waitingSms()));
    } catch (const DbError &e) {
        qWarning("SMS counters: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::refreshMailCounts()
{
    try {
        const QDate d = today();
        setCounter("lblTodayEmail",
                   QStringLiteral("今天已发邮件（%1）").arg(DashboardCounts::sentMail(DashboardCounts::today(d))));
        setCounter("lblWeekEmail",
                   QStringLiteral("本周已发邮件（%1）").arg(DashboardCounts::sentMail(DashboardCounts::week(d))));
        setCounter("lblMonthEmail",
                   QStringLiteral("本月已发邮件（%1）").arg(DashboardCounts::sentMail(DashboardCounts::month(d))));
    } catch (const DbError &e) {
        qWarning("mail counters: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::statEmail()
{
    try {
        // Kept separate from the other mail counters so that mail windows can update the banner
        // count alone.
        lblWaitEmail->setText(QStringLiteral("待发邮件(%1)").arg(DashboardCounts::waitingMail()));
    } catch (const DbError &e) {
        qWarning("waiting mail counter: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::refreshTotals()
{
    try {
        const DashboardCounts::Totals t = DashboardCounts::totals();
        lblTotal1->setText(
            QStringLiteral("到目前总共：客户%1人，交流%2次，销售%3笔，").arg(t.customers).arg(t.history).arg(t.sales));
        lblTotal2->setText(QStringLiteral("发送邮件%1封，发送短信%2条。").arg(t.mail).arg(t.sms));
    } catch (const DbError &e) {
        qWarning("totals: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::refreshCallCounts()
{
    try {
        // Both call counters cover today only.
        setCounter("lblTodayTel", QStringLiteral("今日来电(%1)").arg(DashboardCounts::incomingCalls(today())));
        setCounter("lblTodayCall", QStringLiteral("今日去电(%1)").arg(DashboardCounts::outgoingCalls(today())));
    } catch (const DbError &e) {
        qWarning("call counters: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::refreshAll()
{
    refreshGroups(CounterRefresh::All);
}

void TFMainFrm::refreshGroups(int groups)
{
    // groups is a bit mask of CounterRefresh flags, and each set bit runs one refresh in fixed
    // order. For example, Sales | Totals runs refreshSaleCounts and then refreshTotals, and
    // nothing else.
    if (groups & CounterRefresh::Customers)
        refreshCustomerCounts();
    if (groups & CounterRefresh::History)
        refreshHistoryCounts();
    if (groups & CounterRefresh::Sales)
        refreshSaleCounts();
    if (groups & CounterRefresh::Sms)
        refreshSmsCounts();
    if (groups & CounterRefresh::Mail)
        refreshMailCounts();
    if (groups & CounterRefresh::WaitingMail)
        statEmail();
    if (groups & CounterRefresh::Totals)
        refreshTotals();
    if (groups & CounterRefresh::Calls)
        refreshCallCounts();
}

void TFMainFrm::openCounterWindow(const QString &kind, int period)
{
    const QDate d = today();
    // Any period other than 0 or 1 is treated as the month.
    const DashboardCounts::Period p = period == 0   ? DashboardCounts::today(d)
                                      : period == 1 ? DashboardCounts::week(d)
                                                    : DashboardCounts::month(d);
    // The same range and run flag go to each search window, so it opens already filtered to the
    // counter's period.
    QVariantMap args{{QStringLiteral("from"), p.from}, {QStringLiteral("to"), p.to}, {QStringLiteral("run"), true}};
    if (kind == QLatin1String("custom")) {
        openWindow(QStringLiteral("TFSearchPerson"), args);
    } else if (kind == QLatin1String("history")) {
        openWindow(QStringLiteral("TFSearchHistory"), args);
    } else if (kind == QLatin1String("sale")) {
        // A forbidden L15 makes the sales counters do nothing, even if one is reached.
        if (!DataModule::instance().isForbidden(QStringLiteral("L15")))
            openWindow(QStringLiteral("TFManGoodsSale"), args);
    } else if (kind == QLatin1String("email")) {
        openWindow(QStringLiteral("TFAlreadyEmail"), args);
    } else if (kind == QLatin1String("sms")) {
        openWindow(QStringLiteral("TFLogQry"), args);
    } else {
        // Any kind not matched above lands here; only incall gives 来电, every other kind gives 去电.
        openWindow(QStringLiteral("TFSearchTel"),
                   {{QStringLiteral("direction"),
                     kind == QLatin1String("incall") ? QStringLiteral("来电") : QStringLiteral("去电")},
                    {QStringLiteral("today"), true}});
    }
}

int TFMainFrm::openWindow(const QString &name, const QVariantMap &args)
{
    // Returns -1 after telling the user for an unregistered window; otherwise it returns what
    // WindowRegistry::open gives, which callers compare with QDialog::Accepted.
    if (!WindowRegistry::has(name)) {
        Prompt::info(QStringLiteral("该功能尚未开放。"));
        return -1;
    }
    return WindowRegistry::open(name, args, this);
}

QWidget *TFMainFrm::createPersistent(const QString &name)
{
    // operator[] adds a map entry even for a name that is not registered; that entry then stays
    // null.
    QPointer<QWidget> &w = m_persistent[name];
    if (!w && WindowRegistry::has(name)) {
        w = WindowRegistry::create(name, {}, nullptr);
        followStatus(w);
    }
    return w;
}

// The long-lived windows (communication, mail status) report their state in the main status bar.
void TFMainFrm::followStatus(QWidget *w)
{
    // Connected by signature string because the window's type is known only at run time; windows
    // without this signal are left alone.
    if (w && w->metaObject()->indexOfSignal("mainStatusChanged(QString)") >= 0)
        connect(w, SIGNAL(mainStatusChanged(QString)), statusBar(), SLOT(showMessage(QString)));
}

void TFMainFrm::showPersistent(const QString &name)
{
    QPointer<QWidget> &w = m_persistent[name];
    // A failed create leaves the entry null, so the next call tries again.
    if (!w) {
        if (!WindowRegistry::has(name)) {
            Prompt::info(QStringLiteral("该功能尚未开放。"));
            return;
        }
        w = WindowRegistry::create(name, {}, nullptr);
        if (!w)
            return;
        followStatus(w);
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void TFMainFrm::runItem(const QString &caption)
{
    // Titles passed to the windows that take one; windows missing from this table open without a
    // title argument.
    static const QHash<QString, QString> titles{
        {QStringLiteral("TFManPerson"), QStringLiteral("客户资料维护")},
        {QStringLiteral("TFCustomHistory"), QStringLiteral("客户交流记录")},
        {QStringLiteral("TFSearchHistory"), QStringLiteral("查询客户交流记录")},
        {QStringLiteral("TFSendOneSms"), QStringLiteral("短信发送")},
        {QStringLiteral("TFGroupSend"), QStringLiteral("分组群发短信")},
        {QStringLiteral("TFRecieveSms"), QStringLiteral("查询接收到的短信")},
        {QStringLiteral("TFLogQry"), QStringLiteral("查询已发短信")},
        {QStringLiteral("TFAutoGen"), QStringLiteral("自动生成号码")},
        {QStringLiteral("TFEditGoodsSale"), QStringLiteral("商品销售登记")},
    };
    QString window;
    // Searches all six lists. A disabled match ends the call at once, and when a caption appears
    // in more than one list the last enabled match wins.
    for (QListWidget *lv : {lvManCustom, lvSMS, lvEmail, lvTools, LvJxc, lvPayout})
        for (int i = 0; i < lv->count(); ++i)
            if (lv->item(i)->text() == caption) {
                if (!(lv->item(i)->flags() & Qt::ItemIsEnabled))
                    return;
                window = lv->item(i)->data(Qt::UserRole).toString();
            }
    // An item the rights removed cannot be reached.
    bool found = !window.isEmpty() || caption == QStringLiteral("下载短信息") || caption == QStringLiteral("衣食住行");
    if (!found)
        return;

    if (caption == QStringLiteral("客户资料查询")) {
        // The search window's result can ask for a follow-up: SearchPrintCover opens envelope
        // printing and SearchGroupEmail opens group mail.
        const int r = openWindow(window, {{QStringLiteral("bookMode"), false},
                                          {QStringLiteral("envelopeMode"), false},
                                          {QStringLiteral("groupMailMode"), false}});
        if (r == SearchPrintCover)
            NowPrintCover();
        else if (r == SearchGroupEmail)
            nowGroupEmail();
    } else if (caption == QStringLiteral("下载短信息")) {
        downloadSms();
    } else if (caption == QStringLiteral("单条发送邮件")) {
        newSingleEmail();
    } else if (caption == QStringLiteral("批量发送邮件")) {
        nowGroupEmail();
    } else if (caption == QStringLiteral("待发邮件")) {
        openWindow(window);
        // The waiting-mail count is read again whatever the window returned.
        statEmail();
    } else if (caption.endsWith(QStringLiteral("(旧)"))) {
        // Entries ending in (旧) go through the compatibility question first.
        openOld(window);
    } else if (caption == QStringLiteral("网络客服辅助工具")) {
        showPersistent(window); // one phrase pad, kept for reuse
    } else if (caption == QStringLiteral("打印信封")) {
        NowPrintCover();
    } else if (caption == QStringLiteral("打印快递单")) {
        openWindow(window, {{QStringLiteral("reselectCustomer"), true}});
    } else if (caption == QStringLiteral("万年历")) {
        openWindow(window, {{QStringLiteral("date"), today()}});
    } else if (caption == QStringLiteral("衣食住行")) {
        QDesktopServices::openUrl(kLifeUrl);
    } else if (caption == QStringLiteral("销售登记")) {
        // A registered sale refreshes only the sales counters and the totals.
        if (openWindow(window, {{QStringLiteral("title"), titles.value(window)},
                                {QStringLiteral("mode"), QStringLiteral("new")}}) == QDialog::Accepted) {
            setDataChanged(true);
            refreshGroups(CounterRefresh::Sales | CounterRefresh::Totals);
        }
    } else {
        QVariantMap args;
        // Windows without a title entry get empty arguments.
        if (titles.contains(window))
            args.insert(QStringLiteral("title"), titles.value(window));
        openWindow(window, args);
    }
}

void TFMainFrm::openOld(const QString &window)
{
    if (Prompt::ask(kOldQuestion))
        openWindow(window);
}

int TFMainFrm::NowPrintCover()
{
    // Returns the window's result, or -1 when TFPrintCover is not registered.
    return openWindow(QStringLiteral("TFPrintCover"));
}

void TFMainFrm::nowGroupEmail()
{
    openWindow(QStringLiteral("TFGroupEmail"));
    // The waiting count is read again after group mail, whatever the window returned.
    statEmail();
}

void TFMainFrm::newSingleEmail()
{
    try {
        // Needs an S_EmailSetup row. With none, the user is sent to mail settings and the table is
        // read once more; when it is still empty the call ends without a message.
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT isSign, signText FROM S_EmailSetup"));
        if (!q.next()) {
            Prompt::warning(QStringLiteral("请先进行邮件设置！"));
            openWindow(QStringLiteral("TFManEmailAcount"));
            q = Sql::exec(QStringLiteral("SELECT isSign, signText FROM S_EmailSetup"));
            if (!q.next())
                return;
        }
        QString signature;
        // A non-zero isSign adds the signature below three breaks, with each carriage return
        // turned into <br> for the HTML body.
        if (q.value(0).toInt() != 0)
            signature = QStringLiteral("<BR><BR><BR>") +
                        q.value(1).toString().replace(QLatin1Char('\r'), QStringLiteral("<br>"));
        const int r = openWindow(QStringLiteral("TFNewEmail"), {{QStringLiteral("editFlag"), QStringLiteral("-1")},
                                                                {QStringLiteral("designMode"), true},
                                                                {QStringLiteral("signature"), signature}});
        statEmail();
        // A mail run starts only after the new mail is accepted and when a startMailRun service is
        // set.
        if (r == QDialog::Accepted && ShellServices::instance().startMailRun)
            ShellServices::instance().startMailRun();
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法读取邮件设置。\r\n") + e.message());
    }
}

void TFMainFrm::downloadSms()
{
    const ShellServices &s = ShellServices::instance();
    if (!s.downloadSms)
        return;
    // Yes deletes the messages from the phone after download, No keeps them, and Cancel stops
    // before the phone is touched.
    const Prompt::Answer a = Prompt::askYesNoCancel(QStringLiteral("下载完成后删除手机和SIM卡上的短信吗？"));
    if (a == Prompt::Cancel)
        return;
    // openPhoneLink is optional: when it is set and fails, no download is tried; when it is unset,
    // the download runs without it.
    if (s.openPhoneLink && !s.openPhoneLink()) {
        Prompt::warning(QStringLiteral("初始化出错！"));
        return;
    }
    int n = 0, dup = 0;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = s.downloadSms(a == Prompt::Yes, &n, &dup);
    QApplication::restoreOverrideCursor();
    if (!ok) {
        Prompt::warning(QStringLiteral("初始化出错！"));
        return;
    }
    QString text;
    // For example, n = 5 with dup = 2 and Yes gives 已下载短消息：5 条，重复：2条，已从手机中删除。; with dup = 0 the
    // duplicate part is left out.
    if (n == 0) {
        text = QStringLiteral("没有短消息");
    } else {
        text = QStringLiteral("已下载短消息：%1").arg(n);
        if (dup > 0)
            text += QStringLiteral(" 条，重复：%1").arg(dup);
        text += a == Prompt::Yes ? QStringLiteral("条，已从手机中删除。") : QStringLiteral(" 条，未从手机中删除。");
    }
    if (s.appendStatus)
        s.appendStatus(text);
    Prompt::info(text);
    // The received-SMS window opens only when something was downloaded.
    if (n > 0)
        openWindow(QStringLiteral("TFRecieveSms"), {{QStringLiteral("title"), QStringLiteral("查询接收到的短信")}});
}

void TFMainFrm::phoneBook()
{
    const ShellServices &s = ShellServices::instance();
    if (!s.downloadPhoneBook)
        return;
    QVariantMap args;
    // SM is used when no chooser window is registered. The value is wrapped in double quotes
    // before it goes to downloadPhoneBook, so SM is passed as "SM".
    QString memory = QStringLiteral("SM");
    if (WindowRegistry::has(QStringLiteral("TFDownPBDLG"))) {
        QWidget *w = WindowRegistry::create(QStringLiteral("TFDownPBDLG"), {}, this);
        auto *dlg = qobject_cast<QDialog *>(w);
        // A cancelled chooser, or a created window that is not a dialog, ends the call; the window
        // is deleted on both paths because exec leaves it alive.
        if (!dlg || dlg->exec() != QDialog::Accepted) {
            delete w;
            return;
        }
        memory = dlg->property("memory").toString();
        delete w;
    }
    if (s.openPhoneLink && !s.openPhoneLink()) {
        Prompt::warning(QStringLiteral("下载电话薄出错！"));
        return;
    }
    if (s.downloadPhoneBook(QLatin1Char('"') + memory + QLatin1Char('"')))
        openWindow(QStringLiteral("TFManPB"), {{QStringLiteral("title"), QStringLiteral("管理手机电话薄")}});
    else
        Prompt::warning(QStringLiteral("下载电话薄出错！"));
}

bool TFMainFrm::readDefaultNode(int *nodeId, QString *nodeName)
{
    try {
        const ShellQueries::DefaultNode node = ShellQueries::readDefaultNode();
        // An unreadable node shows an error and can still fall through to the ok check. The two
        // pointers are written only on success.
        if (node.unreadable)
            Prompt::error(QStringLiteral("error code:006"));
        if (!node.ok)
            return false;
        *nodeId = node.id;
        *nodeName = node.name;
        return true;
    } catch (const DbError &e) {
        qWarning("default category: %s", qPrintable(e.message()));
        return false;
    }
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
    // Two or more customers with this card number open a search run on the number, and one opens
    // that customer for editing. None offers to add a new customer carrying the number, opened on
    // page 4 and placed under the default category when one can be read.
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
        QVariantMap args{{QStringLiteral("title"), QStringLiteral("添加客户")},
                         {QStringLiteral("mode"), QStringLiteral("append")},
                         {QStringLiteral("customNo"), cardNo},
                         {QStringLiteral("page"), 4}};
        int node = -1;
        QString nodeName;
        if (readDefaultNode(&node, &nodeName)) {
            args.insert(QStringLiteral("nodeId"), node);
            args.insert(QStringLiteral("nodeName"), nodeName);
        } else {
            args.insert(QStringLiteral("nodeName"), QStringLiteral("请选择目录"));
        }
        if (openWindow(QStringLiteral("TFEditPerson"), args) == QDialog::Accepted)
            setDataChanged(true);
    }
}

bool TFMainFrm::hotKeysActive() const
{
    // Hot keys and card scans work only with a user logged in and the screen not locked.
    return !m_userName.isEmpty() && !m_locked;
}

static bool windowOpen(const QString &objectName)
{
    // Looks only at visible top-level windows, by object name, so that a hot key does not open a
    // second copy of an open window.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            return true;
    return false;
}

void TFMainFrm::hotKeyF2()
{
    // F2 adds a customer under the default category, or asks for one when none can be read, as
    // openByCardNo does.
    if (!hotKeysActive() || windowOpen(QStringLiteral("TFEditPerson")))
        return;
    QVariantMap args{{QStringLiteral("title"), QStringLiteral("添加客户")},
                     {QStringLiteral("mode"), QStringLiteral("append")}};
    int node = -1;
    QString nodeName;
    if (readDefaultNode(&node, &nodeName)) {
        args.insert(QStringLiteral("nodeId"), node);
        args.insert(QStringLiteral("nodeName"), nodeName);
    } else {
        args.insert(QStringLiteral("nodeName"), QStringLiteral("请选择目录"));
    }
    if (openWindow(QStringLiteral("TFEditPerson"), args) == QDialog::Accepted)
        setDataChanged(true);
}

void TFMainFrm::hotKeyF3()
{
    if (!hotKeysActive() || windowOpen(QStringLiteral("TFSearchPerson")))
        return;
    runItem(QStringLiteral("客户资料查询"));
}

void TFMainFrm::hotKeyF6()
{
    if (!hotKeysActive())
        return;
    // The main window comes forward first. m_handedCardNo is cleared beforehand, so only a number
    // set during this input window leads to openByCardNo.
    showFromTray();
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
        // A missing version row is reported; a reminder asks before the check window opens, and
        // any other result stays silent.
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
        qWarning("version reminder: %s", qPrintable(e.message()));
    }
}

void TFMainFrm::showFromTray()
{
    const QWidget *modal = QApplication::activeModalWidget();
    // Does nothing while the screen is locked or while the log-in dialog is the active modal
    // window, so the tray cannot bring the window past the log-in.
    if (m_locked || (modal && modal->objectName() == QLatin1String("TFLogin")))
        return;
    showNormal();
    raise();
    activateWindow();
}

void TFMainFrm::hideToTray()
{
    // The farewell balloon shows for 10000 ms, only where the tray exists and supports messages.
    if (trayIcon && QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        trayIcon->showMessage(QStringLiteral("棠岳提示您"), QStringLiteral("祝您工作愉快，财源广进！"),
                              QSystemTrayIcon::Information, 10000);
    hide();
}

void TFMainFrm::exitSystem()
{
    if (!Prompt::ask(QStringLiteral("确定要退出吗？")))
        return;
    // A backup is offered only after data changed and when L12 is not forbidden; without the
    // backup window the user is told that none was made.
    if (m_dataChanged && !DataModule::instance().isForbidden(QStringLiteral("L12")) &&
        Prompt::ask(QStringLiteral("客户资料已变更，进行备份吗？"))) {
        if (WindowRegistry::has(QStringLiteral("TFSelectBack")))
            openWindow(QStringLiteral("TFSelectBack"));
        else
            Prompt::info(QStringLiteral("数据库备份功能尚未开放，本次未备份。"));
    }
    // The flag tells closeEvent to accept the close instead of only hiding.
    m_exitConfirmed = true;
    close();
}

void TFMainFrm::endSession()
{
    // Skips both questions; closeEvent can still ask about running jobs.
    m_exitConfirmed = true;
    close();
}

void TFMainFrm::closeEvent(QCloseEvent *event)
{
    // Every close hides to the tray first. Without a confirmed exit, such as a title-bar close,
    // the window just stays hidden.
    hideToTray();
    if (!m_exitConfirmed) {
        event->ignore();
        return;
    }
    if (BackgroundJobs::anyRunning(true) && !Prompt::ask(QStringLiteral("系统正在处理数据，确定要退出吗？"))) {
        // Declining resets the flag, so the next title-bar close again only hides the window.
        m_exitConfirmed = false;
        event->ignore();
        return;
    }
    // Both senders are stopped and their threads waited for before the database goes away.
    BackgroundJobs::stopAll();
    event->accept();
    trayIcon->hide();
    // exitRequested is emitted only after the background jobs have stopped and the tray icon is
    // hidden.
    emit exitRequested();
}

bool TFMainFrm::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are examined; every other event goes to the base filter.
    if (event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto *w = qobject_cast<QWidget *>(watched);
    // Keys in other top-level windows are passed on, so the card reader is read only while a
    // widget of the main window has the key.
    if (!w || w->window() != this)
        return false;
    // A key travels up the parents when ignored: look at it once, at the widget that has the focus.
    QWidget *focus = QApplication::focusWidget();
    // With no focus widget, the press is taken at the main window itself.
    if (focus ? w != focus : w != this)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    // feed gets the key code, the text and a steady time stamp. On Complete the key is consumed,
    // and scanComplete is queued so that the lookup, which may open modal windows, runs after this
    // event is finished.
    if (m_wedge.feed(key->key(), key->text(), m_keyMsecs()) == CardWedgeBuffer::Result::Complete) {
        QMetaObject::invokeMethod(this, &TFMainFrm::scanComplete, Qt::QueuedConnection);
        return true;
    }
    return false;
}

void TFMainFrm::scanComplete()
{
    // take empties the buffer; a single character is dropped as a stray key, and nothing is looked
    // up while hot keys are inactive.
    const QString number = m_wedge.take();
    if (number.size() > 1 && hotKeysActive())
        openByCardNo(number);
}
