/*
 * Runs the sales bill window in two states. Unsaved, the header widgets and the SaleLinesModel are
 * freely editable: goods reach a line by typing in its number or name cell, through the chooser
 * (F3) or by a barcode caught by the application-wide event filter. Saving checks the bill, writes
 * it and reloads it. Saved, the lines are read-only and change one at a time through the line,
 * receipts, fees and deduction windows opened via WindowRegistry, each followed by a reload from
 * the database. m_header carries the header between widgets and saves, and m_wrote makes the
 * dialog finish Accepted once anything was written.
 */
#include "TFEditGoodsSale.h"

#include "CustomerPicker.h"
#include "SaleLinesModel.h"
#include "TFCalDiscount.h"

#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "customers/CustomerRepository.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "goods/GoodsCatalogue.h"
#include "goods/ui/GoodsChooser.h"
#include "goods/ui/GoodsLineFinder.h"
#include "goods/ui/PurchaseLineView.h"
#include "sales/SaleSettings.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

// Printing comes with the report component, later.
QString notYet()
{
    return QStringLiteral("尚未开放");
}

// True means the current user is barred from the named right, so callers negate it to enable a
// control.
bool forbidden(const char *right)
{
    return DataModule::instance().isForbidden(QLatin1String(right));
}

QString quantityText(double q)
{
    // Footer quantities always show two decimals, whatever precision the lines use.
    return QString::number(q, 'f', 2);
}

QLabel *hintLabel(const QString &text, QWidget *parent)
{
    // The shared look for the blue, wrapping hint texts.
    auto *hint = new QLabel(text, parent);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    return hint;
}

} // namespace

TFEditGoodsSale::TFEditGoodsSale(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_number(new QLineEdit(this))
    , m_date(new QDateEdit(this))
    , m_customerButton(namedButton(this, "BB_customer", QStringLiteral("客户")))
    , m_customer(new QLineEdit(this))
    , m_modeBox(new QGroupBox(QStringLiteral("销售方式"), this))
    , m_retail(new QRadioButton(QStringLiteral("零售"), m_modeBox))
    , m_wholesale(new QRadioButton(QStringLiteral("批发"), m_modeBox))
    , m_howSend(new QComboBox(this))
    , m_howPay(new QComboBox(this))
    , m_salesperson(new QComboBox(this))
    , m_paidDate(new QLineEdit(this))
    , m_paidButton(namedButton(this, "BB_payDefault", QStringLiteral("完成收款日期")))
    , m_paidLabel(new QLabel(this))
    , m_remark(new QLineEdit(this))
    , m_invoiceDate(new QLineEdit(this))
    , m_contractNo(new QLineEdit(this))
    , m_style(new QComboBox(this))
    , m_cardBox(new QGroupBox(QStringLiteral("会员卡"), this))
    , m_remainMoney(new QLabel(m_cardBox))
    , m_remainUses(new QLabel(m_cardBox))
    , m_decMoney(new QLabel(m_cardBox))
    , m_decUses(new QLabel(m_cardBox))
    , m_cardType(new QLabel(m_cardBox))
    , m_lines(new SaleLinesModel(this))
    , m_view(new PurchaseLineView(this))
    , m_sumQuantity(new QLabel(this))
    , m_sumMoney(new QLabel(this))
    , m_sumPoints(new QLabel(this))
    , m_received(new QLabel(this))
    , m_paidHint(nullptr)
{
    setObjectName(QStringLiteral("TFEditGoodsSale"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    setWindowTitle(QStringLiteral("商品销售登记"));
    resize(1120, 700);
    // The widgets are built before the right check, so a refused window still shows its full,
    // disabled layout.
    buildHeader();

    if (!SaleBills::maySell()) {
        // Refused before anything is read, also when the customer record opens a bill: the window closes as
        // soon as it runs.
        m_refused = true;
        Prompt::warning(SaleBills::forbiddenText());
        setEnabled(false);
        // The zero-delay timer rejects only once the event loop runs, after the caller has started
        // exec or show. A reject called here would be undone when exec shows the dialog.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }

    // Read once here for the quantity decimals; applyModeDefaults reads the settings again on each
    // mode change.
    const SaleSettings::Settings settings = SaleSettings::load();
    m_lines->setQuantityDecimals(settings.amountDecimals);
    // A failed read of the lists is only reported. The boxes stay empty but editable, so the
    // window still opens.
    try {
        fillCombo(m_howSend, SaleSettings::sendWays());
        fillCombo(m_howPay, SaleSettings::payWays());
        fillCombo(m_salesperson, SaleSettings::salespersons());
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }

    // A non-empty saleNo opens a saved bill. If the bill is missing or cannot be read, the warning
    // shows and a new bill is set up instead.
    const QString number = args.value(QStringLiteral("saleNo")).toString();
    std::optional<SaleBills::Bill> saved;
    if (!number.isEmpty()) {
        try {
            saved = SaleBills::load(number);
            if (!saved)
                Prompt::warning(QStringLiteral("销售单 %1 不存在。").arg(number));
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
    }
    if (saved) {
        showBill(*saved, true);
    } else {
        SaleBills::Bill bill;
        try {
            // customId presets the customer of a new bill.
            bill =
                SaleBills::newBill(args.value(QStringLiteral("customId")).toLongLong(), SaleSettings::newBillsUnpaid());
        } catch (const DbError &e) {
            Prompt::error(e.message());
            // On a database error the bill is built again with no customer (id 0).
            bill = SaleBills::newBill(0, SaleSettings::newBillsUnpaid());
        }
        showBill(bill, false);
        // The retail defaults are applied to every new bill and override the send and pay ways
        // that showBill took from the header.
        applyModeDefaults(SaleBills::Mode::Retail);
        try {
            // Only a preview: saving takes the number again.
            m_number->setText(SaleBills::nextNumber());
        } catch (const DbError &) {
            m_number->clear();
        }
    }
    // Installed on the whole application, so scanner keys are seen whichever child has the focus;
    // the destructor removes it again.
    qApp->installEventFilter(this);
}

TFEditGoodsSale::~TFEditGoodsSale()
{
    qApp->removeEventFilter(this);
}

void TFEditGoodsSale::buildHeader()
{
    // The number is never typed. A new bill shows a preview, a saved one its own number.
    m_number->setObjectName(QStringLiteral("E_saleNo"));
    m_number->setReadOnly(true);
    m_date->setObjectName(QStringLiteral("DT_saleDate"));
    m_date->setCalendarPopup(true);
    // Month and day show without leading zeros.
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_customer->setObjectName(QStringLiteral("E_customer"));
    // The customer is set only through the picker, so its text box is read-only.
    m_customer->setReadOnly(true);
    m_customer->setPlaceholderText(QStringLiteral("点击左边蓝色的“客户”选择"));
    m_customerButton->setFlat(true);
    m_customerButton->setCursor(Qt::PointingHandCursor);
    m_customerButton->setStyleSheet(QStringLiteral("color: #1f4ecf; text-decoration: underline; font-weight: bold;"));
    m_customerButton->setAutoDefault(false);
    connect(m_customerButton, &QPushButton::clicked, this, &TFEditGoodsSale::BB_customerClick);

    m_modeBox->setObjectName(QStringLiteral("GB_mode"));
    m_retail->setObjectName(QStringLiteral("RB_retail"));
    m_wholesale->setObjectName(QStringLiteral("RB_wholesale"));
    auto *modeGroup = new QButtonGroup(this);
    modeGroup->addButton(m_retail, int(SaleBills::Mode::Retail));
    modeGroup->addButton(m_wholesale, int(SaleBills::Mode::Wholesale));
    // The button ids are the Mode values, so idClicked turns straight back into a Mode. A click on
    // the button that is already checked fires too, and the defaults are applied again.
    connect(modeGroup, &QButtonGroup::idClicked, this, [this](int id) { modeClicked(SaleBills::Mode(id)); });
    auto *modeLayout = new QHBoxLayout(m_modeBox);
    modeLayout->addWidget(m_retail);
    modeLayout->addWidget(m_wholesale);
    auto *modeHint = hintLabel(QStringLiteral("提示：销售时，如果选的是零售，默认的商品单价为零售价；如果选的是批发，"
                                              "则默认的单价为批发价。"),
                               m_modeBox);
    modeLayout->addWidget(modeHint, 1);

    // All three boxes accept typed text, but NoInsert keeps it out of the drop-down list. Typed
    // values join the lists only through rememberTyped.
    for (auto [box, name] : {std::pair{m_howSend, "CB_howSend"}, std::pair{m_howPay, "CB_howPay"},
                             std::pair{m_salesperson, "CB_salesperson"}}) {
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setMinimumWidth(130);
    }
    m_paidDate->setObjectName(QStringLiteral("E_sendDate"));
    m_paidDate->setPlaceholderText(QStringLiteral("为空即未收款"));
    m_paidLabel->setObjectName(QStringLiteral("L_paid"));
    m_paidButton->setAutoDefault(false);
    connect(m_paidButton, &QPushButton::clicked, this, &TFEditGoodsSale::BB_payDefaultClick);
    // Any change of the paid date, typed or set by showBill, updates the paid label and the
    // received and outstanding sums.
    connect(m_paidDate, &QLineEdit::textChanged, this, &TFEditGoodsSale::showPaidState);
    m_remark->setObjectName(QStringLiteral("E_remark"));
    m_invoiceDate->setObjectName(QStringLiteral("E_invoiceDate"));
    m_invoiceDate->setPlaceholderText(QStringLiteral("yyyy-m-d"));
    m_contractNo->setObjectName(QStringLiteral("E_contractNo"));
    m_style->setObjectName(QStringLiteral("CB_style"));
    m_style->addItem(QStringLiteral("默认样式"));
    // Bills are printed through the report component, which comes later.
    m_style->setEnabled(false);
    m_style->setToolTip(notYet());

    auto *head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("销售单号"), this), 0, 0);
    head->addWidget(m_number, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("销售日期"), this), 0, 2);
    head->addWidget(m_date, 0, 3);
    head->addWidget(m_customerButton, 0, 4);
    head->addWidget(m_customer, 0, 5, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("送货方式"), this), 1, 0);
    head->addWidget(m_howSend, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("付款方式"), this), 1, 2);
    head->addWidget(m_howPay, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("业务归属"), this), 1, 4);
    head->addWidget(m_salesperson, 1, 5);
    head->addWidget(m_paidButton, 1, 6);
    auto *paidRow = new QHBoxLayout;
    paidRow->addWidget(m_paidDate, 1);
    paidRow->addWidget(m_paidLabel);
    head->addLayout(paidRow, 1, 7);
    head->addWidget(new QLabel(QStringLiteral("开票日期"), this), 2, 0);
    head->addWidget(m_invoiceDate, 2, 1);
    head->addWidget(new QLabel(QStringLiteral("合同编号"), this), 2, 2);
    head->addWidget(m_contractNo, 2, 3);
    head->addWidget(new QLabel(QStringLiteral("备注"), this), 2, 4);
    head->addWidget(m_remark, 2, 5, 1, 3);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(3, 1);
    head->setColumnStretch(5, 1);
    head->setColumnStretch(7, 1);

    m_cardBox->setObjectName(QStringLiteral("GB_card"));
    const QList<std::pair<QLabel *, const char *>> cardLabels{{m_remainMoney, "L_remainMoney"},
                                                              {m_remainUses, "L_remainUses"},
                                                              {m_decMoney, "L_decMoney"},
                                                              {m_decUses, "L_decUses"},
                                                              {m_cardType, "L_cardType"}};
    for (const auto &[label, name] : cardLabels)
        label->setObjectName(QLatin1String(name));
    auto *card = new QHBoxLayout(m_cardBox);
    card->addWidget(new QLabel(QStringLiteral("卡余额："), m_cardBox));
    card->addWidget(m_remainMoney);
    card->addWidget(new QLabel(QStringLiteral("余次数："), m_cardBox));
    card->addWidget(m_remainUses);
    card->addSpacing(16);
    card->addWidget(new QLabel(QStringLiteral("所扣金额："), m_cardBox));
    card->addWidget(m_decMoney);
    card->addWidget(new QLabel(QStringLiteral("所扣次数："), m_cardBox));
    card->addWidget(m_decUses);
    card->addSpacing(16);
    card->addWidget(new QLabel(QStringLiteral("卡类型："), m_cardBox));
    card->addWidget(m_cardType, 1);
    // The card box stays hidden until showCustomer finds a customer whose card type allows
    // deduction.
    m_cardBox->hide();

    m_view->setObjectName(QStringLiteral("DBG_lines"));
    m_view->setModel(m_lines);
    m_view->verticalHeader()->hide();
    QHeaderView *columns = m_view->horizontalHeader();
    columns->resizeSection(SaleLinesModel::RowNo, 44);
    columns->resizeSection(SaleLinesModel::Number, 110);
    columns->resizeSection(SaleLinesModel::Name, 190);
    columns->resizeSection(SaleLinesModel::Unit, 56);
    for (int c : {SaleLinesModel::Quantity, SaleLinesModel::Price, SaleLinesModel::Money})
        columns->resizeSection(c, 90);
    for (int c : {SaleLinesModel::Discount, SaleLinesModel::Points})
        columns->resizeSection(c, 70);
    columns->setStretchLastSection(true);
    // Queued, so the goods search, and any dialog it opens, runs after setData has returned and
    // the editor has closed, not inside the model's edit. The same holds for refusals.
    connect(m_lines, &SaleLinesModel::goodsTyped, this, &TFEditGoodsSale::goodsTyped, Qt::QueuedConnection);
    connect(m_lines, &SaleLinesModel::refused, this, &TFEditGoodsSale::lineRefused, Qt::QueuedConnection);
    // Direct: the footer redraws right after each model change.
    connect(m_lines, &SaleLinesModel::totalChanged, this, &TFEditGoodsSale::showTotals);
    // The view asks for a new line; the hint below tells the user this is Enter in the last cell.
    // It only adds a line while the bill is unsaved.
    connect(m_view, &PurchaseLineView::newLineWanted, this, &TFEditGoodsSale::newLineWanted);
    // Which line actions are enabled depends on whether a cell is current, so they are updated on
    // every move.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFEditGoodsSale::updateLineActions);

    // The line menu: free editing before saving, one line at a time through the line window after.
    const QList<std::tuple<const char *, QString, void (TFEditGoodsSale::*)()>> lineCommands{
        {"N_add", QStringLiteral("新增"), &TFEditGoodsSale::N_addClick},
        {"N_delete", QStringLiteral("删除"), &TFEditGoodsSale::N_deleteClick},
        {"N_append", QStringLiteral("追加销售商品"), &TFEditGoodsSale::N_appendClick},
        {"N_correct", QStringLiteral("修改已销售商品"), &TFEditGoodsSale::N_correctClick},
        {"N_remove", QStringLiteral("删除已销售商品"), &TFEditGoodsSale::N_removeClick}};
    // ActionsContextMenu makes the right-click menu exactly the actions added below.
    // updateLineActions hides the ones that do not fit the bill's state.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto &[name, text, slot] : lineCommands) {
        auto *a = new QAction(text, m_view);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        m_view->addAction(a);
    }
    auto *choose = new QAction(QStringLiteral("选择商品(F3)"), this);
    choose->setObjectName(QStringLiteral("N_chooseGoods"));
    // F3 is a window shortcut on the dialog, so it works from any child, the table included;
    // setSaved disables it for a saved bill.
    choose->setShortcut(Qt::Key_F3);
    choose->setShortcutContext(Qt::WindowShortcut);
    connect(choose, &QAction::triggered, this, &TFEditGoodsSale::BB_chooseGoodsClick);
    addAction(choose);

    auto *chooseButton = namedButton(this, "BB_chooseGoods", QStringLiteral("选择商品(F3)"));
    auto *discount = namedButton(this, "BB_discount", QStringLiteral("批量折扣"));
    connect(chooseButton, &QPushButton::clicked, this, &TFEditGoodsSale::BB_chooseGoodsClick);
    connect(discount, &QPushButton::clicked, this, &TFEditGoodsSale::BB_discountClick);
    auto *tableBar = new QHBoxLayout;
    tableBar->addWidget(new QLabel(QStringLiteral("销售明细（右键菜单增删商品）"), this));
    tableBar->addStretch();
    tableBar->addWidget(discount);
    tableBar->addWidget(chooseButton);

    const QList<std::pair<QLabel *, const char *>> sums{{m_sumQuantity, "L_sumQuantity"},
                                                        {m_sumMoney, "L_sumMoney"},
                                                        {m_sumPoints, "L_sumPoints"},
                                                        {m_received, "L_received"}};
    for (const auto &[label, name] : sums)
        label->setObjectName(QLatin1String(name));
    auto *foot = new QHBoxLayout;
    foot->addWidget(hintLabel(QStringLiteral("小提示：在销售明细表中按回车键，焦点移到下一单元格。最后一单元格按回车，"
                                             "插入一新记录。"),
                              this),
                    1);
    for (QLabel *l : {m_sumQuantity, m_sumMoney, m_sumPoints, m_received})
        foot->addWidget(l);

    m_paidHint = hintLabel(QStringLiteral("小提示：“完成收款日期”是判断是否完成收款的标识，为空，即为未收款。保存后不可"
                                          "修改。后期收款时，点“收款明细”按钮，录入收款金额即可，当销售金额等于已收金"
                                          "额时，“完成收款日期”自动填充为当前日期。"),
                           this);
    m_paidHint->setObjectName(QStringLiteral("L_paidHint"));

    // setSaved and the handlers find these buttons again by object name through button(), which
    // returns null for an unknown name. Each name looked up there must exist here.
    auto *save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    auto *modify = namedButton(this, "BB_modify", QStringLiteral("修改(&M)"));
    auto *saveModify = namedButton(this, "BB_saveModify", QStringLiteral("保存修改"));
    auto *recieve = namedButton(this, "BB_recieve", QStringLiteral("收款明细"));
    // showFees rewrites this caption with the count and sum of the bill's fees.
    auto *fees = namedButton(this, "BB_fees", QStringLiteral("费用(0笔0.00元)"));
    auto *dec = namedButton(this, "BB_dec", QStringLiteral("扣款"));
    auto *print = namedButton(this, "BB_print", QStringLiteral("打印(&P)"));
    auto *printMenu = new QMenu(print);
    // The print entries exist but are disabled, like the button itself.
    for (const QString &text : {QStringLiteral("打印预览"), QStringLiteral("打印(&P)"), QStringLiteral("打印设置")})
        printMenu->addAction(text)->setEnabled(false);
    print->setMenu(printMenu);
    print->setEnabled(false);
    print->setToolTip(notYet());
    auto *tools = namedButton(this, "BB_tools", QStringLiteral("小工具"));
    auto *toolsMenu = new QMenu(tools);
    auto *sms = toolsMenu->addAction(QStringLiteral("发短信"));
    sms->setObjectName(QStringLiteral("N_sms"));
    connect(sms, &QAction::triggered, this, &TFEditGoodsSale::N_smsClick);
    auto *follow = toolsMenu->addAction(QStringLiteral("跟踪提醒"));
    follow->setObjectName(QStringLiteral("N_follow"));
    connect(follow, &QAction::triggered, this, &TFEditGoodsSale::N_followClick);
    auto *express = toolsMenu->addAction(QStringLiteral("打印快递单"));
    express->setObjectName(QStringLiteral("N_express"));
    express->setEnabled(false);
    express->setToolTip(notYet());
    toolsMenu->setToolTipsVisible(true);
    tools->setMenu(toolsMenu);
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(save, &QPushButton::clicked, this, &TFEditGoodsSale::BB_saveClick);
    connect(modify, &QPushButton::clicked, this, &TFEditGoodsSale::BB_modifyClick);
    connect(saveModify, &QPushButton::clicked, this, &TFEditGoodsSale::BB_saveModifyClick);
    connect(recieve, &QPushButton::clicked, this, &TFEditGoodsSale::BB_recieveClick);
    connect(fees, &QPushButton::clicked, this, &TFEditGoodsSale::BB_feesClick);
    connect(dec, &QPushButton::clicked, this, &TFEditGoodsSale::BB_decClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("打印样式"), this));
    buttons->addWidget(m_style);
    buttons->addStretch();
    // With autoDefault off on every button, Enter in the table or a box never presses Save or any
    // other button.
    for (QPushButton *b : {save, modify, saveModify, recieve, fees, dec, print, tools, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(m_modeBox);
    layout->addWidget(m_cardBox);
    layout->addLayout(tableBar);
    layout->addWidget(m_view, 1);
    layout->addLayout(foot);
    layout->addWidget(m_paidHint);
    layout->addLayout(buttons);
}

QPushButton *TFEditGoodsSale::button(const QString &objectName) const
{
    // Searches all descendants by object name; null when none has it.
    return findChild<QPushButton *>(objectName);
}

QAction *TFEditGoodsSale::action(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TFEditGoodsSale::setScanClock(BarcodeScanBuffer::MsecClock clock)
{
    // Replaces the clock from which the scan buffer reads its millisecond times.
    m_scanner.setClock(std::move(clock));
}

// Keeps what the box showed across the refill. Because the box is editable, setCurrentText
// restores the text even when it is not among the new items.
void TFEditGoodsSale::fillCombo(QComboBox *box, const QStringList &items)
{
    const QString text = box->currentText();
    box->clear();
    box->addItems(items);
    box->setCurrentText(text);
}

void TFEditGoodsSale::showBill(const SaleBills::Bill &bill, bool saved)
{
    // Copies the header, then pushes each field into its widget. setLines must come before
    // setSaved, and setSaved before showPaidState and showFees, because those two read m_saved.
    m_header = bill.header;
    setWindowTitle(saved ? QStringLiteral("查看销售登记单") : QStringLiteral("商品销售登记"));
    m_number->setText(m_header.number);
    // A bill without a valid date shows today.
    m_date->setDate(m_header.date.isValid() ? m_header.date : Clock::current().today());
    (m_header.mode == SaleBills::Mode::Wholesale ? m_wholesale : m_retail)->setChecked(true);
    m_howSend->setCurrentText(m_header.howSend);
    m_howPay->setCurrentText(m_header.howPay);
    m_salesperson->setCurrentText(m_header.salesperson);
    m_remark->setText(m_header.remark);
    m_invoiceDate->setText(m_header.invoiceDate.isValid() ? Dates::display(m_header.invoiceDate) : QString());
    m_contractNo->setText(m_header.contractNo);
    // Setting this text already triggers showPaidState through textChanged. The explicit call
    // below still matters, since it runs after setSaved has changed m_saved.
    m_paidDate->setText(m_header.paidDate.isValid() ? Dates::display(m_header.paidDate) : QString());
    m_lines->setLines(bill.lines);
    applyPriceFormat();
    showCustomer();
    setSaved(saved);
    showPaidState();
    showFees();
    // The first line's number cell becomes current, so the line actions have a row to work on.
    if (m_lines->rowCount() > 0)
        m_view->setCurrentIndex(m_lines->index(0, SaleLinesModel::Number));
}

void TFEditGoodsSale::setSaved(bool saved)
{
    // Every handler checks m_saved first, and updateLineActions reads it, so it is set before
    // anything else here.
    m_saved = saved;
    // A read-only model refuses setData and drops the edit flag from every cell.
    m_lines->setEditable(!saved);
    setHeaderEditable(!saved);
    m_modeBox->setEnabled(!saved);
    m_customerButton->setEnabled(!saved);
    // The paid date of a saved bill follows its receipts only.
    m_paidDate->setReadOnly(saved);
    // Depends only on whether TFSaveConfirm is registered, in both states. For a saved bill,
    // BB_payDefaultClick changes only the setting, not this bill.
    m_paidButton->setEnabled(WindowRegistry::has(QStringLiteral("TFSaveConfirm")));
    // The hint on how payment completes shows only for saved bills.
    m_paidHint->setVisible(saved);
    button(QStringLiteral("BB_save"))->setEnabled(!saved);
    button(QStringLiteral("BB_modify"))->setEnabled(saved);
    button(QStringLiteral("BB_saveModify"))->setEnabled(false);
    button(QStringLiteral("BB_chooseGoods"))->setEnabled(!saved);
    // Bulk discount is hidden, not just disabled, once the bill is saved.
    button(QStringLiteral("BB_discount"))->setVisible(!saved);
    button(QStringLiteral("BB_discount"))->setEnabled(!saved);
    action(QStringLiteral("N_chooseGoods"))->setEnabled(!saved);
    // A window button is enabled only when WindowRegistry has its window; otherwise it stays
    // disabled.
    button(QStringLiteral("BB_recieve"))->setEnabled(saved && WindowRegistry::has(QStringLiteral("TFRecieveList")));
    QPushButton *fees = button(QStringLiteral("BB_fees"));
    // Fees need a saved bill, the L16 right not forbidden, and TFSalePay registered. The tooltip
    // tells a user who lacks the right why the button is off.
    fees->setEnabled(saved && !forbidden("L16") && WindowRegistry::has(QStringLiteral("TFSalePay")));
    fees->setToolTip(forbidden("L16") ? QStringLiteral("禁止管理费用") : QString());
    // Deduction needs a card type that SaleBills::mayDeduct accepts.
    button(QStringLiteral("BB_dec"))
        ->setEnabled(saved && SaleBills::mayDeduct(m_header.cardType) &&
                     WindowRegistry::has(QStringLiteral("TFSaleDec")));
    action(QStringLiteral("N_follow"))->setEnabled(WindowRegistry::has(QStringLiteral("TFEditHis")));
    action(QStringLiteral("N_sms"))->setEnabled(WindowRegistry::has(QStringLiteral("TFSendOneSms")));
    updateLineActions();
}

void TFEditGoodsSale::setHeaderEditable(bool editable)
{
    // m_headerEditable gates BB_saveModifyClick. Paid date, mode and customer are not touched
    // here, so they stay locked while a saved header is modified. QComboBox has no read-only
    // state, so the combo boxes are disabled instead.
    m_headerEditable = editable;
    m_date->setReadOnly(!editable);
    for (QComboBox *box : {m_howSend, m_howPay, m_salesperson})
        box->setEnabled(editable);
    for (QLineEdit *e : {m_remark, m_invoiceDate, m_contractNo})
        e->setReadOnly(!editable);
}

void TFEditGoodsSale::updateLineActions()
{
    const bool hasLines = m_lines->rowCount() > 0;
    const bool current = m_view->currentIndex().isValid();
    // An unsaved bill offers add and delete; a saved one offers append, correct and remove. The
    // actions of the other state are hidden. For example, a saved bill with no lines shows append
    // enabled, and correct and remove visible but disabled.
    const QList<std::tuple<const char *, bool, bool>> states{{"N_add", !m_saved, true},
                                                             {"N_delete", !m_saved, current},
                                                             {"N_append", m_saved, true},
                                                             {"N_correct", m_saved, hasLines && current},
                                                             {"N_remove", m_saved, hasLines && current}};
    for (const auto &[name, visible, enabled] : states) {
        QAction *a = action(QLatin1String(name));
        a->setVisible(visible);
        // An action is enabled only when it is visible and its own condition holds.
        a->setEnabled(visible && enabled);
    }
}

void TFEditGoodsSale::modeClicked(SaleBills::Mode mode)
{
    // Ignored for a saved bill, whose mode box is disabled anyway.
    if (m_saved)
        return;
    // Lines already filled keep their prices. The mode is passed to putGoods only when goods are
    // next put on a line.
    m_header.mode = mode;
    applyModeDefaults(mode);
}

void TFEditGoodsSale::applyModeDefaults(SaleBills::Mode mode)
{
    // Reloaded each time, so defaults changed elsewhere apply on the next mode click.
    const SaleSettings::Settings settings = SaleSettings::load();
    const SaleSettings::ModeDefaults &d = mode == SaleBills::Mode::Wholesale ? settings.wholesale : settings.retail;
    // Send and pay ways are overwritten even when the user typed them.
    m_howSend->setCurrentText(d.send);
    m_howPay->setCurrentText(d.pay);
    // The style box holds a single entry here, so only a default style of 0 selects anything.
    if (d.defaultStyle >= 0 && d.defaultStyle < m_style->count())
        m_style->setCurrentIndex(d.defaultStyle);
    m_lines->setQuantityDecimals(settings.amountDecimals);
}

bool TFEditGoodsSale::setCustomer(qint64 customId)
{
    SaleBills::Customer c;
    try {
        c = SaleBills::customer(customId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return false;
    }
    // A failed read or an unknown id returns false and leaves the header unchanged.
    if (!c.found)
        return false;
    m_header.customId = customId;
    // Company and name are joined with nothing between them: company "A" and name "B" show as
    // "AB".
    m_header.customName = c.company + c.name;
    // The card type decides whether the card box shows and whether deduction is allowed.
    m_header.cardType = c.cardType;
    showCustomer();
    return true;
}

void TFEditGoodsSale::showCustomer()
{
    m_customer->setText(m_header.customName);
    // The card box shows only for a chosen customer whose card type allows deduction. The customer
    // is then read again for the current balance.
    const bool card = m_header.customId > 0 && SaleBills::mayDeduct(m_header.cardType);
    m_cardBox->setVisible(card);
    if (!card)
        return;
    SaleBills::Customer c;
    try {
        c = SaleBills::customer(m_header.customId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    m_remainMoney->setText(Money::format(c.remainFen));
    m_remainUses->setText(QString::number(c.remainUses));
    // The deducted money and uses come from the bill header, not from the customer.
    m_decMoney->setText(Money::format(m_header.deductedFen));
    m_decUses->setText(QString::number(m_header.deductedUses));
    m_cardType->setText(m_header.cardType);
}

void TFEditGoodsSale::showPaidState()
{
    // Any non-blank text counts as paid, even one that is not a valid date; collectHeader checks
    // the date only at saving.
    const bool paid = !m_paidDate->text().trimmed().isEmpty();
    m_paidLabel->setText(paid ? QStringLiteral("已完成") : QStringLiteral("未完成"));
    m_paidLabel->setStyleSheet(paid ? QStringLiteral("color: #1a7f37;") : QStringLiteral("color: #c62828;"));
    showTotals();
}

void TFEditGoodsSale::showTotals()
{
    m_sumQuantity->setText(QStringLiteral("数量合计：") + quantityText(m_lines->totalQuantity()));
    m_sumMoney->setText(QStringLiteral("金额合计：") + Money::format(m_lines->totalFen()));
    m_sumPoints->setText(QStringLiteral("积分合计：") + Money::format(m_lines->totalPointsFen()));
    qint64 received = 0;
    qint64 outstanding = 0;
    // A saved bill shows the received and outstanding amounts stored in its header. An unsaved one
    // derives them from the line total: with a paid date, received equals the total and
    // outstanding is 0; with none, the other way round.
    if (m_saved) {
        received = m_header.receivedFen;
        outstanding = m_header.outstandingFen;
    } else if (!m_paidDate->text().trimmed().isEmpty()) {
        // An unsaved bill with a paid date is received whole at saving.
        received = m_lines->totalFen();
    } else {
        outstanding = m_lines->totalFen();
    }
    m_received->setText(QStringLiteral("已收：") + Money::format(received) + QStringLiteral("  未收：") +
                        Money::format(outstanding));
}

void TFEditGoodsSale::showFees()
{
    qint64 count = 0;
    qint64 totalFen = 0;
    // Only a saved bill has fees to count. An unsaved bill, or a failed read, shows 0 fees and a
    // zero amount.
    if (m_saved) {
        try {
            for (const SaleBills::Fee &f : SaleBills::fees(m_header.number)) {
                ++count;
                totalFen += f.moneyFen;
            }
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
    }
    button(QStringLiteral("BB_fees"))
        ->setText(QStringLiteral("费用(") + QString::number(count) + QStringLiteral("笔") + Money::format(totalFen) +
                  QStringLiteral("元)"));
}

void TFEditGoodsSale::applyPriceFormat()
{
    // The price column's precision follows the bill's price format, which putGoodsOn widens as
    // goods with more decimals arrive.
    m_lines->setPriceDecimals(GoodsCatalogue::formatDecimals(m_header.priceFormat));
}

std::optional<SaleBills::Header> TFEditGoodsSale::collectHeader()
{
    // Works over a copy of m_header, so fields that have no widget, such as number, customer, card
    // and amounts, carry over unchanged.
    SaleBills::Header h = m_header;
    h.date = m_date->date();
    h.howSend = m_howSend->currentText().trimmed();
    h.howPay = m_howPay->currentText().trimmed();
    h.salesperson = m_salesperson->currentText().trimmed();
    h.remark = m_remark->text().trimmed();
    h.contractNo = m_contractNo->text().trimmed();
    h.mode = m_wholesale->isChecked() ? SaleBills::Mode::Wholesale : SaleBills::Mode::Retail;
    const QString invoiceText = m_invoiceDate->text().trimmed();
    if (invoiceText.isEmpty()) {
        h.invoiceDate = QDate();
    } else {
        // A non-empty text that does not parse stops the collection with a warning and focuses the
        // box. An empty text clears the date.
        h.invoiceDate = Dates::parseDate(invoiceText);
        if (!h.invoiceDate.isValid()) {
            Prompt::warning(QStringLiteral("开票日期不是有效的日期，请按 2024-1-31 的格式填写或清空。"));
            m_invoiceDate->setFocus();
            return std::nullopt;
        }
    }
    // The paid date is read only for an unsaved bill. A saved bill keeps its stored paid date,
    // which follows its receipts.
    if (!m_saved) {
        const QString paidText = m_paidDate->text().trimmed();
        if (paidText.isEmpty()) {
            h.paidDate = QDate();
        } else {
            h.paidDate = Dates::parseDate(paidText);
            if (!h.paidDate.isValid()) {
                Prompt::warning(QStringLiteral("完成收款日期不是有效的日期，请按 2024-1-31 的格式填写或清空。"));
                m_paidDate->setFocus();
                return std::nullopt;
            }
        }
    }
    return h;
}

void TFEditGoodsSale::focusRefusal(const SaleBills::Refusal &refusal)
{
    // A refusal with no line in range focuses the customer button.
    if (refusal.line < 0 || refusal.line >= m_lines->rowCount()) {
        m_customerButton->setFocus();
        return;
    }
    int column = SaleLinesModel::Number;
    if (refusal.field == QLatin1String("price"))
        column = SaleLinesModel::Price;
    else if (refusal.field == QLatin1String("quantity"))
        column = SaleLinesModel::Quantity;
    else if (refusal.field == QLatin1String("discount"))
        column = SaleLinesModel::Discount;
    m_view->setCurrentIndex(m_lines->index(refusal.line, column));
    m_view->setFocus();
}

void TFEditGoodsSale::BB_saveClick()
{
    // Nothing happens for a saved bill or for a window refused at opening.
    if (m_saved || m_refused)
        return;
    // Closes any open cell editor before the lines are read.
    m_view->cancelEdit();
    const std::optional<SaleBills::Header> header = collectHeader();
    if (!header)
        return;
    // Typed ways and salesperson join their lists whether or not the bill saves.
    SaleSettings::rememberTyped(header->howSend, header->howPay, header->salesperson);
    m_header = *header;
    // Without a customer the picker opens once. If the user still chooses none, the save stops.
    if (m_header.customId <= 0) {
        Prompt::warning(QStringLiteral("请选择客户！"));
        BB_customerClick();
        if (m_header.customId <= 0) {
            Prompt::warning(QStringLiteral("请点击左边蓝色的“客户”选择客户。"));
            m_customerButton->setFocus();
            return;
        }
    }
    // The bill is built from the collected header and the model's current lines.
    SaleBills::Bill bill{m_header, m_lines->lines()};
    // checkNew returns one refusal; the bill is not saved, and the focus goes to the field it
    // names.
    if (const auto refusal = SaleBills::checkNew(bill)) {
        Prompt::warning(refusal->text);
        focusRefusal(*refusal);
        return;
    }
    // Missing-cost warnings only inform: each one shows, then the save goes on. They are skipped
    // when the profit check is off.
    if (!SaleSettings::load().profitCheckOff)
        for (const QString &warning : SaleBills::missingCostWarnings(bill))
            Prompt::warning(warning);
    QString number;
    try {
        // save returns the number actually used, which can differ from the preview in the number
        // box.
        number = SaleBills::save(bill);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r") + e.message());
        return;
    }
    // From here on, the dialog ends Accepted whichever way it closes; see done.
    m_wrote = true;
    Prompt::info(QStringLiteral("保存完成！"));
    // The header as saved here, with the number that save returned.
    m_header = bill.header;
    m_header.number = number;
    // Refills the lists so the values remembered at saving show in them. A read error is ignored,
    // since the bill is already written.
    try {
        fillCombo(m_howSend, SaleSettings::sendWays());
        fillCombo(m_howPay, SaleSettings::payWays());
        fillCombo(m_salesperson, SaleSettings::salespersons());
    } catch (const DbError &) {
    }
    // Reloads from the database rather than trusting the widgets, so the window shows what was
    // stored and switches to the saved state.
    reloadSaved(0);
    m_view->setFocus();
}

void TFEditGoodsSale::reloadSaved(int row)
{
    std::optional<SaleBills::Bill> bill;
    try {
        bill = SaleBills::load(m_header.number);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    // If the bill cannot be read back, the window stays as it was.
    if (!bill)
        return;
    showBill(*bill, true);
    // The row is clamped into range: INT_MAX lands on the last line, and -1 from an invalid
    // current index lands on the first.
    if (m_lines->rowCount() > 0)
        m_view->setCurrentIndex(m_lines->index(std::clamp(row, 0, m_lines->rowCount() - 1), SaleLinesModel::Number));
}

void TFEditGoodsSale::BB_modifyClick()
{
    if (!m_saved)
        return;
    // Only the fields unlocked by setHeaderEditable can change; lines, customer, mode and paid
    // date stay locked.
    setHeaderEditable(true);
    button(QStringLiteral("BB_modify"))->setEnabled(false);
    button(QStringLiteral("BB_saveModify"))->setEnabled(true);
    m_remark->setFocus();
}

void TFEditGoodsSale::BB_saveModifyClick()
{
    if (!m_saved || !m_headerEditable)
        return;
    const std::optional<SaleBills::Header> header = collectHeader();
    if (!header)
        return;
    try {
        // Only the header is written. The reload then resets the widgets to the stored values and
        // locks them again through setSaved.
        SaleBills::saveHeader(*header);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("修改出错！\n\r\n\r") + e.message());
        return;
    }
    m_wrote = true;
    // Unlike a new bill, typed values are remembered only after the save succeeded.
    SaleSettings::rememberTyped(header->howSend, header->howPay, header->salesperson);
    Prompt::info(QStringLiteral("修改生效。"));
    reloadSaved(m_view->currentIndex().row());
}

void TFEditGoodsSale::BB_customerClick()
{
    if (m_saved)
        return;
    // A cancelled picker leaves the current customer.
    if (const auto id = pickCustomer(this))
        setCustomer(*id);
}

void TFEditGoodsSale::BB_chooseGoodsClick()
{
    if (m_saved)
        return;
    // With no current cell, the last line becomes current, and an empty bill first gets an empty
    // line. A last line that already has goods is then replaced by the chosen goods.
    if (!m_view->currentIndex().isValid()) {
        if (m_lines->rowCount() == 0)
            m_lines->appendLine();
        m_view->setCurrentIndex(m_lines->index(m_lines->rowCount() - 1, SaleLinesModel::Number));
    }
    const int row = m_view->currentIndex().row();
    QVariantMap args;
    const QString number = m_lines->line(row).goodsNo;
    // The chooser opens at the line's goods number when the line has one.
    if (!number.isEmpty())
        args.insert(QStringLiteral("number"), number);
    if (const auto id = chooseGoods(this, args))
        putGoodsOn(row, *id);
}

bool TFEditGoodsSale::putGoodsOn(int row, qint64 goodsId)
{
    if (row < 0 || row >= m_lines->rowCount())
        return false;
    // The mode comes from the radio buttons, not from m_header.
    const SaleBills::Mode mode = m_wholesale->isChecked() ? SaleBills::Mode::Wholesale : SaleBills::Mode::Retail;
    std::optional<SaleBills::Line> line;
    try {
        // putGoods fills a copy of the line for the goods. A missing goods or a failed read leaves
        // the line unchanged.
        line = SaleBills::putGoods(m_lines->line(row), goodsId, mode);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return false;
    }
    if (!line) {
        Prompt::warning(QStringLiteral("该商品不存在！"));
        return false;
    }
    m_lines->setLine(row, *line);
    // The bill's price format only ever widens to fit the new goods' decimals, and the price
    // column follows it.
    m_header.priceFormat = GoodsCatalogue::widerFormat(m_header.priceFormat, line->decimals);
    applyPriceFormat();
    // The quantity cell takes the focus, ready for typing.
    m_view->setCurrentIndex(m_lines->index(row, SaleLinesModel::Quantity));
    m_view->setFocus();
    return true;
}

void TFEditGoodsSale::goodsTyped(int row, bool nameCell, const QString &text)
{
    // Runs queued after the edit, and the row may have gone in the meantime, hence the bound
    // check.
    if (m_saved || row >= m_lines->rowCount())
        return;
    // When the finder returns no goods, the focus goes back to the cell that was typed into.
    if (const auto id = GoodsLineFinder::find(this, text, nameCell)) {
        putGoodsOn(row, *id);
        return;
    }
    m_view->setCurrentIndex(m_lines->index(row, nameCell ? SaleLinesModel::Name : SaleLinesModel::Number));
    m_view->setFocus();
}

void TFEditGoodsSale::lineRefused(int row, int column, const QString &text)
{
    Prompt::warning(text);
    // The row check covers a line removed before this queued call ran.
    if (row < m_lines->rowCount()) {
        // The cell keeps the focus so that the user puts it right.
        m_view->setCurrentIndex(m_lines->index(row, column));
        m_view->setFocus();
    }
}

void TFEditGoodsSale::newLineWanted()
{
    if (!m_saved)
        N_addClick();
}

void TFEditGoodsSale::N_addClick()
{
    if (m_saved)
        return;
    // The new line goes at the end, not after the current line, and its number cell takes the
    // focus.
    m_lines->appendLine();
    m_view->setCurrentIndex(m_lines->index(m_lines->rowCount() - 1, SaleLinesModel::Number));
    m_view->setFocus();
    updateLineActions();
}

void TFEditGoodsSale::N_deleteClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (m_saved || !current.isValid())
        return;
    // Removed without asking. The lines of an unsaved bill are not in the database yet.
    m_lines->removeLine(current.row());
    updateLineActions();
}

void TFEditGoodsSale::BB_discountClick()
{
    if (m_saved)
        return;
    m_view->cancelEdit();
    const qint64 total = m_lines->totalFen();
    // A zero line total has no discount to spread.
    if (total == 0) {
        Prompt::warning(QStringLiteral("您没有添加销售商品！"));
        return;
    }
    // Opened through the registry with the line total in fen.
    QWidget *w = WindowRegistry::create(QStringLiteral("TFCalDiscount"), {{QStringLiteral("total"), total}}, this);
    auto *dialog = qobject_cast<QDialog *>(w);
    // Anything registered under this name that is not a dialog is deleted unused.
    if (!dialog) {
        delete w;
        return;
    }
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // The property must be read before the delete.
    const qint64 newTotal = dialog->property("newTotalFen").toLongLong();
    // Deleted at once; otherwise it would live on as a child of this window.
    delete dialog;
    // A cancel or a zero result leaves the lines alone. applyWholeDiscount may also return
    // nothing, which changes nothing.
    if (!accepted || newTotal == 0)
        return;
    if (const auto lines = SaleBills::applyWholeDiscount(m_lines->lines(), newTotal))
        m_lines->setLines(*lines);
}

void TFEditGoodsSale::N_appendClick()
{
    if (!m_saved)
        return;
    // The line window gets the bill number and the mode as an int, and writes the line itself;
    // this window only reloads afterwards.
    const int result = WindowRegistry::open(
        QStringLiteral("TFModiSaleDetail"),
        {{QStringLiteral("saleNo"), m_header.number}, {QStringLiteral("mode"), int(m_header.mode)}}, this);
    // A cancelled line window writes nothing, so nothing is reloaded.
    if (result != QDialog::Accepted)
        return;
    m_wrote = true;
    // Lines come back in id order: the appended one is the last.
    reloadSaved(std::numeric_limits<int>::max());
}

void TFEditGoodsSale::N_correctClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (!m_saved || !current.isValid())
        return;
    // The line is addressed by its database id, not its row; the reload keeps the same row
    // current.
    const int result = WindowRegistry::open(QStringLiteral("TFModiSaleDetail"),
                                            {{QStringLiteral("lineId"), m_lines->line(current.row()).id}}, this);
    if (result != QDialog::Accepted)
        return;
    m_wrote = true;
    reloadSaved(current.row());
}

void TFEditGoodsSale::N_removeClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (!m_saved || !current.isValid())
        return;
    // Asks first. The line is then deleted in the database at once.
    if (!Prompt::ask(QStringLiteral("确定要删除该条记录？")))
        return;
    try {
        SaleBills::removeLine(m_lines->line(current.row()).id);
        m_wrote = true;
        Prompt::info(QStringLiteral("删除完成，库存改变。"));
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\n\r\n\r") + e.message());
    }
    // The reload runs after an error too, so the table matches what is stored.
    reloadSaved(current.row());
}

void TFEditGoodsSale::BB_recieveClick()
{
    if (!m_saved)
        return;
    // Taken before the receipts window opens, so the message below shows only when this visit
    // completed the payment.
    const bool wasPaid = m_header.paidDate.isValid();
    const int result =
        WindowRegistry::open(QStringLiteral("TFRecieveList"), {{QStringLiteral("saleNo"), m_header.number}}, this);
    // m_wrote follows Accepted only; the reload runs whatever the result.
    if (result == QDialog::Accepted)
        m_wrote = true;
    // The receipts window recomputed the bill: the reload shows whether it became paid.
    reloadSaved(m_view->currentIndex().row());
    if (!wasPaid && m_header.paidDate.isValid())
        Prompt::info(QStringLiteral("收款完成，完成收款日期已自动填写为今天。"));
}

void TFEditGoodsSale::BB_feesClick()
{
    // Repeats the L16 check that setSaved made, so a direct call is refused too. The reload also
    // refreshes the fee caption through showFees.
    if (!m_saved || forbidden("L16"))
        return;
    const int result =
        WindowRegistry::open(QStringLiteral("TFSalePay"), {{QStringLiteral("saleNo"), m_header.number}}, this);
    if (result == QDialog::Accepted)
        m_wrote = true;
    reloadSaved(m_view->currentIndex().row());
}

void TFEditGoodsSale::BB_decClick()
{
    if (!m_saved)
        return;
    // Repeats the card type check of setSaved and explains the refusal. The reload shows the new
    // deducted amounts through showCustomer.
    if (!SaleBills::mayDeduct(m_header.cardType)) {
        Prompt::warning(
            QStringLiteral("会员卡类型是“销售时手动扣卡金额和次数”或者“销售时手动扣金额和次数(无卡)”才可以扣款！"));
        return;
    }
    // The deduction window asks for the card password itself, once per opening.
    const int result =
        WindowRegistry::open(QStringLiteral("TFSaleDec"), {{QStringLiteral("saleNo"), m_header.number}}, this);
    if (result == QDialog::Accepted)
        m_wrote = true;
    reloadSaved(m_view->currentIndex().row());
}

void TFEditGoodsSale::BB_payDefaultClick()
{
    // The window's result is ignored: newBillsUnpaid is read afterwards whether or not the user
    // confirmed. An unsaved bill then gets an empty paid date or today's.
    WindowRegistry::open(QStringLiteral("TFSaveConfirm"), {}, this);
    // An unsaved bill follows the default just chosen.
    if (!m_saved)
        m_paidDate->setText(SaleSettings::newBillsUnpaid() ? QString() : Dates::display(Clock::current().today()));
}

void TFEditGoodsSale::N_smsClick()
{
    // Needs a chosen customer, saved or not.
    if (m_header.customId <= 0) {
        Prompt::warning(QStringLiteral("请选择客户！"));
        return;
    }
    QVariantMap customer;
    SaleBills::Customer c;
    // Both reads must succeed, otherwise no SMS window opens.
    try {
        customer = CustomerRepository::load(m_header.customId);
        c = SaleBills::customer(m_header.customId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return;
    }
    QString text;
    const SaleSettings::Settings settings = SaleSettings::load();
    // Without the template the text stays empty, and the SMS window opens with only the mobile
    // number. With it, the customer's current points come from the customer record, and the bill's
    // points and money come from the lines in the model.
    if (settings.useSmsTemplate) {
        const QString salutation =
            SaleSettings::salutation(settings.nameType, customer.value(QStringLiteral("CustomName")).toString(),
                                     customer.value(QStringLiteral("CustomPosition")).toString(),
                                     customer.value(QStringLiteral("CustomSex")).toString());
        text = SaleSettings::smsText(SaleSettings::smsTemplate(), salutation, Money::format(c.nowPointFen),
                                     Money::format(m_lines->totalPointsFen()), Money::format(m_lines->totalFen()));
    }
    WindowRegistry::open(QStringLiteral("TFSendOneSms"),
                         {{QStringLiteral("mobileNo"), c.mobile}, {QStringLiteral("text"), text}}, this);
}

void TFEditGoodsSale::N_followClick()
{
    if (m_header.customId <= 0) {
        Prompt::warning(QStringLiteral("请选择客户！"));
        return;
    }
    // Opens the follow-up editor for the bill's customer with a fixed title; its result is
    // ignored.
    WindowRegistry::open(QStringLiteral("TFEditHis"),
                         {{QStringLiteral("customId"), m_header.customId},
                          {QStringLiteral("title"), QStringLiteral("添加客户跟踪记录")}},
                         this);
}

void TFEditGoodsSale::scanned(const QString &code)
{
    if (m_saved || code.isEmpty())
        return;
    // An unknown barcode changes nothing.
    const std::optional<qint64> id = GoodsLineFinder::findBarcode(this, code);
    if (!id)
        return;
    // The current line is used, or the last line when no cell is current, but only while it has no
    // goods; otherwise a line is appended. With three filled lines and no current cell, row 2 has
    // goods, so row 3 is appended and filled. An empty bill gives row -1 and likewise appends.
    int row = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : m_lines->rowCount() - 1;
    if (row < 0 || m_lines->line(row).goodsId != 0) {
        m_lines->appendLine();
        row = m_lines->rowCount() - 1;
    }
    putGoodsOn(row, *id);
}

bool TFEditGoodsSale::eventFilter(QObject *watched, QEvent *event)
{
    // Only while the bill is unsaved and the window is shown does every application event pass
    // through the scan buffer first. An event the buffer consumes returns true and reaches nobody
    // else.
    if (!m_saved && isVisible()) {
        // The target gives the buffer a test that is true when the focus is in the sale date, paid
        // date or invoice date box, a callback that cancels the cell edit, and the handler for a
        // finished code.
        const ScannerKeys::Target target{
            this,
            [this](QWidget *focus) {
                return m_date->isAncestorOf(focus) || focus == m_date || focus == m_paidDate || focus == m_invoiceDate;
            },
            [this] { m_view->cancelEdit(); }, [this](const QString &code) { scanned(code); }};
        if (m_scanner.filter(target, watched, event))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFEditGoodsSale::done(int result)
{
    // Every close path, whether Close, Esc or the window frame, returns Accepted once m_wrote is
    // set; otherwise the given result passes through.
    QDialog::done(m_wrote ? QDialog::Accepted : result);
}
