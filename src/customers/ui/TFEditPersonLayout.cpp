// The customer editor's construction: the upper pages from the CustomerFields table with each page's
// extras, the command and link buttons, and the field rules' connections.
#include "TFEditPerson.h"

#include "CustomerFieldBoxes.h"

#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/ListFile.h"
#include "common/Prompt.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRules.h"
#include "customers/CustomerTypes.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <tuple>

using Page = CustomerFields::Page;

namespace {

// Creates a button owned by parent and stores it in buttons under its object name, so later
// lookups by name find it. QHash::insert replaces an earlier entry with the same name.
// Auto-default is switched off so a focused button does not become the dialog's Enter-key default.
QPushButton *addButton(QWidget *parent, QHash<QString, QPushButton *> &buttons, const QString &name,
                       const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    buttons.insert(name, b);
    return b;
}

} // namespace

// Builds the five upper tabs in a fixed order. fillChoices runs only after every page exists,
// because it fetches the table's combos by name and fills m_category, which buildBasicPage
// creates. applyMyFields and connectLabels come last, so every field box and label they reach has
// already been built.
QTabWidget *TFEditPerson::buildUpperPages()
{
    auto *upper = new QTabWidget(this);
    upper->addTab(buildBasicPage(), QStringLiteral("基本信息"));
    upper->addTab(buildOtherPage(), QStringLiteral("其它信息"));
    upper->addTab(buildMemoPage(), QStringLiteral("客户备注"));
    upper->addTab(buildMyFieldsPage(), QStringLiteral("自定义字段"));
    upper->addTab(buildMemberPage(), QStringLiteral("会员信息"));
    fillChoices();
    m_boxes->applyMyFields();
    connectLabels();
    return upper;
}

// The category and the company list below the fields.
QWidget *TFEditPerson::buildBasicPage()
{
    // buildPage returns the page laid out from the table. Its grid's rowCount() is one past the
    // last used row, so the extras added here always land below the table's fields.
    QWidget *page = m_boxes->buildPage(Page::Basic, this);
    QGridLayout *grid = CustomerFieldBoxes::grid(page);
    // The item data of this combo holds category ids, filled in fillChoices. BB_addContact passes
    // the current id to the new contact's editor under the key "nodeId".
    m_category = new QComboBox(page);
    m_category->setObjectName(QStringLiteral("nodeId"));
    m_category->setMaxVisibleItems(30);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("所属目录"), page), row, 0);
    grid->addWidget(m_category, row, 1);
    QPushButton *companyList = addButton(page, m_buttons, QStringLiteral("BB_companyList"), QStringLiteral("单位列表"));
    // Whether TFSearchCompany is registered is checked once, here, when the page is built.
    companyList->setEnabled(WindowRegistry::has(QStringLiteral("TFSearchCompany")));
    connect(companyList, &QPushButton::clicked, this, &TFEditPerson::BB_companyListClick);
    // Column 2 of this row stays empty: the label is in column 0, the combo in column 1 and the
    // button in column 3.
    grid->addWidget(companyList, row, 3);
    return page;
}

// The lunar birthday, kept in step with the solar one.
QWidget *TFEditPerson::buildOtherPage()
{
    QWidget *page = m_boxes->buildPage(Page::Other, this);
    // The layout has no parent of its own; grid->addLayout below takes it over.
    auto *lunar = new QHBoxLayout;
    m_lunarYear = new QComboBox(page);
    m_lunarMonth = new QComboBox(page);
    m_lunarDay = new QComboBox(page);
    // Each combo gets a blank entry at index 0, then the numbers first..last. So index n shows the
    // number n for month and day, and n + 1900 for the year. For example, 1901 is at index 1 and
    // 2099 at index 199. The day list always runs to 30, whatever the month.
    for (auto [combo, first, last] :
         {std::tuple{m_lunarYear, 1901, 2099}, std::tuple{m_lunarMonth, 1, 12}, std::tuple{m_lunarDay, 1, 30}}) {
        combo->addItem(QString());
        for (int n = first; n <= last; ++n)
            combo->addItem(QString::number(n));
        lunar->addWidget(combo);
    }
    QGridLayout *grid = CustomerFieldBoxes::grid(page);
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("农历生日"), page), row, 0);
    grid->addLayout(lunar, row, 1);
    return page;
}

// The photo with its load and clear buttons.
QWidget *TFEditPerson::buildMemoPage()
{
    QWidget *page = m_boxes->buildPage(Page::Memo, this);
    // A fixed 160×200 framed label serves as the photo's display area.
    m_photo = new QLabel(page);
    m_photo->setObjectName(QStringLiteral("photo"));
    m_photo->setFixedSize(160, 200);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setAlignment(Qt::AlignCenter);
    QPushButton *load = addButton(page, m_buttons, QStringLiteral("BB_loadPhoto"), QStringLiteral("载入照片"));
    QPushButton *clear = addButton(page, m_buttons, QStringLiteral("BB_clearPhoto"), QStringLiteral("清除照片"));
    // The dialog returns an empty path when it is cancelled, so the current photo is then left as
    // it is.
    connect(load, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("载入照片"), QString(),
                                                          QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif)"));
        if (!path.isEmpty())
            setPhotoFile(path);
    });
    connect(clear, &QPushButton::clicked, this, &TFEditPerson::clearPhoto);
    // The stretch keeps both buttons at the top of their column, beside the photo in column 1.
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(load);
    buttons->addWidget(clear);
    buttons->addStretch();
    QGridLayout *grid = CustomerFieldBoxes::grid(page);
    const int row = grid->rowCount();
    grid->addWidget(m_photo, row, 1);
    grid->addLayout(buttons, row, 2);
    return page;
}

// The setup of the user-defined fields; a field holding a web address opens it on a double-click.
QWidget *TFEditPerson::buildMyFieldsPage()
{
    QWidget *page = m_boxes->buildPage(Page::MyFields, this);
    QPushButton *setup = addButton(page, m_buttons, QStringLiteral("BB_fieldSetup"), QStringLiteral("自定义字段设置"));
    connect(setup, &QPushButton::clicked, this, &TFEditPerson::BB_fieldSetupClick);
    QGridLayout *grid = CustomerFieldBoxes::grid(page);
    grid->addWidget(setup, grid->rowCount(), 0, 1, 2);
    // The editor's own eventFilter receives the events of the boxes MyField1 through MyField9. The
    // loop relies on the table providing all nine.
    for (int n = 1; n <= 9; ++n)
        box(QStringLiteral("MyField%1").arg(n))->installEventFilter(this);
    return page;
}

// The expiry prompt and the note on card passwords.
QWidget *TFEditPerson::buildMemberPage()
{
    QWidget *page = m_boxes->buildPage(Page::Member, this);
    QGridLayout *grid = CustomerFieldBoxes::grid(page);
    // The card number is written only by the card windows; the editor shows it.
    m_cardNoBox = new QLineEdit(page);
    m_cardNoBox->setObjectName(QStringLiteral("cardNumber"));
    m_cardNoBox->setReadOnly(true);
    int row = grid->rowCount();
    grid->addWidget(new QLabel(QStringLiteral("会员卡号"), page), row, 0);
    grid->addWidget(m_cardNoBox, row, 1);
    m_expiry = new QLabel(page);
    ++row;
    grid->addWidget(m_expiry, row, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("提示：此密码仅对会员卡类型为“销售时手动扣卡金额和次数”有效，\n"
                                              "不设置则扣款时不需要输入密码验证。"),
                               page),
                    row + 1, 0, 1, 4);
    return page;
}

void TFEditPerson::fillChoices()
{
    // Both lambdas resolve a table column's box by name. The combo lambda casts it to QComboBox,
    // so every name passed to it must be a combo column.
    auto combo = [&](const char *c) { return m_boxes->boxAs<QComboBox>(QLatin1String(c)); };
    // These lists come from files under the application's home directory, read through ListFile.
    auto listFile = [](const char *name) { return ListFile::read(AppHome::filePath(QLatin1String(name))); };
    combo("CustomSex")->addItems(CustomerRules::sexes());
    combo("customType")->addItems(CustomerTypes::names());
    combo("MobileType")->addItems(CustomerRules::carriers());
    combo("userDefField5")->addItems(CustomerRules::birthdayReminderKinds());
    combo("AlarmContent")->addItems(CustomerRules::cardKinds());
    combo("CustomPart")->addItems(listFile("CustomPart.ini"));
    combo("CustomPosition")->addItems(listFile("CustomPosition.ini"));
    // CustomWork takes its choices from saleName.ini, not from a file named after the column.
    combo("CustomWork")->addItems(listFile("saleName.ini"));
    // kNoCategory goes first with id 0, ahead of the tree's nodes. Each node is then added in the
    // order nodes() returns it, with its id as item data.
    m_category->addItem(kNoCategory, 0);
    const CategoryTree tree;
    for (const CategoryTree::Node &n : tree.nodes())
        m_category->addItem(n.name, n.id);
    box(QStringLiteral("ContactTel"))
        ->setToolTip(QStringLiteral("可以填写多个电话号码和手机号，中间空格或者分号或者逗号分割即可。"));
    m_boxes->boxAs<QPlainTextEdit>(QStringLiteral("customMemo"))->setPlaceholderText(QStringLiteral("2000"));
}

// Labels that act on a click; "城市" on a double-click, with the default-area setting in its menu.
void TFEditPerson::connectLabels()
{
    // Each of these ten labels carries its column name in the "column" property and sends its
    // events to the editor's eventFilter, which can then tell which column was clicked. CustomCity
    // alone keeps the normal cursor.
    for (const char *c : {"customType", "CustomPosition", "CustomPart", "CustomWork", "customweb", "ContactEmail",
                          "CustomCity", "userDefField1", "userDefField2", "StrDef3"}) {
        QLabel *l = fieldLabel(QLatin1String(c));
        l->setProperty("column", QLatin1String(c));
        l->installEventFilter(this);
        if (qstrcmp(c, "CustomCity") != 0)
            l->setCursor(Qt::PointingHandCursor);
    }
    QLabel *cityLabel = fieldLabel(QStringLiteral("CustomCity"));
    cityLabel->setToolTip(QStringLiteral("双击填入默认地区"));
    cityLabel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu lives on the stack and exec blocks until it closes. Its action is re-checked
    // against the registry each time the menu opens, unlike the company-list button, which is
    // checked only at build time.
    connect(cityLabel, &QWidget::customContextMenuRequested, this, [this, cityLabel](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("设置默认地区"), this,
                       [this] { WindowRegistry::open(QStringLiteral("TFDefaultArea"), {}, this); })
            ->setEnabled(WindowRegistry::has(QStringLiteral("TFDefaultArea")));
        menu.exec(cityLabel->mapToGlobal(pos));
    });
}

// Builds the command row in this order: new, save, save-and-close, a stretch, then close. Close
// goes straight to reject.
QLayout *TFEditPerson::buildCommands()
{
    auto *row = new QHBoxLayout;
    // The lambda captures row by reference. The slots take no arguments, so the bool from clicked
    // is dropped.
    auto add = [&](const char *name, const QString &text, void (TFEditPerson::*slot)()) {
        QPushButton *b = addButton(this, m_buttons, QLatin1String(name), text);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
    };
    add("BB_append", QStringLiteral("新增(&A)"), &TFEditPerson::BB_appendClick);
    add("BB_save", QStringLiteral("保存(&S)"), &TFEditPerson::BB_saveClick);
    add("BB_saveClose", QStringLiteral("保存并关闭(&W)"), &TFEditPerson::BB_saveCloseClick);
    row->addStretch();
    add("BB_close", QStringLiteral("关闭(&C)"), &TFEditPerson::reject);
    return row;
}

// Buttons that open another subsystem's window; they are enabled once it is registered.
QLayout *TFEditPerson::buildLinks()
{
    // Each entry gives the button's object name, its UTF-8 caption and the registered window it
    // opens. BB_topUp and BB_cancelCard both open TFSaveMoney and differ only by the cancelCard
    // argument. BB_addContact is handled inside linkClicked and never opens its window through the
    // registry.
    static const struct {
        const char *name;
        const char *text;
        const char *window;
    } links[] = {
        {"BB_sms", "短信(&M)", "TFSendOneSms"},
        {"BB_smsLog", "已发短信", "TFLogQry"},
        {"BB_smsIn", "已收短信", "TFRecieveSms"},
        {"BB_mailLog", "已发邮件", "TFAlreadyEmail"},
        {"BB_calls", "来去电次数", "TFSearchTel"},
        {"BB_dial", "拨号", "TFDialUp"},
        {"BB_sales", "销售记录", "TFManGoodsSale"},
        {"BB_newSale", "销售登记", "TFEditGoodsSale"},
        {"BB_oldSales", "销售记录(旧版)", "TFCustomSale"},
        {"BB_topUp", "充值", "TFSaveMoney"},
        {"BB_cardLog", "日志", "TFCardLogQuery"},
        {"BB_cardPass", "设置密码", "TFCardPass"},
        {"BB_cancelCard", "注销卡", "TFSaveMoney"},
        {"BB_addContact", "添加联系人", "TFEditPerson"},
    };
    auto *row = new QHBoxLayout;
    for (const auto &l : links) {
        const QString name = QLatin1String(l.name), window = QLatin1String(l.window);
        // Captions are UTF-8 byte literals, so they are decoded with fromUtf8 rather than as
        // Latin-1 like the names.
        QPushButton *b = addButton(this, m_buttons, name, QString::fromUtf8(l.text));
        b->setProperty("window", window);
        // The lambda captures name and window by value, so each button keeps its own pair.
        connect(b, &QPushButton::clicked, this, [this, name, window] { linkClicked(name, window); });
        row->addWidget(b);
    }
    row->addStretch();
    return row;
}

void TFEditPerson::linkClicked(const QString &name, const QString &window)
{
    // A contact needs a company. The nested editor is modal, starts in the same category with the
    // company filled in, and the same-company view here is refreshed only if that editor ends
    // Accepted.
    if (name == QLatin1String("BB_addContact")) {
        if (text(QStringLiteral("CustomCompany")).trimmed().isEmpty()) {
            Prompt::warning(QStringLiteral("请先填写单位名称！"));
            return;
        }
        TFEditPerson other({{QStringLiteral("nodeId"), m_category->currentData()}}, this);
        other.setText(QStringLiteral("CustomCompany"), text(QStringLiteral("CustomCompany")));
        if (other.exec() == QDialog::Accepted)
            refreshSameCompany();
        return;
    }
    // All the other windows receive the customer id and the mobile number as currently typed,
    // including unsaved edits.
    QVariantMap args{{QStringLiteral("customId"), m_customId},
                     {QStringLiteral("mobileNo"), text(QStringLiteral("mobileNo"))}};
    // Declining the confirmation opens nothing. For example, BB_cancelCard then sends {customId,
    // mobileNo, cancelCard: true} to TFSaveMoney.
    if (name == QLatin1String("BB_cancelCard")) {
        if (!Prompt::ask(QStringLiteral("确定要注销该客户的会员卡吗？")))
            return;
        args.insert(QStringLiteral("cancelCard"), true);
    }
    // After a top-up or a cancelled card the record shows the card's values, so that a later save does not
    // put the old ones back.
    if (window == QLatin1String("TFSaveMoney") && WindowRegistry::has(window)) {
        if (WindowRegistry::open(window, args, this) == QDialog::Accepted)
            EditState(m_customId);
        refreshCounts();
        return;
    }
    openWindow(window, args);
}

// editingFinished fires on Enter or when focus leaves the box. textEdited and activated fire only
// on the user's own input, so loading a record never sets the birthday mark and setting the lunar
// combos in code does not call lunarChanged. currentIndexChanged also fires on changes made in
// code, so applyCardKind runs when a record is shown as well.
void TFEditPerson::connectFieldRules()
{
    auto line = [&](const char *c) { return m_boxes->boxAs<QLineEdit>(QLatin1String(c)); };
    auto combo = [&](const char *c) { return m_boxes->boxAs<QComboBox>(QLatin1String(c)); };
    connect(line("mobileNo"), &QLineEdit::editingFinished, this, &TFEditPerson::mobileLeft);
    connect(line("CustomName"), &QLineEdit::editingFinished, this, &TFEditPerson::nameLeft);
    connect(line("ContactTel"), &QLineEdit::editingFinished, this, &TFEditPerson::telephoneLeft);
    connect(line("PersonId"), &QLineEdit::editingFinished, this, &TFEditPerson::identityLeft);
    connect(line("CustomBirth"), &QLineEdit::editingFinished, this, &TFEditPerson::birthdayChanged);
    connect(line("CustomCity"), &QLineEdit::editingFinished, this, &TFEditPerson::cityLeft);
    connect(line("userDefField3"), &QLineEdit::editingFinished, this, &TFEditPerson::areaCodeLeft);
    connect(line("CustomCompany"), &QLineEdit::editingFinished, this, &TFEditPerson::companyLeft);
    connect(line("StrDef2"), &QLineEdit::editingFinished, this, &TFEditPerson::showPhoto);
    connect(line("endDate"), &QLineEdit::editingFinished, this, &TFEditPerson::expiryLeft);
    connect(line("userDefField4"), &QLineEdit::textEdited, this, [this] { m_marks.birthday = true; });
    connect(combo("userDefField5"), &QComboBox::activated, this, [this] { m_marks.birthday = true; });
    connect(combo("AlarmContent"), &QComboBox::currentIndexChanged, this, &TFEditPerson::applyCardKind);
    for (QComboBox *c : {m_lunarDay, m_lunarMonth, m_lunarYear})
        connect(c, &QComboBox::activated, this, &TFEditPerson::lunarChanged);
}
