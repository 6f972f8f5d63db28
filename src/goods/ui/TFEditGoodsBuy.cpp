/*
 * A purchase bill dialog that works in two states. While unsaved, the header and the
 * PurchaseLinesModel lines are edited freely. Goods reach a line by typing, by the chooser or by a
 * barcode scan caught in an application-wide event filter, and save checks and writes the whole
 * bill through PurchaseBills. Once saved, the bill is reloaded and shown read-only. Only the
 * header can be reopened and stored on its own, and lines change one at a time through
 * TFModiBuyDetail or removal, each followed by a reload. m_saved and the L7 and L9 rights decide
 * which buttons and menu actions are enabled, and m_wrote makes the dialog end as accepted once
 * anything was written.
 */
#include "TFEditGoodsBuy.h"

#include "GoodsChooser.h"
#include "GoodsLineFinder.h"
#include "PurchaseLineView.h"
#include "PurchaseLinesModel.h"

#include "app/ui/NamedButton.h"
#include "app/ui/WindowRegistry.h"
#include "common/Clock.h"
#include "common/Dates.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "goods/GoodsCatalogue.h"
#include "goods/GoodsProviders.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

namespace {

// Asks DataModule each time it is called, so every check below sees the right's state at that
// moment.
bool forbidden(const char *right)
{
    return DataModule::instance().isForbidden(QLatin1String(right));
}

} // namespace

// Builds the controls, then loads the bill named by the buyNo argument. An empty number, a number
// that is not found or a DbError all fall back to a new bill. Suppliers are filled before showBill
// so it can select the bill's supplier. The event filter is installed last, after showBill has set
// m_saved, which the filter reads.
TFEditGoodsBuy::TFEditGoodsBuy(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_number(new QLineEdit(this))
    , m_date(new QDateEdit(this))
    , m_provider(new QComboBox(this))
    , m_providerButton(namedButton(this, "BB_provider", QStringLiteral("选择...")))
    , m_subject(new QLineEdit(this))
    , m_remark(new QLineEdit(this))
    , m_paidDate(new QLineEdit(this))
    , m_paidLabel(new QLabel(this))
    , m_lines(new PurchaseLinesModel(this))
    , m_view(new PurchaseLineView(this))
    , m_total(new QLabel(this))
{
    setObjectName(QStringLiteral("TFEditGoodsBuy"));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
    resize(1000, 620);

    m_number->setObjectName(QStringLiteral("E_buyNo"));
    m_number->setReadOnly(true);
    // The number is never typed: it comes back from PurchaseBills::save and is then shown by
    // showBill.
    m_number->setPlaceholderText(QStringLiteral("保存时生成"));
    m_date->setObjectName(QStringLiteral("DT_buyDate"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_provider->setObjectName(QStringLiteral("CB_provider"));
    m_provider->setMinimumWidth(220);
    m_subject->setObjectName(QStringLiteral("E_subject"));
    m_remark->setObjectName(QStringLiteral("E_remark"));
    m_paidDate->setObjectName(QStringLiteral("E_payDate"));
    m_paidDate->setPlaceholderText(QStringLiteral("yyyy-m-d"));
    m_paidLabel->setObjectName(QStringLiteral("L_paid"));
    // Keeps the paid label in step with every change of the text, including the setText in
    // showBill.
    connect(m_paidDate, &QLineEdit::textChanged, this, &TFEditGoodsBuy::showPaidState);
    connect(m_providerButton, &QPushButton::clicked, this, &TFEditGoodsBuy::BB_providerClick);

    auto *head = new QGridLayout;
    head->addWidget(new QLabel(QStringLiteral("入库单号"), this), 0, 0);
    head->addWidget(m_number, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("入库日期"), this), 0, 2);
    head->addWidget(m_date, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("供应商"), this), 0, 4);
    auto *providerRow = new QHBoxLayout;
    providerRow->addWidget(m_provider, 1);
    providerRow->addWidget(m_providerButton);
    head->addLayout(providerRow, 0, 5);
    head->addWidget(new QLabel(QStringLiteral("摘要描述"), this), 1, 0);
    head->addWidget(m_subject, 1, 1, 1, 3);
    head->addWidget(new QLabel(QStringLiteral("付款日期"), this), 1, 4);
    auto *paidRow = new QHBoxLayout;
    paidRow->addWidget(m_paidDate, 1);
    paidRow->addWidget(m_paidLabel);
    head->addLayout(paidRow, 1, 5);
    head->addWidget(new QLabel(QStringLiteral("备注"), this), 2, 0);
    head->addWidget(m_remark, 2, 1, 1, 5);
    head->setColumnStretch(1, 1);
    head->setColumnStretch(5, 1);

    m_view->setObjectName(QStringLiteral("DBG_lines"));
    m_view->setModel(m_lines);
    m_view->verticalHeader()->hide();
    QHeaderView *columns = m_view->horizontalHeader();
    columns->resizeSection(PurchaseLinesModel::RowNo, 44);
    columns->resizeSection(PurchaseLinesModel::Name, 180);
    // Every column fits the window's first size: the remark is the one that stretches.
    columns->resizeSection(PurchaseLinesModel::Unit, 56);
    for (int c :
         {PurchaseLinesModel::Quantity, PurchaseLinesModel::Price, PurchaseLinesModel::Cost, PurchaseLinesModel::Money})
        columns->resizeSection(c, 88);
    columns->setStretchLastSection(true);
    // Queued so the window reacts to the typed goods only after the model's setData has returned,
    // not while the view is still committing the edit. putGoodsOn replaces the line and moves the
    // current cell.
    connect(m_lines, &PurchaseLinesModel::goodsTyped, this, &TFEditGoodsBuy::goodsTyped, Qt::QueuedConnection);
    connect(m_lines, &PurchaseLinesModel::totalChanged, this, &TFEditGoodsBuy::showTotal);
    connect(m_view, &PurchaseLineView::newLineWanted, this, &TFEditGoodsBuy::newLineWanted);
    // Delete, correct and remove depend on having a current line, so each move of the current cell
    // re-checks them.
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFEditGoodsBuy::updateLineActions);

    // The line menu: free editing before saving, one line at a time through the line window after.
    const QList<std::tuple<const char *, QString, void (TFEditGoodsBuy::*)()>> lineCommands{
        {"N_add", QStringLiteral("新增"), &TFEditGoodsBuy::N_addClick},
        {"N_delete", QStringLiteral("删除"), &TFEditGoodsBuy::N_deleteClick},
        {"N_append", QStringLiteral("追加入库商品"), &TFEditGoodsBuy::N_appendClick},
        {"N_correct", QStringLiteral("修改已入库商品"), &TFEditGoodsBuy::N_correctClick},
        {"N_remove", QStringLiteral("删除已入库商品"), &TFEditGoodsBuy::N_removeClick}};
    // With ActionsContextMenu the view's own actions form its right-click menu; updateLineActions
    // hides those that do not fit the saved state.
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const auto &[name, text, slot] : lineCommands) {
        auto *a = new QAction(text, m_view);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, slot);
        m_view->addAction(a);
    }
    // F3 lives on the dialog with a window-wide context, so it works from the header fields too;
    // setSaved disables it together with the button.
    auto *choose = new QAction(QStringLiteral("选择商品(F3)"), this);
    choose->setObjectName(QStringLiteral("N_chooseGoods"));
    choose->setShortcut(Qt::Key_F3);
    choose->setShortcutContext(Qt::WindowShortcut);
    connect(choose, &QAction::triggered, this, &TFEditGoodsBuy::BB_chooseGoodsClick);
    addAction(choose);

    auto *chooseButton = namedButton(this, "BB_chooseGoods", QStringLiteral("选择商品(F3)"));
    connect(chooseButton, &QPushButton::clicked, this, &TFEditGoodsBuy::BB_chooseGoodsClick);
    auto *tableBar = new QHBoxLayout;
    tableBar->addWidget(new QLabel(QStringLiteral("入库明细（右键菜单增删商品）"), this));
    tableBar->addStretch();
    tableBar->addWidget(chooseButton);

    m_total->setObjectName(QStringLiteral("L_total"));
    auto *hint1 = new QLabel(
        QStringLiteral("小提示：在入库明细表中按回车键，焦点移到下一单元格。最后一单元格按回车，插入一新记录。"), this);
    auto *hint2 = new QLabel(QStringLiteral("小提示：付款日期为空，即为未付款。后期付款时，点修改按钮，填写付款日期，"
                                            "然后点保存修改按钮即可。"),
                             this);
    for (QLabel *hint : {hint1, hint2}) {
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("color: #1f4e9c;"));
    }
    auto *foot = new QHBoxLayout;
    foot->addWidget(hint1, 1);
    foot->addWidget(m_total);

    auto *save = namedButton(this, "BB_save", QStringLiteral("保存(&S)"));
    auto *modify = namedButton(this, "BB_modify", QStringLiteral("修改(&M)"));
    auto *saveModify = namedButton(this, "BB_saveModify", QStringLiteral("保存修改"));
    auto *print = namedButton(this, "BB_print", QStringLiteral("打印(&P)"));
    auto *printMenu = new QMenu(print);
    for (const QString &text : {QStringLiteral("打印预览"), QStringLiteral("打印(&P)"), QStringLiteral("打印设置")})
        printMenu->addAction(text)->setEnabled(false);
    print->setMenu(printMenu);
    // Bills are printed through the report component, which is not part of this version yet.
    print->setEnabled(false);
    print->setToolTip(QStringLiteral("尚未开放"));
    auto *close = namedButton(this, "BB_close", QStringLiteral("关闭(&C)"));
    connect(save, &QPushButton::clicked, this, &TFEditGoodsBuy::BB_saveClick);
    connect(modify, &QPushButton::clicked, this, &TFEditGoodsBuy::BB_modifyClick);
    connect(saveModify, &QPushButton::clicked, this, &TFEditGoodsBuy::BB_saveModifyClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(hint2, 1);
    for (QPushButton *b : {save, modify, saveModify, print, close})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(tableBar);
    layout->addWidget(m_view, 1);
    layout->addLayout(foot);
    layout->addLayout(buttons);

    // Who may not see purchase prices sees neither the prices nor the money they make.
    if (forbidden("L6")) {
        for (int c : {PurchaseLinesModel::Price, PurchaseLinesModel::Cost, PurchaseLinesModel::Money})
            m_view->setColumnHidden(c, true);
        m_total->hide();
    }

    // An empty buyNo opens a new bill; a number that is not found warns and then also shows a new
    // bill.
    const QString number = args.value(QStringLiteral("buyNo")).toString();
    std::optional<PurchaseBills::Bill> saved;
    if (!number.isEmpty()) {
        try {
            saved = PurchaseBills::load(number);
            if (!saved)
                Prompt::warning(QStringLiteral("入库单 %1 不存在。").arg(number));
        } catch (const DbError &e) {
            Prompt::error(e.message());
        }
    }
    try {
        fillProviders(saved ? saved->header.providerId : 0);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    if (saved)
        showBill(*saved, true);
    else
        showBill(PurchaseBills::newBill(), false);
    // The filter is set on the whole application because keys go to whichever child has focus;
    // ScannerKeys keeps only those whose focus widget belongs to this dialog.
    qApp->installEventFilter(this);
}

TFEditGoodsBuy::~TFEditGoodsBuy()
{
    // Removed here so the application no longer routes events to this dialog once it is destroyed.
    qApp->removeEventFilter(this);
}

QPushButton *TFEditGoodsBuy::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QAction *TFEditGoodsBuy::lineAction(const QString &objectName) const
{
    return findChild<QAction *>(objectName);
}

void TFEditGoodsBuy::setScanClock(BarcodeScanBuffer::MsecClock clock)
{
    m_scanner.setClock(std::move(clock));
}

// Reads all suppliers, sorts them by name in locale order (stable, so equal names keep their
// loaded order) and stores each id as item data. It then selects selectId; 0, or an id that is not
// found (findData gives -1), leaves nothing selected.
void TFEditGoodsBuy::fillProviders(qint64 selectId)
{
    QList<GoodsProviders::Provider> providers = GoodsProviders::all();
    std::stable_sort(providers.begin(), providers.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.value(QStringLiteral("GProviderName")),
                                           b.value(QStringLiteral("GProviderName"))) < 0;
    });
    m_provider->clear();
    for (const GoodsProviders::Provider &p : providers)
        m_provider->addItem(p.value(QStringLiteral("GProviderName")), p.id);
    m_provider->setCurrentIndex(selectId ? m_provider->findData(selectId) : -1);
}

qint64 TFEditGoodsBuy::chosenProviderId() const
{
    // No selection counts as supplier 0, which BB_saveModifyClick refuses.
    return m_provider->currentIndex() < 0 ? 0 : m_provider->currentData().toLongLong();
}

// Copies the header into m_header, which both saves later start from, and fills every control,
// showing today when the date is invalid. The supplier is selected by id, and the box is filled
// again when a saved id is not yet in it. The lines, the price decimals and the saved state
// follow.
void TFEditGoodsBuy::showBill(const PurchaseBills::Bill &bill, bool saved)
{
    m_header = bill.header;
    setWindowTitle(saved ? QStringLiteral("查看入库登记单") : QStringLiteral("商品入库登记"));
    m_number->setText(m_header.number);
    m_date->setDate(m_header.date.isValid() ? m_header.date : Clock::current().today());
    const int at = m_provider->findData(m_header.providerId);
    if (m_header.providerId && at < 0) // a supplier added since the box was filled
        fillProviders(m_header.providerId);
    else
        m_provider->setCurrentIndex(at);
    m_subject->setText(m_header.subject);
    m_remark->setText(m_header.remark);
    const QDate paid = Dates::parseDate(m_header.paidDate);
    // A paid date that parses is shown in display form. Any other text is shown as stored, so
    // collectHeader flags it instead of losing it.
    m_paidDate->setText(paid.isValid() ? Dates::display(paid) : m_header.paidDate);
    showPaidState();
    m_lines->setLines(bill.lines);
    applyPriceFormat();
    // Called after setLines so that updateLineActions sees the new row count; the first line's
    // number cell then becomes current.
    setSaved(saved);
    if (m_lines->rowCount() > 0)
        m_view->setCurrentIndex(m_lines->index(0, PurchaseLinesModel::Number));
}

// Saving needs the bill to be unsaved and L7 not forbidden, and modify needs a saved bill and L7.
// saveModify always starts disabled until modify is clicked.
void TFEditGoodsBuy::setSaved(bool saved)
{
    m_saved = saved;
    const bool mayWrite = !forbidden("L7");
    m_lines->setEditable(!saved);
    setHeaderEditable(!saved);
    button(QStringLiteral("BB_save"))->setEnabled(!saved && mayWrite);
    button(QStringLiteral("BB_modify"))->setEnabled(saved && mayWrite);
    button(QStringLiteral("BB_saveModify"))->setEnabled(false);
    button(QStringLiteral("BB_chooseGoods"))->setEnabled(!saved);
    // Disabling the action as well as the button makes F3 do nothing on a saved bill.
    lineAction(QStringLiteral("N_chooseGoods"))->setEnabled(!saved);
    updateLineActions();
}

void TFEditGoodsBuy::setHeaderEditable(bool editable)
{
    m_headerEditable = editable;
    m_date->setReadOnly(!editable);
    m_provider->setEnabled(editable);
    m_providerButton->setEnabled(editable);
    for (QLineEdit *e : {m_subject, m_remark, m_paidDate})
        e->setReadOnly(!editable);
}

// The first two actions are shown only on an unsaved bill and the last three only on a saved one,
// and a hidden action is also disabled. Example: a saved bill with lines, a current row, L7
// allowed and L9 forbidden shows append and correct enabled and remove greyed.
void TFEditGoodsBuy::updateLineActions()
{
    const bool hasLines = m_lines->rowCount() > 0;
    const bool current = m_view->currentIndex().isValid();
    const bool mayWrite = !forbidden("L7");
    const QList<std::tuple<const char *, bool, bool>> states{
        {"N_add", !m_saved, mayWrite},
        {"N_delete", !m_saved, current},
        {"N_append", m_saved, mayWrite},
        {"N_correct", m_saved, mayWrite && hasLines && current},
        {"N_remove", m_saved, !forbidden("L9") && hasLines && current}};
    for (const auto &[name, visible, enabled] : states) {
        QAction *a = lineAction(QLatin1String(name));
        a->setVisible(visible);
        a->setEnabled(visible && enabled);
    }
}

void TFEditGoodsBuy::showPaidState()
{
    // Only emptiness decides the label: text that is not a valid date still reads as paid until a
    // save rejects it.
    m_paidLabel->setText(m_paidDate->text().trimmed().isEmpty() ? QStringLiteral("未付款") : QStringLiteral("已付款"));
}

void TFEditGoodsBuy::showTotal()
{
    // The model gives the total in fen and Money formats it; with L6 forbidden the label is hidden
    // but still updated.
    m_total->setText(QStringLiteral("入库金额合计：") + Money::format(m_lines->totalFen()));
}

void TFEditGoodsBuy::applyPriceFormat()
{
    // The price columns follow the decimals of the header's price format, which putGoodsOn widens
    // as goods are added.
    m_lines->setPriceDecimals(GoodsCatalogue::formatDecimals(m_header.priceFormat));
}

// Starts from m_header so fields without a control, such as the number and price format, carry
// over, then takes the controls' values trimmed. An empty paid date clears it. An unparseable one
// warns, focuses the field and returns nullopt, so neither save goes on.
std::optional<PurchaseBills::Header> TFEditGoodsBuy::collectHeader()
{
    PurchaseBills::Header h = m_header;
    h.date = m_date->date();
    h.providerId = chosenProviderId();
    h.providerName = m_provider->currentText();
    h.subject = m_subject->text().trimmed();
    h.remark = m_remark->text().trimmed();
    const QString paidText = m_paidDate->text().trimmed();
    if (paidText.isEmpty()) {
        h.paidDate.clear();
    } else {
        const QDate paid = Dates::parseDate(paidText);
        if (!paid.isValid()) {
            Prompt::warning(QStringLiteral("付款日期不是有效的日期，请按 2024-1-31 的格式填写或清空。"));
            m_paidDate->setFocus();
            return std::nullopt;
        }
        h.paidDate = Dates::toStorage(paid);
    }
    return h;
}

void TFEditGoodsBuy::focusRefusal(const PurchaseBills::Refusal &refusal)
{
    if (refusal.line < 0 || refusal.line >= m_lines->rowCount()) {
        m_provider->setFocus();
        return;
    }
    int column = PurchaseLinesModel::Number;
    if (refusal.field == QLatin1String("price"))
        column = PurchaseLinesModel::Price;
    else if (refusal.field == QLatin1String("cost"))
        column = PurchaseLinesModel::Cost;
    else if (refusal.field == QLatin1String("quantity"))
        column = PurchaseLinesModel::Quantity;
    m_view->setCurrentIndex(m_lines->index(refusal.line, column));
    m_view->setFocus();
}

// Does nothing on a saved bill; the header is collected first, so a bad paid date stops the save
// before the lines are checked.
void TFEditGoodsBuy::BB_saveClick()
{
    if (m_saved)
        return;
    const std::optional<PurchaseBills::Header> header = collectHeader();
    if (!header)
        return;
    PurchaseBills::Bill bill{*header, m_lines->lines()};
    // checkNew runs before anything is written; on a refusal the offending cell or the supplier
    // box gets focus. A DbError from save leaves the window unsaved with everything entered.
    if (const auto refusal = PurchaseBills::checkNew(bill)) {
        Prompt::warning(refusal->text);
        focusRefusal(*refusal);
        return;
    }
    QString number;
    try {
        number = PurchaseBills::save(bill);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r") + e.message());
        return;
    }
    // Set before the reload, so the dialog ends accepted even if the reload fails.
    m_wrote = true;
    Prompt::info(QStringLiteral("保存完成！"));
    // The returned number goes into m_header because reloadSaved loads by it; showBill then
    // replaces the header and lines with what was stored.
    m_header = bill.header;
    m_header.number = number;
    reloadSaved(0);
    m_view->setFocus();
}

// Loads the bill again by m_header.number, shows it read-only and makes the given row current,
// clamped to the lines there are. Example: row INT_MAX on a bill of 5 lines becomes row 4. A bill
// that cannot be loaded leaves the window as it was.
void TFEditGoodsBuy::reloadSaved(int row)
{
    std::optional<PurchaseBills::Bill> bill;
    try {
        bill = PurchaseBills::load(m_header.number);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    if (!bill)
        return;
    showBill(*bill, true);
    if (m_lines->rowCount() > 0)
        m_view->setCurrentIndex(
            m_lines->index(std::clamp(row, 0, m_lines->rowCount() - 1), PurchaseLinesModel::Number));
}

// Only the header is reopened: the lines stay read-only, and saveModify becomes the way to store
// it.
void TFEditGoodsBuy::BB_modifyClick()
{
    if (!m_saved || forbidden("L7"))
        return;
    setHeaderEditable(true);
    button(QStringLiteral("BB_modify"))->setEnabled(false);
    button(QStringLiteral("BB_saveModify"))->setEnabled(true);
    m_subject->setFocus();
}

void TFEditGoodsBuy::BB_saveModifyClick()
{
    // Needs both a saved bill and a header reopened by modify.
    if (!m_saved || !m_headerEditable)
        return;
    const std::optional<PurchaseBills::Header> header = collectHeader();
    if (!header)
        return;
    // Unlike BB_saveClick, which leaves its checks to PurchaseBills::checkNew, this path checks
    // the supplier itself.
    if (header->providerId == 0) {
        Prompt::warning(QStringLiteral("请选择供应商！"));
        m_provider->setFocus();
        return;
    }
    try {
        // Only the header is written. On a DbError it returns before locking the header, so the
        // user can retry.
        PurchaseBills::saveHeader(*header);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("修改出错！\n\r\n\r") + e.message());
        return;
    }
    m_wrote = true;
    m_header = *header;
    Prompt::info(QStringLiteral("修改生效。"));
    setHeaderEditable(false);
    button(QStringLiteral("BB_saveModify"))->setEnabled(false);
    button(QStringLiteral("BB_modify"))->setEnabled(true);
}

void TFEditGoodsBuy::BB_providerClick()
{
    if (!m_headerEditable)
        return;
    // With no id returned, the box is filled again keeping the current selection by its id.
    const std::optional<qint64> id = chooseProvider(this);
    // The chooser may have added or renamed suppliers: the box is read again either way.
    try {
        fillProviders(id ? *id : chosenProviderId());
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
}

// Without a current cell the last line is used, and one is appended when there are none. The
// chooser opens at that line's goods number when it has one, and the chosen goods are put on that
// same row.
void TFEditGoodsBuy::BB_chooseGoodsClick()
{
    if (m_saved)
        return;
    if (!m_view->currentIndex().isValid()) {
        if (m_lines->rowCount() == 0)
            m_lines->appendLine();
        m_view->setCurrentIndex(m_lines->index(m_lines->rowCount() - 1, PurchaseLinesModel::Number));
    }
    const int row = m_view->currentIndex().row();
    QVariantMap args;
    const QString number = m_lines->line(row).goodsNo;
    if (!number.isEmpty())
        args.insert(QStringLiteral("number"), number);
    if (const auto id = chooseGoods(this, args))
        putGoodsOn(row, *id);
}

// A row out of range returns false without a prompt. PurchaseBills::putGoods builds the new line
// from the old one and the goods id, and nullopt means the goods do not exist. On success the
// cursor moves to Quantity on that row.
bool TFEditGoodsBuy::putGoodsOn(int row, qint64 goodsId)
{
    if (row < 0 || row >= m_lines->rowCount())
        return false;
    std::optional<PurchaseBills::Line> line;
    try {
        line = PurchaseBills::putGoods(m_lines->line(row), goodsId);
    } catch (const DbError &e) {
        Prompt::error(e.message());
        return false;
    }
    if (!line) {
        Prompt::warning(QStringLiteral("该商品不存在！"));
        return false;
    }
    m_lines->setLine(row, *line);
    // The header's price format is combined with the goods' decimals through widerFormat and
    // applied again to the price columns.
    m_header.priceFormat = GoodsCatalogue::widerFormat(m_header.priceFormat, line->decimals);
    applyPriceFormat();
    m_view->setCurrentIndex(m_lines->index(row, PurchaseLinesModel::Quantity));
    m_view->setFocus();
    return true;
}

// GoodsLineFinder looks up the typed text by name or by number. When it finds nothing, the cell
// typed into becomes current again so the user can retype.
void TFEditGoodsBuy::goodsTyped(int row, bool nameCell, const QString &text)
{
    // The row is checked again because lines can be removed between the model's emit and this
    // queued call.
    if (m_saved || row >= m_lines->rowCount())
        return;
    if (const auto id = GoodsLineFinder::find(this, text, nameCell)) {
        putGoodsOn(row, *id);
        return;
    }
    m_view->setCurrentIndex(m_lines->index(row, nameCell ? PurchaseLinesModel::Name : PurchaseLinesModel::Number));
    m_view->setFocus();
}

// The view's request is refused on a saved bill or without L7, the same condition that enables
// N_add.
void TFEditGoodsBuy::newLineWanted()
{
    if (m_saved || forbidden("L7"))
        return;
    N_addClick();
}

// The new empty line's number cell becomes current so goods can be typed into it at once.
void TFEditGoodsBuy::N_addClick()
{
    if (m_saved)
        return;
    m_lines->appendLine();
    m_view->setCurrentIndex(m_lines->index(m_lines->rowCount() - 1, PurchaseLinesModel::Number));
    m_view->setFocus();
    updateLineActions();
}

// Before saving, deleting only drops the line from the model; nothing is written.
void TFEditGoodsBuy::N_deleteClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (m_saved || !current.isValid())
        return;
    m_lines->removeLine(current.row());
    updateLineActions();
}

void TFEditGoodsBuy::N_appendClick()
{
    if (!m_saved)
        return;
    // The line window gets the bill number; m_wrote is set and the bill reloaded only when it
    // returns Accepted.
    const int result =
        WindowRegistry::open(QStringLiteral("TFModiBuyDetail"), {{QStringLiteral("buyNo"), m_header.number}}, this);
    if (result != QDialog::Accepted)
        return;
    m_wrote = true;
    // Lines come back in id order: the appended one is the last.
    reloadSaved(std::numeric_limits<int>::max());
}

// The line window gets the line's id; after it is accepted, the same row is made current again.
void TFEditGoodsBuy::N_correctClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (!m_saved || !current.isValid())
        return;
    const int result = WindowRegistry::open(QStringLiteral("TFModiBuyDetail"),
                                            {{QStringLiteral("lineId"), m_lines->line(current.row()).id}}, this);
    if (result != QDialog::Accepted)
        return;
    m_wrote = true;
    reloadSaved(current.row());
}

// After confirmation the stored line is removed at once. The bill is reloaded whether or not that
// succeeded, so the grid shows what the database holds, with the cursor near the same row.
void TFEditGoodsBuy::N_removeClick()
{
    const QModelIndex current = m_view->currentIndex();
    if (!m_saved || !current.isValid())
        return;
    if (!Prompt::ask(QStringLiteral("确定要删除该条记录？")))
        return;
    try {
        PurchaseBills::removeLine(m_lines->line(current.row()).id);
        // Reached only when removeLine did not throw.
        m_wrote = true;
        Prompt::info(QStringLiteral("删除完成，库存改变。"));
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("删除出错。\n\r\n\r") + e.message());
    }
    // The clamp in reloadSaved moves the cursor up one line when the last row was the one removed.
    reloadSaved(current.row());
}

// A code that findBarcode does not resolve does nothing. The goods go on the current line, or on
// the last line when there is no current cell. If that line already has goods, or there are no
// lines, a new line is appended instead. Example: current row 1 has goods and there are 3 lines,
// so a 4th line is added at row 3.
void TFEditGoodsBuy::scanned(const QString &code)
{
    if (m_saved || code.isEmpty())
        return;
    const std::optional<qint64> id = GoodsLineFinder::findBarcode(this, code);
    if (!id)
        return;
    int row = m_view->currentIndex().isValid() ? m_view->currentIndex().row() : m_lines->rowCount() - 1;
    if (row < 0 || m_lines->line(row).goodsId != 0) {
        m_lines->appendLine();
        row = m_lines->rowCount() - 1;
    }
    putGoodsOn(row, *id);
}

// Only an unsaved, visible bill listens for scans. Keys in the date box, including its inner
// editor, and in the paid date are never taken as a scan. cancelEdit drops the first character the
// grid cell took before the scan was recognised.
bool TFEditGoodsBuy::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_saved && isVisible()) {
        const ScannerKeys::Target target{
            this,
            [this](QWidget *focus) { return m_date->isAncestorOf(focus) || focus == m_date || focus == m_paidDate; },
            [this] { m_view->cancelEdit(); }, [this](const QString &code) { scanned(code); }};
        if (m_scanner.filter(target, watched, event))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Once anything was written, every close reports Accepted, even through the close button, so the
// result tells the opener that data changed.
void TFEditGoodsBuy::done(int result)
{
    QDialog::done(m_wrote ? QDialog::Accepted : result);
}
