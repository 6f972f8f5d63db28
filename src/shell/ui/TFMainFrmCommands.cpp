// The command table of the main window: every list item and menu command is one row (id, caption, glyph,
// window or handler), so that nothing is chosen by its caption.
#include "shell/ui/TFMainFrm.h"

#include "app/CounterRefresh.h"
#include "app/ShellServices.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "shell/ui/HelpBrowser.h"

#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QUrl>

namespace {
// A page of daily life services; only http(s) links are ever opened.
const QUrl kLifeUrl(QStringLiteral("https://www.hao123.com/"));
} // namespace

void TFMainFrm::buildCommands()
{
    // Makes a run handler that opens the named window with no arguments, so no title is handed
    // over even when the row names one.
    const auto open = [this](const QString &w) { return [this, w] { openWindow(w); }; };
    // The service lambdas read members of s when called, not when built, so a service set after
    // buildCommands is still seen by both run and availability.
    const ShellServices &s = ShellServices::instance();
    // Predicate for rows offered whatever windows are registered.
    const auto always = [] { return true; };
    // Each row reads id, caption, glyph, window, run, available, title. With run empty, execute
    // opens window and hands title. For example, customers.manage opens TFManPerson with title
    // "客户资料维护". With available empty, window decides availability even when run is set. So
    // customers.search runs searchCustomers but is disabled while TFSearchPerson is not
    // registered. An empty glyph marks a menu-only command.
    m_commands = {
        // 客户管理
        {QStringLiteral("customers.manage"),
         QStringLiteral("客户资料维护"),
         QStringLiteral("维"),
         QStringLiteral("TFManPerson"),
         {},
         {},
         QStringLiteral("客户资料维护")},
        {QStringLiteral("customers.search"),
         QStringLiteral("客户资料查询"),
         QStringLiteral("查"),
         QStringLiteral("TFSearchPerson"),
         [this] { searchCustomers(); },
         {},
         {}},
        {QStringLiteral("history.manage"),
         QStringLiteral("交流记录管理"),
         QStringLiteral("记"),
         QStringLiteral("TFCustomHistory"),
         {},
         {},
         QStringLiteral("客户交流记录")},
        {QStringLiteral("history.search"),
         QStringLiteral("交流记录查询"),
         QStringLiteral("询"),
         QStringLiteral("TFSearchHistory"),
         {},
         {},
         QStringLiteral("查询客户交流记录")},
        {QStringLiteral("customers.stat"),
         QStringLiteral("客户类型统计"),
         QStringLiteral("统"),
         QStringLiteral("TFCustomStat"),
         {},
         {},
         {}},
        {QStringLiteral("customers.byCompany"),
         QStringLiteral("按企业分类"),
         QStringLiteral("企"),
         QStringLiteral("TFCompanyUser"),
         {},
         {},
         {}},
        {QStringLiteral("customers.types"),
         QStringLiteral("客户类型设置"),
         QStringLiteral("类"),
         QStringLiteral("TFManType"),
         {},
         {},
         {}},
        {QStringLiteral("calls.search"),
         QStringLiteral("来电查询"),
         QStringLiteral("电"),
         QStringLiteral("TFSearchTel"),
         {},
         {},
         {}},
        // 短信管理
        {QStringLiteral("sms.sendOne"),
         QStringLiteral("单条发送短信"),
         QStringLiteral("单"),
         QStringLiteral("TFSendOneSms"),
         {},
         {},
         QStringLiteral("短信发送")},
        {QStringLiteral("sms.group"),
         QStringLiteral("按组群发短信"),
         QStringLiteral("群"),
         QStringLiteral("TFGroupSend"),
         {},
         {},
         QStringLiteral("分组群发短信")},
        {QStringLiteral("sms.received"),
         QStringLiteral("已收短信"),
         QStringLiteral("收"),
         QStringLiteral("TFRecieveSms"),
         {},
         {},
         QStringLiteral("查询接收到的短信")},
        {QStringLiteral("sms.sent"),
         QStringLiteral("已发短信"),
         QStringLiteral("发"),
         QStringLiteral("TFLogQry"),
         {},
         {},
         QStringLiteral("查询已发短信")},
        {QStringLiteral("sms.download"),
         QStringLiteral("下载短信息"),
         QStringLiteral("下"),
         QString(),
         [this] { downloadSms(); },
         [&s] { return bool(s.downloadSms); },
         {}},
        {QStringLiteral("sms.library"),
         QStringLiteral("短信库"),
         QStringLiteral("库"),
         QStringLiteral("TFManSmsLib"),
         {},
         {},
         {}},
        {QStringLiteral("sms.autoNumbers"),
         QStringLiteral("自动生成号码"),
         QStringLiteral("号"),
         QStringLiteral("TFAutoGen"),
         {},
         {},
         QStringLiteral("自动生成号码")},
        // 邮件管理
        {QStringLiteral("mail.newOne"),
         QStringLiteral("单条发送邮件"),
         QStringLiteral("单"),
         QStringLiteral("TFNewEmail"),
         [this] { newSingleEmail(); },
         {},
         {}},
        {QStringLiteral("mail.group"),
         QStringLiteral("批量发送邮件"),
         QStringLiteral("批"),
         QStringLiteral("TFGroupEmail"),
         [this] { nowGroupEmail(); },
         {},
         {}},
        {QStringLiteral("mail.sent"),
         QStringLiteral("已发邮件"),
         QStringLiteral("发"),
         QStringLiteral("TFAlreadyEmail"),
         {},
         {},
         {}},
        {QStringLiteral("mail.waiting"),
         QStringLiteral("待发邮件"),
         QStringLiteral("待"),
         QStringLiteral("TFWaitEmail"),
         [this] {
             // The counter is recounted after the window returns, so what was sent or removed in
             // it shows on the dashboard.
             openWindow(QStringLiteral("TFWaitEmail"));
             statEmail();
         },
         {},
         {}},
        // 辅助工具
        {QStringLiteral("sales.oldManage"),
         QStringLiteral("销售记录管理(旧)"),
         QStringLiteral("旧"),
         QStringLiteral("TFCustomSale"),
         [this] { openOld(QStringLiteral("TFCustomSale")); },
         {},
         {}},
        {QStringLiteral("sales.oldSearch"),
         QStringLiteral("销售记录查询(旧)"),
         QStringLiteral("旧"),
         QStringLiteral("TFSearchSale"),
         [this] { openOld(QStringLiteral("TFSearchSale")); },
         {},
         {}},
        {QStringLiteral("sales.oldStat"),
         QStringLiteral("销售记录统计(旧)"),
         QStringLiteral("旧"),
         QStringLiteral("TFStatSale"),
         [this] { openOld(QStringLiteral("TFStatSale")); },
         {},
         {}},
        // one phrase pad, kept for reuse
        {QStringLiteral("tools.chat"),
         QStringLiteral("网络客服辅助工具"),
         QStringLiteral("聊"),
         QStringLiteral("TFQuickChat"),
         [this] { showPersistent(QStringLiteral("TFQuickChat")); },
         {},
         {}},
        {QStringLiteral("tools.envelope"),
         QStringLiteral("打印信封"),
         QStringLiteral("封"),
         QStringLiteral("TFPrintCover"),
         [this] { NowPrintCover(); },
         {},
         {}},
        {QStringLiteral("tools.express"),
         QStringLiteral("打印快递单"),
         QStringLiteral("递"),
         QStringLiteral("TFPrintExpress"),
         [this] {
             // reselectCustomer is handed as true.
             openWindow(QStringLiteral("TFPrintExpress"), {{QStringLiteral("reselectCustomer"), true}});
         },
         {},
         {}},
        {QStringLiteral("tools.phoneOrigin"),
         QStringLiteral("电话手机来路查询"),
         QStringLiteral("源"),
         QStringLiteral("TFTELFrom"),
         {},
         {},
         {}},
        {QStringLiteral("tools.calendar"),
         QStringLiteral("万年历"),
         QStringLiteral("历"),
         QStringLiteral("TFCnCal"),
         [this] {
             // The calendar opens on the injected clock's date, so tests with their own clock get
             // a fixed day.
             openWindow(QStringLiteral("TFCnCal"), {{QStringLiteral("date"), today()}});
         },
         {},
         {}},
        {QStringLiteral("tools.notes"),
         QStringLiteral("日志记事簿"),
         QStringLiteral("志"),
         QStringLiteral("TFManNotes"),
         {},
         {},
         {}},
        {QStringLiteral("tools.life"),
         QStringLiteral("衣食住行"),
         QStringLiteral("行"),
         QString(),
         [] { QDesktopServices::openUrl(kLifeUrl); },
         always,
         {}},
        // 进销存
        {QStringLiteral("goods.items"),
         QStringLiteral("商品信息"),
         QStringLiteral("商"),
         QStringLiteral("TFManGoodsLib"),
         {},
         {},
         {}},
        {QStringLiteral("goods.buy"),
         QStringLiteral("产品入库"),
         QStringLiteral("入"),
         QStringLiteral("TFManGoodsBuy"),
         {},
         {},
         {}},
        {QStringLiteral("goods.sale"),
         QStringLiteral("销售登记"),
         QStringLiteral("登"),
         QStringLiteral("TFEditGoodsSale"),
         [this] {
             // The sale window opens as new with its own title. Only an accepted result marks data
             // changed, and then only the sales and totals counter groups are refreshed, not all
             // of them.
             if (openWindow(QStringLiteral("TFEditGoodsSale"),
                            {{QStringLiteral("title"), QStringLiteral("商品销售登记")},
                             {QStringLiteral("mode"), QStringLiteral("new")}}) == QDialog::Accepted) {
                 setDataChanged(true);
                 refreshGroups(CounterRefresh::Sales | CounterRefresh::Totals);
             }
         },
         {},
         {}},
        {QStringLiteral("goods.sales"),
         QStringLiteral("销售管理"),
         QStringLiteral("销"),
         QStringLiteral("TFManGoodsSale"),
         {},
         {},
         {}},
        {QStringLiteral("goods.stat"),
         QStringLiteral("销售统计"),
         QStringLiteral("统"),
         QStringLiteral("TFStatWin"),
         {},
         {},
         {}},
        {QStringLiteral("goods.detail"),
         QStringLiteral("销售明细查询"),
         QStringLiteral("细"),
         QStringLiteral("TFSearchGoodsSale"),
         {},
         {},
         {}},
        {QStringLiteral("goods.gain"),
         QStringLiteral("利润分析"),
         QStringLiteral("利"),
         QStringLiteral("TFGainStat"),
         {},
         {},
         {}},
        {QStringLiteral("goods.providers"),
         QStringLiteral("供应商信息"),
         QStringLiteral("供"),
         QStringLiteral("TFManProvider"),
         {},
         {},
         {}},
        // 收支管理
        {QStringLiteral("payout.items"),
         QStringLiteral("支出项目维护"),
         QStringLiteral("项"),
         QStringLiteral("TFManPayoutName"),
         {},
         {},
         {}},
        {QStringLiteral("payout.list"),
         QStringLiteral("支出管理"),
         QStringLiteral("支"),
         QStringLiteral("TFManPayoutList"),
         {},
         {},
         {}},
        {QStringLiteral("payout.stat"),
         QStringLiteral("支出项目统计"),
         QStringLiteral("计"),
         QStringLiteral("TFStatPayout"),
         {},
         {},
         {}},
        {QStringLiteral("payout.month"),
         QStringLiteral("月份支出统计"),
         QStringLiteral("月"),
         QStringLiteral("TFStatPayoutMonth"),
         {},
         {},
         {}},
        {QStringLiteral("payout.income"),
         QStringLiteral("其它收入管理"),
         QStringLiteral("收"),
         QStringLiteral("TFManIncomeList"),
         {},
         {},
         {}},

        // 文件管理: every accelerator of the menu is its own.
        {QStringLiteral("file.import"),
         QStringLiteral("导入客户资料(&I)"),
         QString(),
         QStringLiteral("TFNewImport"),
         [this] {
             // An accepted import marks data changed and refreshes the customer and totals groups;
             // a cancelled one changes nothing.
             if (openWindow(QStringLiteral("TFNewImport")) == QDialog::Accepted) {
                 setDataChanged(true);
                 refreshGroups(CounterRefresh::Customers | CounterRefresh::Totals);
             }
         },
         {},
         {}},
        {QStringLiteral("file.switchDb"),
         QStringLiteral("切换数据库(&G)"),
         QString(),
         QStringLiteral("TFSelectDB"),
         [this] {
             // After a switch every counter comes from the new database, so all of them are
             // refreshed, not a group.
             if (openWindow(QStringLiteral("TFSelectDB")) == QDialog::Accepted)
                 refreshAll();
         },
         {},
         {}},
        {QStringLiteral("file.backup"),
         QStringLiteral("备份数据库(&B)"),
         QString(),
         QStringLiteral("TFSelectBack"),
         [this] {
             // Forbidden L12 returns before the window opens. Only an accepted result clears the
             // changed flag.
             if (DataModule::instance().isForbidden(QStringLiteral("L12")))
                 return;
             if (openWindow(QStringLiteral("TFSelectBack")) == QDialog::Accepted)
                 setDataChanged(false);
         },
         {},
         {}},
        {QStringLiteral("file.restore"),
         QStringLiteral("恢复数据库(&R)"),
         QString(),
         QStringLiteral("TFRestoreDB"),
         [this] {
             // The && short-circuits: with L12 forbidden the window is never opened and nothing is
             // refreshed.
             if (!DataModule::instance().isForbidden(QStringLiteral("L12")) &&
                 openWindow(QStringLiteral("TFRestoreDB")) == QDialog::Accepted)
                 refreshAll();
         },
         {},
         {}},
        {QStringLiteral("file.users"),
         QStringLiteral("管理用户权限(&U)"),
         QString(),
         QStringLiteral("TFManUserRight"),
         [this] {
             // L11 guards the user-rights window; when forbidden nothing opens.
             if (!DataModule::instance().isForbidden(QStringLiteral("L11")))
                 openWindow(QStringLiteral("TFManUserRight"));
         },
         {},
         {}},
        {QStringLiteral("file.password"),
         QStringLiteral("修改密码(&C)"),
         QString(),
         QStringLiteral("TFChangePass"),
         open(QStringLiteral("TFChangePass")),
         {},
         {}},
        {QStringLiteral("file.cardNo"),
         QStringLiteral("查询会员卡号(&K)"),
         QString(),
         QStringLiteral("TFInputCardSN"),
         [this] { hotKeyF6(); },
         {},
         {}},
        {QStringLiteral("file.phoneBook"),
         QStringLiteral("手机号码簿(&P)"),
         QString(),
         QString(),
         [this] { phoneBook(); },
         [&s] { return bool(s.downloadPhoneBook) && WindowRegistry::has(QStringLiteral("TFManPB")); },
         {}},
        {QStringLiteral("file.deviceInfo"),
         QStringLiteral("设备信息(&D)"),
         QString(),
         QString(),
         [] {},
         [] { return false; },
         {}},
        {QStringLiteral("file.exit"),
         QStringLiteral("退出系统(&X)"),
         QString(),
         QString(),
         [this] { exitSystem(); },
         always,
         {}},
        // 系统设置
        {QStringLiteral("setup.port"),
         QStringLiteral("通讯设置(&C)"),
         QString(),
         QStringLiteral("TFComSetup"),
         open(QStringLiteral("TFComSetup")),
         {},
         {}},
        {QStringLiteral("setup.mail"),
         QStringLiteral("邮件设置(&M)"),
         QString(),
         QStringLiteral("TFManEmailAcount"),
         open(QStringLiteral("TFManEmailAcount")),
         {},
         {}},
        {QStringLiteral("setup.company"),
         QStringLiteral("公司名称设置"),
         QString(),
         QStringLiteral("TFEditComapny"),
         [this] {
             // The banner changes only when the window is accepted and the saved name is not
             // empty. An empty name keeps the old text.
             if (openWindow(QStringLiteral("TFEditComapny")) == QDialog::Accepted &&
                 !DataModule::instance().getTitleName().isEmpty())
                 m_title->setText(DataModule::instance().getTitleName());
         },
         {},
         {}},
        {QStringLiteral("setup.testPhone"),
         QStringLiteral("测试手机连接(&T)"),
         QString(),
         QString(),
         [&s] {
             // An unset service gives the same failure message as a link that did not open.
             if (s.openPhoneLink && s.openPhoneLink())
                 Prompt::info(QStringLiteral("连接成功。"));
             else
                 Prompt::warning(QStringLiteral("连接失败！\r请检查端口设置、手机设置等。"));
         },
         [&s] { return bool(s.openPhoneLink); },
         {}},
        // 帮助
        {QStringLiteral("help.topics"),
         QStringLiteral("帮助主题(&T)"),
         QString(),
         QString(),
         [this] { HelpBrowser::show(this); },
         always,
         {}},
        {QStringLiteral("help.checkVersion"),
         QStringLiteral("检测新版本(&C)"),
         QString(),
         QStringLiteral("TFCheckVer"),
         open(QStringLiteral("TFCheckVer")),
         {},
         {}},
        {QStringLiteral("help.about"),
         QStringLiteral("关于(&A)"),
         QString(),
         QStringLiteral("TFabout"),
         open(QStringLiteral("TFabout")),
         {},
         {}},
        // The tray menu
        {QStringLiteral("tray.open"),
         QStringLiteral("打开(&O)"),
         QString(),
         QString(),
         [this] { showFromTray(); },
         always,
         {}},
        {QStringLiteral("tray.lockSetup"),
         QStringLiteral("锁定界面设置(&S)"),
         QString(),
         QStringLiteral("TFLockMain"),
         open(QStringLiteral("TFLockMain")),
         {},
         {}},
        {QStringLiteral("tray.lockNow"),
         QStringLiteral("立即锁定界面(&L)"),
         QString(),
         QString(),
         [&s] {
             // The tray command goes through the lock service, not this window's slot directly.
             // Its availability follows whether that service is set, and the call checks it again
             // at run time.
             if (s.lockScreen)
                 s.lockScreen();
         },
         [&s] { return bool(s.lockScreen); },
         {}},
        {QStringLiteral("tray.exit"),
         QStringLiteral("退出(&X)"),
         QString(),
         QString(),
         [this] { exitSystem(); },
         always,
         {}},
    };
    // Six lists, one per navigation list in the order of m_listViews. Each id must match a row of
    // m_commands. Rows found in no list, such as the file, setup, help and tray rows, only appear
    // in menus.
    m_listCommands = {
        {"customers.manage", "customers.search", "history.manage", "history.search", "customers.stat",
         "customers.byCompany", "customers.types", "calls.search"},
        {"sms.sendOne", "sms.group", "sms.received", "sms.sent", "sms.download", "sms.library", "sms.autoNumbers"},
        {"mail.newOne", "mail.group", "mail.sent", "mail.waiting"},
        {"sales.oldManage", "sales.oldSearch", "sales.oldStat", "tools.chat", "tools.envelope", "tools.express",
         "tools.phoneOrigin", "tools.calendar", "tools.notes", "tools.life"},
        {"goods.items", "goods.buy", "goods.sale", "goods.sales", "goods.stat", "goods.detail", "goods.gain",
         "goods.providers"},
        {"payout.items", "payout.list", "payout.stat", "payout.month", "payout.income"},
    };
}

// Linear search where the first matching id wins, or nullptr when none does. The pointer refers
// into m_commands and is only good until that list is assigned again.
const TFMainFrm::Command *TFMainFrm::command(const QString &id) const
{
    for (const Command &c : m_commands)
        if (c.id == id)
            return &c;
    return nullptr;
}

// An explicit predicate always wins. Otherwise a row is available when it names no window or its
// window is registered. For example, customers.stat is disabled until TFCustomStat is in
// WindowRegistry.
bool TFMainFrm::available(const Command &c) const
{
    if (c.available)
        return c.available();
    return c.window.isEmpty() || WindowRegistry::has(c.window);
}

// A run handler replaces the default opening entirely, so its row's title is not used here.
// history.search has no handler and opens with {"title": "查询客户交流记录"}; customers.stat has no title
// and opens with an empty map.
void TFMainFrm::execute(const Command &c)
{
    if (c.run) {
        c.run();
        return;
    }
    QVariantMap args;
    if (!c.title.isEmpty())
        args.insert(QStringLiteral("title"), c.title);
    // Every row with an empty window in the table has a run handler, so only a named window
    // reaches this call.
    openWindow(c.window, args);
}
