#include "TFEditPerson.h"

#include "CustomerNoteDialog.h"
#include "MyFieldSetupDialog.h"
#include "TFManType.h"

#include "app/CounterRefresh.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "common/AppHome.h"
#include "common/CityTable.h"
#include "common/Dates.h"
#include "common/IdentityNumber.h"
#include "common/ListFile.h"
#include "common/LunarCalendar.h"
#include "common/Money.h"
#include "common/Prompt.h"
#include "common/XmlSettings.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerRepository.h"
#include "customers/CustomerRules.h"
#include "customers/CustomerTypes.h"
#include "customers/MyFields.h"
#include "customers/RecipientStaging.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "data/Sql.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace {
const QString kNoCategory = QStringLiteral("请选择目录");

QString listPath(const char *name)
{
    return AppHome::filePath(QLatin1String(name));
}
} // namespace

TFEditPerson::TFEditPerson(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFEditPerson"));
    buildUi();
    m_faceNum = DataModule::instance().comSetup(QStringLiteral("faceNum")).toInt();
    if (m_faceNum >= 0 && m_faceNum < m_lower->count())
        m_lower->setCurrentIndex(m_faceNum);
    if (args.contains(QStringLiteral("customId"))) {
        EditState(args.value(QStringLiteral("customId")).toLongLong());
    } else {
        m_nodeId = args.value(QStringLiteral("nodeId"), CategoryTree::defaultNode()).toLongLong();
        BB_appendClick();
    }
    if (args.contains(QStringLiteral("title")))
        setWindowTitle(args.value(QStringLiteral("title")).toString());
}

void TFEditPerson::addField(const QString &column, const QString &label, Kind kind)
{
    Field f{column, label, kind};
    switch (kind) {
    case Kind::Combo:
    case Kind::EditCombo: {
        auto *c = new QComboBox(this);
        c->setEditable(kind == Kind::EditCombo);
        f.widget = c;
        break;
    }
    case Kind::Memo:
        f.widget = new QPlainTextEdit(this);
        break;
    default: {
        auto *e = new QLineEdit(this);
        if (kind == Kind::Date)
            e->setPlaceholderText(QStringLiteral("yyyy-m-d"));
        f.widget = e;
        break;
    }
    }
    f.widget->setObjectName(column);
    f.labelWidget = new QLabel(label, this);
    m_byColumn.insert(column.toLower(), int(m_fields.size()));
    m_fields << f;
}

QWidget *TFEditPerson::buildPage(const QList<int> &fields)
{
    auto *page = new QWidget(this);
    auto *grid = new QGridLayout(page);
    int row = 0, col = 0;
    for (int i : fields) {
        const Field &f = m_fields.at(i);
        if (f.kind == Kind::Memo) {
            if (col != 0)
                ++row;
            grid->addWidget(f.labelWidget, row, 0);
            grid->addWidget(f.widget, row, 1, 1, 3);
            ++row;
            col = 0;
            continue;
        }
        grid->addWidget(f.labelWidget, row, col * 2);
        grid->addWidget(f.widget, row, col * 2 + 1);
        if (++col == 2) {
            col = 0;
            ++row;
        }
    }
    grid->setRowStretch(row + 1, 1);
    return page;
}

void TFEditPerson::buildUi()
{
    auto range = [&](int from) {
        QList<int> out;
        for (int i = from; i < m_fields.size(); ++i)
            out << i;
        return out;
    };
    m_upper = new QTabWidget(this);

    // 基本信息
    int first = int(m_fields.size());
    addField(QStringLiteral("CustomName"), QStringLiteral("姓名"), Kind::Line);
    addField(QStringLiteral("CustomSex"), QStringLiteral("性别"), Kind::Combo);
    addField(QStringLiteral("CustomAge"), QStringLiteral("年龄"), Kind::Line);
    addField(QStringLiteral("customType"), QStringLiteral("客户类型"), Kind::Combo);
    addField(QStringLiteral("MyField10"), QStringLiteral("昵称"), Kind::Line);
    addField(QStringLiteral("CustomNo"), QStringLiteral("客户编号"), Kind::Line);
    addField(QStringLiteral("mobileNo"), QStringLiteral("手机号码"), Kind::Line);
    addField(QStringLiteral("MobileType"), QStringLiteral("号码类型"), Kind::Combo);
    addField(QStringLiteral("ContactTel"), QStringLiteral("联系电话"), Kind::Line);
    addField(QStringLiteral("CustomCompany"), QStringLiteral("单位名称"), Kind::Line);
    addField(QStringLiteral("CustomPart"), QStringLiteral("部门"), Kind::EditCombo);
    addField(QStringLiteral("CustomPosition"), QStringLiteral("职务"), Kind::EditCombo);
    addField(QStringLiteral("CustomCity"), QStringLiteral("城市"), Kind::Line);
    addField(QStringLiteral("CustomProvince"), QStringLiteral("省份"), Kind::Line);
    addField(QStringLiteral("userDefField3"), QStringLiteral("区号"), Kind::Line);
    addField(QStringLiteral("CUSTOMREGION"), QStringLiteral("县/区"), Kind::Line);
    addField(QStringLiteral("postCode"), QStringLiteral("邮编"), Kind::Line);
    addField(QStringLiteral("CompanyAddress"), QStringLiteral("单位地址"), Kind::Line);
    addField(QStringLiteral("CustomWork"), QStringLiteral("归属业务员"), Kind::EditCombo);
    addField(QStringLiteral("curDate"), QStringLiteral("登记日期"), Kind::Date);
    QWidget *basic = buildPage(range(first));
    m_category = new QComboBox(basic);
    m_category->setObjectName(QStringLiteral("nodeId"));
    m_category->setMaxVisibleItems(30);
    auto *basicLayout = static_cast<QGridLayout *>(basic->layout());
    const int catRow = basicLayout->rowCount();
    basicLayout->addWidget(new QLabel(QStringLiteral("所属目录"), basic), catRow, 0);
    basicLayout->addWidget(m_category, catRow, 1);
    auto *companyList = new QPushButton(QStringLiteral("单位列表"), basic);
    companyList->setObjectName(QStringLiteral("BB_companyList"));
    companyList->setAutoDefault(false);
    companyList->setEnabled(WindowRegistry::has(QStringLiteral("TFSearchCompany")));
    m_buttons.insert(companyList->objectName(), companyList);
    connect(companyList, &QPushButton::clicked, this, &TFEditPerson::BB_companyListClick);
    basicLayout->addWidget(companyList, catRow, 3);
    m_upper->addTab(basic, QStringLiteral("基本信息"));

    // 其它信息
    first = int(m_fields.size());
    addField(QStringLiteral("ContactEmail"), QStringLiteral("邮箱"), Kind::Line);
    addField(QStringLiteral("contactFax"), QStringLiteral("传真"), Kind::Line);
    addField(QStringLiteral("customweb"), QStringLiteral("主页"), Kind::Line);
    addField(QStringLiteral("userDefField1"), QStringLiteral("QQ"), Kind::Line);
    addField(QStringLiteral("userDefField2"), QStringLiteral("MSN"), Kind::Line);
    addField(QStringLiteral("StrDef3"), QStringLiteral("淘宝旺旺"), Kind::Line);
    addField(QStringLiteral("PersonId"), QStringLiteral("身份证号"), Kind::Line);
    addField(QStringLiteral("CustomBirth"), QStringLiteral("公历生日"), Kind::Date);
    addField(QStringLiteral("userDefField5"), QStringLiteral("生日提醒"), Kind::Combo);
    addField(QStringLiteral("userDefField4"), QStringLiteral("提前(天提醒)"), Kind::Number);
    addField(QStringLiteral("AlarmDate"), QStringLiteral("最近交流日期"), Kind::Date);
    addField(QStringLiteral("StrDef1"), QStringLiteral("家庭住址"), Kind::Line);
    addField(QStringLiteral("MyField11"), QStringLiteral("客户关注"), Kind::Line);
    QWidget *other = buildPage(range(first));
    auto *otherLayout = static_cast<QGridLayout *>(other->layout());
    auto *lunar = new QHBoxLayout;
    m_lunarYear = new QComboBox(other);
    m_lunarMonth = new QComboBox(other);
    m_lunarDay = new QComboBox(other);
    m_lunarYear->addItem(QString());
    m_lunarMonth->addItem(QString());
    m_lunarDay->addItem(QString());
    for (int y = 1901; y <= 2099; ++y)
        m_lunarYear->addItem(QString::number(y));
    for (int m = 1; m <= 12; ++m)
        m_lunarMonth->addItem(QString::number(m));
    for (int d = 1; d <= 30; ++d)
        m_lunarDay->addItem(QString::number(d));
    lunar->addWidget(m_lunarYear);
    lunar->addWidget(m_lunarMonth);
    lunar->addWidget(m_lunarDay);
    const int lunarRow = otherLayout->rowCount();
    otherLayout->addWidget(new QLabel(QStringLiteral("农历生日"), other), lunarRow, 0);
    otherLayout->addLayout(lunar, lunarRow, 1);
    m_upper->addTab(other, QStringLiteral("其它信息"));

    // 客户备注
    first = int(m_fields.size());
    addField(QStringLiteral("customMemo"), QStringLiteral("客户备注"), Kind::Memo);
    addField(QStringLiteral("StrDef2"), QStringLiteral("照片文件"), Kind::Line);
    QWidget *memoPage = buildPage(range(first));
    {
        auto *memoLayout = static_cast<QGridLayout *>(memoPage->layout());
        m_photo = new QLabel(memoPage);
        m_photo->setObjectName(QStringLiteral("photo"));
        m_photo->setFixedSize(160, 200);
        m_photo->setFrameShape(QFrame::Box);
        m_photo->setAlignment(Qt::AlignCenter);
        auto *load = new QPushButton(QStringLiteral("载入照片"), memoPage);
        auto *clear = new QPushButton(QStringLiteral("清除照片"), memoPage);
        load->setObjectName(QStringLiteral("BB_loadPhoto"));
        clear->setObjectName(QStringLiteral("BB_clearPhoto"));
        load->setAutoDefault(false);
        clear->setAutoDefault(false);
        m_buttons.insert(load->objectName(), load);
        m_buttons.insert(clear->objectName(), clear);
        connect(load, &QPushButton::clicked, this, [this] {
            const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("载入照片"), QString(),
                                                              QStringLiteral("图片 (*.jpg *.jpeg *.png *.bmp *.gif)"));
            if (!path.isEmpty())
                setPhotoFile(path);
        });
        connect(clear, &QPushButton::clicked, this, &TFEditPerson::clearPhoto);
        auto *photoButtons = new QVBoxLayout;
        photoButtons->addWidget(load);
        photoButtons->addWidget(clear);
        photoButtons->addStretch();
        const int photoRow = memoLayout->rowCount();
        memoLayout->addWidget(m_photo, photoRow, 1);
        memoLayout->addLayout(photoButtons, photoRow, 2);
    }
    m_upper->addTab(memoPage, QStringLiteral("客户备注"));

    // 自定义字段
    first = int(m_fields.size());
    for (int n = 1; n <= 9; ++n)
        addField(QStringLiteral("MyField%1").arg(n), QStringLiteral("自定义字段%1").arg(n), Kind::Line);
    QWidget *myPage = buildPage(range(first));
    {
        auto *setup = new QPushButton(QStringLiteral("自定义字段设置"), myPage);
        setup->setObjectName(QStringLiteral("BB_fieldSetup"));
        setup->setAutoDefault(false);
        m_buttons.insert(setup->objectName(), setup);
        connect(setup, &QPushButton::clicked, this, &TFEditPerson::BB_fieldSetupClick);
        auto *myLayout = static_cast<QGridLayout *>(myPage->layout());
        myLayout->addWidget(setup, myLayout->rowCount(), 0, 1, 2);
        for (int n = 1; n <= 9; ++n)
            box(QStringLiteral("MyField%1").arg(n))->installEventFilter(this);
    }
    m_upper->addTab(myPage, QStringLiteral("自定义字段"));

    // 会员信息
    first = int(m_fields.size());
    addField(QStringLiteral("AlarmContent"), QStringLiteral("会员卡类型"), Kind::Combo);
    addField(QStringLiteral("beginDate"), QStringLiteral("服务期自"), Kind::Date);
    addField(QStringLiteral("endDate"), QStringLiteral("至"), Kind::Date);
    addField(QStringLiteral("fee"), QStringLiteral("服务费"), Kind::Money);
    addField(QStringLiteral("RemainMoney"), QStringLiteral("目前金额"), Kind::Money);
    addField(QStringLiteral("RemainCount"), QStringLiteral("目前次数"), Kind::Number);
    addField(QStringLiteral("NowPoint"), QStringLiteral("目前积分"), Kind::Money);
    addField(QStringLiteral("totalPoint"), QStringLiteral("历史总积分"), Kind::Money);
    addField(QStringLiteral("realDef1"), QStringLiteral("每次扣金额"), Kind::Money);
    addField(QStringLiteral("intDef"), QStringLiteral("每次扣次数"), Kind::Number);
    QWidget *member = buildPage(range(first));
    auto *memberLayout = static_cast<QGridLayout *>(member->layout());
    m_expiry = new QLabel(member);
    const int noteRow = memberLayout->rowCount();
    memberLayout->addWidget(m_expiry, noteRow, 0, 1, 4);
    memberLayout->addWidget(new QLabel(QStringLiteral("提示：此密码仅对会员卡类型为“销售时手动扣卡金额和次数”有效，\n"
                                                      "不设置则扣款时不需要输入密码验证。"),
                                       member),
                            noteRow + 1, 0, 1, 4);
    m_upper->addTab(member, QStringLiteral("会员信息"));

    // Choices.
    auto combo = [&](const char *c) { return qobject_cast<QComboBox *>(box(QLatin1String(c))); };
    combo("CustomSex")->addItems(CustomerRules::sexes());
    combo("customType")->addItems(CustomerTypes::names());
    combo("MobileType")->addItems(CustomerRules::carriers());
    combo("userDefField5")->addItems(CustomerRules::birthdayReminderKinds());
    combo("AlarmContent")->addItems(CustomerRules::cardKinds());
    combo("CustomPart")->addItems(ListFile::read(listPath("CustomPart.ini")));
    combo("CustomPosition")->addItems(ListFile::read(listPath("CustomPosition.ini")));
    combo("CustomWork")->addItems(ListFile::read(listPath("saleName.ini")));
    CategoryTree tree;
    m_category->addItem(kNoCategory, 0);
    for (const CategoryTree::Node &n : tree.nodes())
        m_category->addItem(n.name, n.id);
    qobject_cast<QLineEdit *>(box(QStringLiteral("ContactTel")))
        ->setToolTip(QStringLiteral("可以填写多个电话号码和手机号，中间空格或者分号或者逗号分割即可。"));
    qobject_cast<QPlainTextEdit *>(box(QStringLiteral("customMemo")))->setPlaceholderText(QStringLiteral("2000"));

    applyMyFields();

    // Labels that act on a click; "城市" on a double-click, with the default-area setting in its menu.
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
    connect(cityLabel, &QWidget::customContextMenuRequested, this, [this, cityLabel](const QPoint &pos) {
        QMenu menu(this);
        menu.addAction(QStringLiteral("设置默认地区"), this,
                       [this] { WindowRegistry::open(QStringLiteral("TFDefaultArea"), {}, this); })
            ->setEnabled(WindowRegistry::has(QStringLiteral("TFDefaultArea")));
        menu.exec(cityLabel->mapToGlobal(pos));
    });

    // Lower pages.
    m_lower = new QTabWidget(this);
    auto table = [&](const QStringList &headers) {
        auto *t = new QTableWidget(this);
        t->setColumnCount(int(headers.size()));
        t->setHorizontalHeaderLabels(headers);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->horizontalHeader()->setStretchLastSection(true);
        return t;
    };
    m_follow = table({QStringLiteral("时间"), QStringLiteral("主题"), QStringLiteral("内容")});
    m_notice = table({QStringLiteral("时间"), QStringLiteral("主题"), QStringLiteral("内容")});
    m_remark = table({QStringLiteral("时间"), QStringLiteral("主题"), QStringLiteral("内容")});
    m_sales = table({QStringLiteral("单号"), QStringLiteral("日期"), QStringLiteral("金额")});
    m_sameCompany = table({QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("联系电话")});
    struct PageCommand {
        const char *name;
        const char *text;
        void (TFEditPerson::*action)(int);
    };
    auto lowerPage = [&](QTableWidget *t, int index, const QList<PageCommand> &commands) {
        auto *page = new QWidget(this);
        auto *v = new QVBoxLayout(page);
        v->setContentsMargins(0, 0, 0, 0);
        auto *row = new QHBoxLayout;
        for (const PageCommand &c : commands) {
            auto *b = new QPushButton(QString::fromUtf8(c.text), page);
            b->setObjectName(QLatin1String(c.name));
            b->setAutoDefault(false);
            m_buttons.insert(b->objectName(), b);
            connect(b, &QPushButton::clicked, this, [this, action = c.action, index] { (this->*action)(index); });
            row->addWidget(b);
        }
        row->addStretch();
        v->addLayout(row);
        v->addWidget(t);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        return page;
    };
    m_lower->addTab(lowerPage(m_follow, 0,
                              {{"BB_addHis", "添加跟踪记录", &TFEditPerson::addNote},
                               {"BB_editHis", "修改跟踪记录", &TFEditPerson::editNote},
                               {"BB_delHis", "删除跟踪记录", &TFEditPerson::deleteNotes}}),
                    QStringLiteral("客户跟踪"));
    m_lower->addTab(lowerPage(m_notice, 1,
                              {{"BB_addNotice", "添加特别提醒", &TFEditPerson::addNote},
                               {"BB_editNotice", "修改特别提醒", &TFEditPerson::editNote},
                               {"BB_delNotice", "删除特别提醒", &TFEditPerson::deleteNotes}}),
                    QStringLiteral("特别提醒"));
    m_lower->addTab(lowerPage(m_remark, 2,
                              {{"BB_addRemark", "添加备忘记事", &TFEditPerson::addNote},
                               {"BB_editRemark", "修改备忘记事", &TFEditPerson::editNote},
                               {"BB_delRemark", "删除备忘记事", &TFEditPerson::deleteNotes}}),
                    QStringLiteral("备忘记事"));
    m_lower->addTab(m_sales, QStringLiteral("销售明细"));
    m_lower->addTab(lowerPage(m_sameCompany, 4, {{"BB_editContact", "修改联系人", &TFEditPerson::editNote}}),
                    QStringLiteral("同单位联系人(0)"));
    for (int page = 0; page < 3; ++page)
        connect(lowerTable(page), &QTableWidget::cellDoubleClicked, this, [this, page] { editNote(page); });
    connect(m_sameCompany, &QTableWidget::cellDoubleClicked, this, &TFEditPerson::editContact);

    // Buttons; those that open another subsystem's window are enabled once it is registered.
    auto *commands = new QHBoxLayout;
    auto *links = new QHBoxLayout;
    auto button = [&](QHBoxLayout *into, const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        into->addWidget(b);
        m_buttons.insert(QLatin1String(name), b);
        return b;
    };
    connect(button(commands, "BB_append", QStringLiteral("新增(&A)")), &QPushButton::clicked, this,
            &TFEditPerson::BB_appendClick);
    connect(button(commands, "BB_save", QStringLiteral("保存(&S)")), &QPushButton::clicked, this,
            &TFEditPerson::BB_saveClick);
    connect(button(commands, "BB_saveClose", QStringLiteral("保存并关闭(&W)")), &QPushButton::clicked, this,
            &TFEditPerson::BB_saveCloseClick);
    commands->addStretch();
    connect(button(commands, "BB_close", QStringLiteral("关闭(&C)")), &QPushButton::clicked, this,
            &TFEditPerson::reject);

    struct Link {
        const char *name;
        const char *text;
        const char *window;
    };
    static const Link linkList[] = {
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
    for (const Link &l : linkList) {
        QPushButton *b = button(links, l.name, QString::fromUtf8(l.text));
        const QString window = QLatin1String(l.window);
        b->setProperty("window", window);
        const QString name = QLatin1String(l.name);
        connect(b, &QPushButton::clicked, this, [this, name, window] {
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
            QVariantMap args{{QStringLiteral("customId"), m_customId},
                             {QStringLiteral("mobileNo"), text(QStringLiteral("mobileNo"))}};
            if (name == QLatin1String("BB_cancelCard")) {
                if (!Prompt::ask(QStringLiteral("确定要注销该客户的会员卡吗？")))
                    return;
                args.insert(QStringLiteral("cancelCard"), true);
            }
            // After a top-up or a cancelled card the record shows the card's values, so that a later save
            // does not put the old ones back.
            if (window == QLatin1String("TFSaveMoney") && WindowRegistry::has(window)) {
                if (WindowRegistry::open(window, args, this) == QDialog::Accepted)
                    EditState(m_customId);
                refreshCounts();
                return;
            }
            openWindow(window, args);
        });
    }
    links->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_upper);
    layout->addLayout(links);
    layout->addLayout(commands);
    layout->addWidget(m_lower);

    // Field rules.
    auto line = [&](const char *c) { return qobject_cast<QLineEdit *>(box(QLatin1String(c))); };
    connect(line("mobileNo"), &QLineEdit::editingFinished, this, &TFEditPerson::mobileLeft);
    connect(line("CustomName"), &QLineEdit::editingFinished, this, &TFEditPerson::nameLeft);
    connect(line("ContactTel"), &QLineEdit::editingFinished, this, &TFEditPerson::telephoneLeft);
    connect(line("PersonId"), &QLineEdit::editingFinished, this, &TFEditPerson::identityLeft);
    connect(line("CustomBirth"), &QLineEdit::editingFinished, this, &TFEditPerson::birthdayChanged);
    connect(line("CustomCity"), &QLineEdit::editingFinished, this, &TFEditPerson::cityLeft);
    connect(line("userDefField3"), &QLineEdit::editingFinished, this, &TFEditPerson::areaCodeLeft);
    connect(line("CustomCompany"), &QLineEdit::editingFinished, this, &TFEditPerson::companyLeft);
    connect(line("StrDef2"), &QLineEdit::editingFinished, this, &TFEditPerson::showPhoto);
    connect(line("userDefField4"), &QLineEdit::textEdited, this, [this] { m_birthChanged = true; });
    connect(combo("userDefField5"), &QComboBox::activated, this, [this] { m_birthChanged = true; });
    connect(line("endDate"), &QLineEdit::editingFinished, this, [this] {
        if (text(QStringLiteral("endDate")) != m_loaded.value(QStringLiteral("enddate")))
            m_expiryChanged = true;
        const QDate end = Dates::parseDate(text(QStringLiteral("endDate")));
        m_expiry->setText(end.isValid() ? QStringLiteral("系统将于") + Dates::display(end) + QStringLiteral("到期提醒")
                                        : QString());
    });
    connect(combo("AlarmContent"), &QComboBox::currentIndexChanged, this, &TFEditPerson::applyCardKind);
    connect(m_lunarDay, &QComboBox::activated, this, &TFEditPerson::lunarChanged);
    connect(m_lunarMonth, &QComboBox::activated, this, &TFEditPerson::lunarChanged);
    connect(m_lunarYear, &QComboBox::activated, this, &TFEditPerson::lunarChanged);
    resize(820, 720);
}

QWidget *TFEditPerson::box(const QString &column) const
{
    const int i = m_byColumn.value(column.toLower(), -1);
    return i < 0 ? nullptr : m_fields.at(i).widget;
}

QPushButton *TFEditPerson::button(const QString &objectName) const
{
    return m_buttons.value(objectName);
}

QString TFEditPerson::expiryPrompt() const
{
    return m_expiry->text();
}

void TFEditPerson::setText(const QString &column, const QString &value)
{
    QWidget *w = box(column);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(value);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        int i = c->findText(value);
        if (i < 0 && !value.isEmpty()) {
            c->addItem(value);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
        if (c->isEditable())
            c->setEditText(value);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(value);
    }
}

QString TFEditPerson::text(const QString &column) const
{
    QWidget *w = box(column);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentText();
    if (auto *m = qobject_cast<QPlainTextEdit *>(w))
        return m->toPlainText();
    return {};
}

void TFEditPerson::loadRow(const QVariantMap &row)
{
    QVariantMap lower;
    for (auto it = row.begin(); it != row.end(); ++it)
        lower.insert(it.key().toLower(), it.value());
    m_loaded.clear();
    for (const Field &f : std::as_const(m_fields)) {
        const QVariant v = lower.value(f.column.toLower());
        QString t;
        if (f.kind == Kind::Date) {
            const QDate d = Dates::parseDate(v.toString());
            t = d.isValid() ? Dates::display(d) : QString();
        } else if (f.kind == Kind::Money) {
            t = v.isNull() ? QString() : Money::format(Money::toFen(v.toDouble()));
        } else {
            t = v.toString();
        }
        // The older birthday flag shows as a solar reminder.
        if (f.column == QLatin1String("userDefField5") && t.isEmpty())
            t = lower.value(QStringLiteral("birthalarm")).toBool() ? QStringLiteral("公历提醒")
                                                                   : QStringLiteral("不提醒");
        if (f.column == QLatin1String("AlarmContent") && t.isEmpty())
            t = CustomerRules::cardKinds().first();
        setText(f.column, t);
        m_loaded.insert(f.column.toLower(), text(f.column));
    }
    const int cat = m_category->findData(m_nodeId);
    m_category->setCurrentIndex(cat < 0 ? 0 : cat);
    m_loaded.insert(QStringLiteral("nodeid"), QString::number(m_category->currentData().toLongLong()));
    // The card number is no editor field; it decides whether "注销卡" applies.
    m_loaded.insert(QStringLiteral("myfield12"), lower.value(QStringLiteral("myfield12")).toString().trimmed());
    m_lastMobile = text(QStringLiteral("mobileNo"));
    m_lastCompany = text(QStringLiteral("CustomCompany"));
    showPhoto();
    m_lastCity = text(QStringLiteral("CustomCity"));
    m_lastArea = text(QStringLiteral("userDefField3"));
    m_lastIdentity = text(QStringLiteral("PersonId"));
    const QDate birth = Dates::parseDate(text(QStringLiteral("CustomBirth")));
    const LunarDate l = birth.isValid() ? LunarCalendar::fromSolar(birth) : LunarDate();
    m_lunarYear->setCurrentIndex(l.isValid() ? l.year - 1900 : 0);
    m_lunarMonth->setCurrentIndex(l.isValid() ? l.month : 0);
    m_lunarDay->setCurrentIndex(l.isValid() ? l.day : 0);
    const QDate end = Dates::parseDate(text(QStringLiteral("endDate")));
    m_expiry->setText(end.isValid() ? QStringLiteral("系统将于") + Dates::display(end) + QStringLiteral("到期提醒")
                                    : QString());
    applyCardKind();
    clearMarks();
}

void TFEditPerson::clearMarks()
{
    m_mobileChanged = m_telChanged = m_birthChanged = m_expiryChanged = false;
}

bool TFEditPerson::isModified() const
{
    if (QString::number(m_category->currentData().toLongLong()) != m_loaded.value(QStringLiteral("nodeid")))
        return true;
    for (const Field &f : m_fields)
        if (text(f.column) != m_loaded.value(f.column.toLower()))
            return true;
    return false;
}

void TFEditPerson::EditState(qint64 customId)
{
    const QVariantMap row = CustomerRepository::load(customId);
    if (row.isEmpty()) {
        Prompt::warning(QStringLiteral("该客户已被删除。"));
        return;
    }
    m_customId = customId;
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
    if (!m_loaded.isEmpty() && isModified()) {
        if (!Prompt::ask(QStringLiteral("客户资料已经被修改，保存后继续？")))
            return;
        if (!save())
            return;
    }
    if (m_customId)
        m_nodeId = m_category->currentData().toLongLong();
    m_customId = 0;
    setWindowTitle(QStringLiteral("添加客户"));
    loadRow({});
    // What a new record starts with counts as loaded, so that only the user's typing marks it changed.
    setText(QStringLiteral("curDate"), Dates::display(QDate::currentDate()));
    setText(QStringLiteral("CustomWork"), Session::userName());
    setText(QStringLiteral("customType"), CustomerTypes::first());
    for (const Field &f : std::as_const(m_fields))
        m_loaded.insert(f.column.toLower(), text(f.column));
    m_lastMobile.clear();
    enableSavedOnly(false);
    m_sameCompany->setRowCount(0);
    m_lower->setTabText(4, QStringLiteral("同单位联系人(0)"));
    m_expiry->clear();
    applyRights();
}

void TFEditPerson::enableSavedOnly(bool saved)
{
    m_buttons.value(QStringLiteral("BB_append"))->setVisible(!saved);
    for (auto it = m_buttons.begin(); it != m_buttons.end(); ++it) {
        const QString window = it.value()->property("window").toString();
        if (window.isEmpty())
            continue;
        bool on = saved && WindowRegistry::has(window);
        if (it.key() == QLatin1String("BB_cancelCard"))
            on = on && !m_loaded.value(QStringLiteral("myfield12")).isEmpty();
        if (it.key() == QLatin1String("BB_oldSales"))
            it.value()->setVisible(DataModule::instance().hasOldSales());
        if (it.key() == QLatin1String("BB_addContact"))
            on = true;
        it.value()->setEnabled(on);
    }
    m_lower->setEnabled(saved);
    if (!saved)
        applyCardKind();
}

void TFEditPerson::applyRights()
{
    const auto &dm = DataModule::instance();
    for (const char *c : {"ContactTel", "mobileNo"})
        qobject_cast<QLineEdit *>(box(QLatin1String(c)))
            ->setEchoMode(dm.isForbidden(QStringLiteral("L14")) ? QLineEdit::Password : QLineEdit::Normal);
    const bool noSave = dm.isForbidden(QStringLiteral("L2"));
    m_buttons.value(QStringLiteral("BB_save"))->setEnabled(!noSave);
    m_buttons.value(QStringLiteral("BB_saveClose"))->setEnabled(!noSave);
    m_upper->widget(4)->setEnabled(!dm.isForbidden(QStringLiteral("L18")));
}

void TFEditPerson::applyCardKind()
{
    const int kind = CustomerRules::cardKindCode(text(QStringLiteral("AlarmContent")));
    for (const char *c : {"RemainMoney", "RemainCount", "NowPoint", "totalPoint", "realDef1", "intDef"})
        box(QLatin1String(c))->setEnabled(false);
    bool topUp = kind == 1 || kind == 3 || kind == 2;
    if (kind == 2) {
        box(QStringLiteral("realDef1"))->setEnabled(true);
        box(QStringLiteral("intDef"))->setEnabled(true);
    } else if (kind == 4) {
        box(QStringLiteral("RemainMoney"))->setEnabled(true);
        box(QStringLiteral("RemainCount"))->setEnabled(true);
    }
    if (QPushButton *b = m_buttons.value(QStringLiteral("BB_topUp")))
        b->setEnabled(topUp && m_customId && WindowRegistry::has(QStringLiteral("TFSaveMoney")));
}

void TFEditPerson::openWindow(const QString &name, const QVariantMap &args)
{
    if (!WindowRegistry::has(name))
        return;
    WindowRegistry::open(name, args, this);
    refreshCounts();
}

void TFEditPerson::refreshLowerPages()
{
    if (!m_customId)
        return;
    // Note queries read the row key first; it is kept with the row's first cell.
    auto fill = [&](QTableWidget *t, QSqlQuery q, bool keyed = false) {
        t->setRowCount(0);
        const int k = keyed ? 1 : 0;
        while (q.next()) {
            const int r = t->rowCount();
            t->insertRow(r);
            for (int c = 0; c < t->columnCount(); ++c) {
                QString v = q.value(c + k).toString();
                const QDate d = c == 0 || c == 1 ? Dates::parseDate(v) : QDate();
                if (d.isValid() && v.size() >= 10 && v.at(4) == QLatin1Char('-'))
                    v = Dates::display(d);
                auto *item = new QTableWidgetItem(v);
                if (keyed && c == 0)
                    item->setData(Qt::UserRole, q.value(0));
                t->setItem(r, c, item);
            }
        }
        return t->rowCount();
    };
    try {
        const int follow =
            fill(m_follow,
                 Sql::exec(QStringLiteral("SELECT CHistoryId, recTime, recSubject, recContent FROM S_CustomHistory "
                                          "WHERE recNo <> 'notice' AND recNo <> 'remark' AND customId = ? "
                                          "ORDER BY recTime DESC, CHistoryId DESC"),
                           {m_customId}),
                 true);
        const int notice =
            fill(m_notice,
                 Sql::exec(QStringLiteral("SELECT CHistoryId, nextTime, recSubject, recContent FROM S_CustomHistory "
                                          "WHERE recNo = 'notice' AND customId = ? ORDER BY CHistoryId"),
                           {m_customId}),
                 true);
        const int remark = fill(
            m_remark,
            Sql::exec(QStringLiteral("SELECT CHistoryId, recTime, recSubject, recContent FROM S_CustomHistory "
                                     "WHERE recNo = 'remark' AND customId = ? ORDER BY recTime DESC, CHistoryId DESC"),
                      {m_customId}),
            true);
        const int sales = fill(m_sales, Sql::exec(QStringLiteral("SELECT SaleNo, SaleDate, SaleMoney FROM S_SaleMaster "
                                                                 "WHERE CustomID = ? ORDER BY SaleDate DESC"),
                                                  {m_customId}));
        m_lower->setTabText(0, QStringLiteral("客户跟踪(%1)").arg(follow));
        m_lower->setTabText(1, QStringLiteral("特别提醒(%1)").arg(notice));
        m_lower->setTabText(2, QStringLiteral("备忘记事(%1)").arg(remark));
        m_lower->setTabText(3, QStringLiteral("销售明细(%1)").arg(sales));
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    refreshSameCompany();
    refreshCounts();
}

void TFEditPerson::refreshSameCompany()
{
    const QList<QVariantMap> rows = CustomerRepository::sameCompany(text(QStringLiteral("CustomCompany")), m_customId);
    m_sameCompany->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *name = new QTableWidgetItem(rows.at(r).value(QStringLiteral("CustomName")).toString());
        name->setData(Qt::UserRole, rows.at(r).value(QStringLiteral("CustomId")));
        m_sameCompany->setItem(r, 0, name);
        m_sameCompany->setItem(r, 1, new QTableWidgetItem(rows.at(r).value(QStringLiteral("mobileNo")).toString()));
        m_sameCompany->setItem(r, 2, new QTableWidgetItem(rows.at(r).value(QStringLiteral("ContactTel")).toString()));
    }
    m_lower->setTabText(4, QStringLiteral("同单位联系人(%1)").arg(rows.size()));
}

void TFEditPerson::refreshCounts()
{
    if (!m_customId)
        return;
    try {
        const QString mobile = text(QStringLiteral("mobileNo"));
        const qint64 sent =
            mobile.isEmpty() ? 0
                             : Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_SmsLog WHERE MobileNo = ?"), {mobile});
        const qint64 got =
            mobile.isEmpty()
                ? 0
                : Sql::count(QStringLiteral("SELECT COUNT(*) FROM Receive_sms WHERE MobileNo = ?"), {mobile});
        const qint64 mails =
            Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult WHERE customId = ?"), {m_customId});
        const qint64 calls =
            Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_TelRecord WHERE CustomId = ?"), {m_customId});
        m_buttons.value(QStringLiteral("BB_smsLog"))->setText(QStringLiteral("已发短信(%1条)").arg(sent));
        m_buttons.value(QStringLiteral("BB_smsIn"))->setText(QStringLiteral("已收短信(%1条)").arg(got));
        m_buttons.value(QStringLiteral("BB_mailLog"))->setText(QStringLiteral("已发邮件(%1封)").arg(mails));
        m_buttons.value(QStringLiteral("BB_calls"))->setText(QStringLiteral("来去电次数(%1次)").arg(calls));
        QSqlQuery q = Sql::exec(QStringLiteral("SELECT COUNT(*), SUM(SaleMoney) FROM S_SaleMaster WHERE CustomID = ?"),
                                {m_customId});
        if (q.next()) {
            const QString total = QString::number(qRound64(q.value(1).toDouble()));
            m_buttons.value(QStringLiteral("BB_sales"))
                ->setText(QStringLiteral("销售记录(%1笔%2元)").arg(q.value(0).toLongLong()).arg(total));
            m_buttons.value(QStringLiteral("BB_sales"))
                ->setToolTip(QStringLiteral("销售记录一共%1笔，总计%2元").arg(q.value(0).toLongLong()).arg(total));
        }
    } catch (const DbError &) {
        // The counts are a convenience; the record itself is what matters.
    }
}

// ---- field rules -------------------------------------------------------------------------------------------

void TFEditPerson::mobileLeft()
{
    if (!isVisible())
        return;
    const QString mobile = text(QStringLiteral("mobileNo")).trimmed();
    // Any change of the number counts, not only a change of its carrier.
    if (mobile == m_lastMobile)
        return;
    m_lastMobile = mobile;
    setText(QStringLiteral("MobileType"), CustomerRules::carrierOf(mobile));
    if (!mobile.isEmpty() && !CustomerRules::isElevenDigits(mobile) &&
        Prompt::ask(QStringLiteral("手机号码通常为11位数字，是否需要再检查一下？"))) {
        box(QStringLiteral("mobileNo"))->setFocus();
        m_mobileChanged = true;
        return;
    }
    if (isAddMode() && mobile.size() > 5)
        showDuplicates(CustomerRepository::idsWithMobileLike(mobile));
    m_mobileChanged = true;
}

void TFEditPerson::nameLeft()
{
    if (!isVisible())
        return;
    const QString name = text(QStringLiteral("CustomName"));
    if (isAddMode() && name.size() > 2 && name != m_loaded.value(QStringLiteral("customname")))
        showDuplicates(CustomerRepository::idsWithName(name));
}

void TFEditPerson::telephoneLeft()
{
    if (!isVisible())
        return;
    const QString tel = text(QStringLiteral("ContactTel"));
    if (tel == m_loaded.value(QStringLiteral("contacttel")) && !m_telChanged)
        return;
    if (isAddMode() && tel.size() > 5)
        showDuplicates(CustomerRepository::idsWithTelephoneLike(tel));
    m_telChanged = true;
}

void TFEditPerson::showDuplicates(const QList<qint64> &ids)
{
    QList<qint64> others = ids;
    others.removeAll(m_customId);
    if (others.isEmpty())
        return;
    QVariantList list;
    for (qint64 id : others)
        list << id;
    WindowRegistry::open(QStringLiteral("TFRepeatList"), {{QStringLiteral("customIds"), list}}, this);
}

void TFEditPerson::identityLeft()
{
    if (!isVisible())
        return;
    const QString number = text(QStringLiteral("PersonId")).trimmed();
    if (number.isEmpty() || number == m_lastIdentity)
        return;
    const IdentityNumber::Result r = IdentityNumber::parse(number);
    if (r.status == IdentityNumber::Status::WrongLength) {
        if (Prompt::ask(QStringLiteral("身份证号码必须是15位或者18位数字，是否需要再检查一下？")))
            box(QStringLiteral("PersonId"))->setFocus();
        return;
    }
    m_lastIdentity = number;
    if (r.status != IdentityNumber::Status::Ok) {
        Prompt::warning(QStringLiteral("身份证号码输入有误！"));
        return;
    }
    const QString typed = text(QStringLiteral("CustomBirth")).trimmed();
    const QDate old = Dates::parseDate(typed);
    if (old == r.birthday)
        return;
    if (!typed.isEmpty())
        Prompt::info(QStringLiteral("根据身份证号码自动计算的生日是：") + Dates::display(r.birthday) +
                     QStringLiteral("\n\r您已经录入的生日是：") + typed +
                     QStringLiteral("\n\r系统将以身份证生日为准。"));
    setText(QStringLiteral("CustomBirth"), Dates::display(r.birthday));
    birthdayChanged();
}

void TFEditPerson::birthdayChanged()
{
    const QDate birth = Dates::parseDate(text(QStringLiteral("CustomBirth")));
    const LunarDate l = birth.isValid() ? LunarCalendar::fromSolar(birth) : LunarDate();
    m_lunarYear->setCurrentIndex(l.isValid() ? l.year - 1900 : 0);
    m_lunarMonth->setCurrentIndex(l.isValid() ? l.month : 0);
    m_lunarDay->setCurrentIndex(l.isValid() ? l.day : 0);
    if (text(QStringLiteral("CustomBirth")) != m_loaded.value(QStringLiteral("custombirth")))
        m_birthChanged = true;
}

void TFEditPerson::lunarChanged()
{
    if (m_lunarYear->currentIndex() <= 0 || m_lunarMonth->currentIndex() <= 0 || m_lunarDay->currentIndex() <= 0)
        return;
    const int y = m_lunarYear->currentText().toInt(), m = m_lunarMonth->currentText().toInt(),
              d = m_lunarDay->currentText().toInt();
    const QDate solar = LunarCalendar::toSolar(y, m, d);
    if (!solar.isValid()) {
        Prompt::warning(QStringLiteral("该日期不是个合法的农历日期：") +
                        QStringLiteral("%1-%2-%3").arg(y).arg(m).arg(d));
        return;
    }
    if (Dates::parseDate(text(QStringLiteral("CustomBirth"))) != solar) {
        setText(QStringLiteral("CustomBirth"), Dates::display(solar));
        m_birthChanged = true;
    }
}

void TFEditPerson::cityLeft()
{
    if (!isVisible() || m_inLookup)
        return;
    const QString city = text(QStringLiteral("CustomCity"));
    if (city == m_lastCity)
        return;
    m_lastCity = city;
    const auto found = CityTable::shipped().byName(city);
    if (!found)
        return;
    m_inLookup = true;
    const QString shown = QString(city).remove(QStringLiteral("市"));
    auto offer = [&](const char *column, const QString &value, const QString &question) {
        const QString typed = text(QLatin1String(column));
        if (typed.trimmed().isEmpty())
            setText(QLatin1String(column), value);
        else if (typed != value && Prompt::ask(question + value + QStringLiteral("\n\r您填写的是：") + typed +
                                               QStringLiteral("\n\r使用系统读取的吗？")))
            setText(QLatin1String(column), value);
    };
    offer("userDefField3", found->areaCode, shown + QStringLiteral("的区号从系统中读取的是："));
    offer("CustomProvince", found->province, shown + QStringLiteral("所属的省份从系统中读取的是："));
    offer("postCode", found->postcode, shown + QStringLiteral("的邮政编码从系统中读取的是："));
    m_lastArea = text(QStringLiteral("userDefField3"));
    m_inLookup = false;
}

void TFEditPerson::areaCodeLeft()
{
    if (!isVisible() || m_inLookup)
        return;
    const QString code = text(QStringLiteral("userDefField3")).trimmed();
    if (code == m_lastArea)
        return;
    m_lastArea = code;
    const auto found = CityTable::shipped().byAreaCode(code);
    if (!found)
        return;
    m_inLookup = true;
    auto offer = [&](const char *column, const QString &value, const QString &question) {
        const QString typed = text(QLatin1String(column));
        if (typed.trimmed().isEmpty())
            setText(QLatin1String(column), value);
        else if (typed != value && Prompt::ask(code + question + value + QStringLiteral("\n\r您填写的是：") + typed +
                                               QStringLiteral("\n\r使用系统读取的吗？")))
            setText(QLatin1String(column), value);
    };
    offer("CustomCity", found->name, QStringLiteral("所属的城市从系统中读取的是："));
    offer("CustomProvince", found->province, QStringLiteral("所属的省份从系统中读取的是："));
    offer("postCode", found->postcode, QStringLiteral("所属的城市邮政编码从系统中读取的是："));
    m_lastCity = text(QStringLiteral("CustomCity"));
    m_inLookup = false;
}

void TFEditPerson::companyLeft()
{
    if (!isVisible())
        return;
    const QString company = text(QStringLiteral("CustomCompany"));
    if (company == m_lastCompany)
        return;
    m_lastCompany = company;
    if (!company.isEmpty() && WindowRegistry::has(QStringLiteral("TFSearchCompany")) &&
        !CustomerRepository::companiesLike(company).isEmpty()) {
        QWidget *w =
            WindowRegistry::create(QStringLiteral("TFSearchCompany"), {{QStringLiteral("company"), company}}, this);
        if (auto *d = qobject_cast<QDialog *>(w)) {
            if (d->exec() == QDialog::Accepted && !d->property("company").toString().isEmpty())
                setText(QStringLiteral("CustomCompany"), d->property("company").toString());
        }
        delete w;
        m_lastCompany = text(QStringLiteral("CustomCompany"));
    }
    refreshSameCompany();
}

// ---- save and close ----------------------------------------------------------------------------------------

bool TFEditPerson::save()
{
    const qint64 node = m_category->currentData().toLongLong();
    if (node <= 0 || m_category->currentText() == kNoCategory) {
        Prompt::warning(QStringLiteral("请选择目录！"));
        m_upper->setCurrentIndex(0);
        m_category->setFocus();
        return false;
    }
    // Dates and numbers are checked before anything is written.
    for (const Field &f : std::as_const(m_fields)) {
        const QString t = text(f.column).trimmed();
        if (t.isEmpty())
            continue;
        bool bad = false;
        if (f.kind == Kind::Date)
            bad = !Dates::parseDate(t).isValid();
        else if (f.kind == Kind::Money)
            bad = !Money::parse(t).has_value();
        else if (f.kind == Kind::Number)
            t.toLongLong(&bad), bad = !bad;
        if (bad) {
            Prompt::warning(
                f.label + QStringLiteral("：") +
                (f.kind == Kind::Date ? QStringLiteral("日期格式不正确。") : QStringLiteral("请填写数值。")));
            for (int p = 0; p < m_upper->count(); ++p)
                if (m_upper->widget(p)->isAncestorOf(f.widget))
                    m_upper->setCurrentIndex(p);
            f.widget->setFocus();
            return false;
        }
    }
    const QString email = text(QStringLiteral("ContactEmail")).trimmed();
    if (!email.isEmpty() && !CustomerRules::isValidEmail(email) &&
        Prompt::ask(QStringLiteral("您输入的Email地址可能有误，现在核对吗？"))) {
        m_upper->setCurrentIndex(1);
        box(QStringLiteral("ContactEmail"))->setFocus();
        return false;
    }
    for (const auto &[column, file] :
         {std::pair{"CustomPosition", "CustomPosition.ini"}, std::pair{"CustomPart", "CustomPart.ini"}}) {
        const QString entry = text(QLatin1String(column)).trimmed();
        auto *c = qobject_cast<QComboBox *>(box(QLatin1String(column)));
        if (!entry.isEmpty() && c->findText(entry) < 0) {
            ListFile::append(listPath(file), entry);
            c->addItem(entry);
        }
    }

    CustomerRepository::SaveRequest r;
    r.customId = m_customId;
    for (const Field &f : std::as_const(m_fields)) {
        const QString t = text(f.column);
        if (m_customId && t == m_loaded.value(f.column.toLower()))
            continue;
        if (!m_customId && t.isEmpty())
            continue;
        QVariant v;
        switch (f.kind) {
        case Kind::Date:
            v = Dates::parseDate(t.trimmed());
            break;
        case Kind::Money:
            v = t.trimmed().isEmpty() ? QVariant() : QVariant(Money::fromFen(*Money::parse(t)));
            break;
        case Kind::Number:
            v = t.trimmed().isEmpty() ? QVariant() : QVariant(t.trimmed().toLongLong());
            if (f.column == QLatin1String("userDefField4"))
                v = t.trimmed();
            break;
        default:
            v = t;
        }
        r.changes.insert(f.column, v);
    }
    if (!m_customId || QString::number(node) != m_loaded.value(QStringLiteral("nodeid")))
        r.changes.insert(QStringLiteral("nodeId"), node);
    r.mobileChanged = m_mobileChanged ||
                      (m_customId && text(QStringLiteral("mobileNo")) != m_loaded.value(QStringLiteral("mobileno"))) ||
                      (!m_customId && !text(QStringLiteral("mobileNo")).isEmpty());
    r.telChanged = m_telChanged || text(QStringLiteral("ContactTel")) != m_loaded.value(QStringLiteral("contacttel"));
    r.birthdayReminderChanged =
        m_birthChanged || text(QStringLiteral("CustomBirth")) != m_loaded.value(QStringLiteral("custombirth")) ||
        text(QStringLiteral("userDefField5")) != m_loaded.value(QStringLiteral("userdeffield5")) ||
        text(QStringLiteral("userDefField4")) != m_loaded.value(QStringLiteral("userdeffield4"));
    r.expiryChanged = m_expiryChanged || text(QStringLiteral("endDate")) != m_loaded.value(QStringLiteral("enddate"));

    CustomerRepository::SaveResult result;
    try {
        result = CustomerRepository::save(r);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存人员信息。\n\r\n\r") + e.message());
        return false;
    }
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
    const bool wasNew = isAddMode();
    if (save() && wasNew && Prompt::ask(QStringLiteral("继续录入新记录吗？")))
        BB_appendClick();
}

void TFEditPerson::BB_saveCloseClick()
{
    if (DataModule::instance().isForbidden(QStringLiteral("L2")))
        return;
    if (save()) {
        m_closing = true;
        storeFaceNum();
        done(QDialog::Accepted);
    }
}

bool TFEditPerson::closeQuestion()
{
    if (!DataModule::instance().isForbidden(QStringLiteral("L2")) && isModified()) {
        switch (Prompt::askYesNoCancel(QStringLiteral("客户资料已经被修改，是否保存？"))) {
        case Prompt::Cancel:
            return false;
        case Prompt::Yes:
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
    const int page = m_lower->currentIndex();
    if (page == m_faceNum)
        return;
    try {
        Sql::run(QStringLiteral("UPDATE S_ComSetup SET faceNum = ?"), {page});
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

QTableWidget *TFEditPerson::lowerTable(int page) const
{
    switch (page) {
    case 0:
        return m_follow;
    case 1:
        return m_notice;
    case 2:
        return m_remark;
    case 3:
        return m_sales;
    case 4:
        return m_sameCompany;
    default:
        return nullptr;
    }
}

namespace {
CustomerRepository::NoteKind noteKindOf(int page)
{
    return page == 1   ? CustomerRepository::NoteKind::Notice
           : page == 2 ? CustomerRepository::NoteKind::Remark
                       : CustomerRepository::NoteKind::FollowUp;
}
} // namespace

void TFEditPerson::addNote(int page)
{
    if (!m_customId || page < 0 || page > 2)
        return;
    CustomerNoteDialog dialog(m_customId, noteKindOf(page), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    refreshLowerPages();
    if (page == 0)
        syncFromDb({QStringLiteral("AlarmDate")});
}

void TFEditPerson::editNote(int page)
{
    if (page == 4) {
        editContact();
        return;
    }
    QTableWidget *t = lowerTable(page);
    if (!m_customId || page > 2 || !t || t->currentRow() < 0)
        return;
    const qint64 id = t->item(t->currentRow(), 0)->data(Qt::UserRole).toLongLong();
    CustomerNoteDialog dialog(id, this);
    if (!dialog.noteId()) {
        refreshLowerPages(); // deleted meanwhile
        return;
    }
    if (dialog.exec() == QDialog::Accepted)
        refreshLowerPages();
}

void TFEditPerson::deleteNotes(int page)
{
    QTableWidget *t = lowerTable(page);
    if (!m_customId || page > 2 || !t)
        return;
    QList<qint64> ids;
    QSet<int> rows;
    for (const QModelIndex &i : t->selectionModel()->selectedRows())
        rows.insert(i.row());
    if (rows.isEmpty() && t->currentRow() >= 0)
        rows.insert(t->currentRow());
    for (int r : std::as_const(rows))
        ids << t->item(r, 0)->data(Qt::UserRole).toLongLong();
    if (ids.isEmpty() || !Prompt::ask(QStringLiteral("确定要删除所选记录吗？")))
        return;
    try {
        CustomerRepository::removeNotes(ids);
    } catch (const DbError &e) {
        Prompt::error(e.message());
    }
    refreshLowerPages();
}

void TFEditPerson::editContact()
{
    const int r = m_sameCompany->currentRow();
    if (r < 0)
        return;
    const qint64 id = m_sameCompany->item(r, 0)->data(Qt::UserRole).toLongLong();
    TFEditPerson other({{QStringLiteral("customId"), id}, {QStringLiteral("title"), QStringLiteral("编辑客户资料")}},
                       this);
    if (other.exec() == QDialog::Accepted)
        refreshSameCompany();
}

void TFEditPerson::syncFromDb(const QStringList &columns)
{
    if (!m_customId)
        return;
    QVariantMap stored;
    try {
        stored = CustomerRepository::load(m_customId);
    } catch (const DbError &) {
        return;
    }
    QVariantMap lower;
    for (auto it = stored.begin(); it != stored.end(); ++it)
        lower.insert(it.key().toLower(), it.value());
    for (const QString &column : columns) {
        const int i = m_byColumn.value(column.toLower(), -1);
        if (i < 0 || text(column) != m_loaded.value(column.toLower()))
            continue; // the user's typing wins
        const QVariant v = lower.value(column.toLower());
        QString t = v.toString();
        if (m_fields.at(i).kind == Kind::Date) {
            const QDate d = Dates::parseDate(t);
            t = d.isValid() ? Dates::display(d) : QString();
        }
        setText(column, t);
        m_loaded.insert(column.toLower(), text(column));
    }
}

// ---- photo, labels and small commands ----------------------------------------------------------------------

QLabel *TFEditPerson::fieldLabel(const QString &column) const
{
    const int i = m_byColumn.value(column.toLower(), -1);
    return i < 0 ? nullptr : m_fields.at(i).labelWidget;
}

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
    m_photo->clear();
    const QString path = text(QStringLiteral("StrDef2")).trimmed();
    if (path.isEmpty())
        return;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // Only the shown size is decoded, so a large photo costs little.
    const QSize full = reader.size();
    if (full.isValid())
        reader.setScaledSize(full.scaled(m_photo->size(), Qt::KeepAspectRatio));
    const QImage image = reader.read();
    if (image.isNull()) {
        m_photo->setText(QStringLiteral("无法显示照片"));
        return;
    }
    m_photo->setPixmap(QPixmap::fromImage(image));
}

void TFEditPerson::fillDefaultArea()
{
    const auto values =
        XmlSettings::read(AppHome::filePath(QStringLiteral("DefaultArea.xml")), QStringLiteral("默认地区设置"));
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
    QDialog dialog(this);
    dialog.setWindowTitle(title);
    auto *edit = new QPlainTextEdit(&dialog);
    edit->setPlainText(ListFile::read(listPath(file)).join(QLatin1Char('\n')));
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
    for (const QString &line : edit->toPlainText().split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (!t.isEmpty() && !entries.contains(t))
            entries << t;
    }
    if (!ListFile::write(listPath(file), entries)) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。"));
        return;
    }
    auto *c = qobject_cast<QComboBox *>(box(column));
    const QString current = text(column);
    c->clear();
    c->addItems(entries);
    c->setCurrentIndex(c->findText(current));
    c->setEditText(current);
}

// The chat labels (QQ, MSN, shop chat) open the messenger's own link for the typed account. Only an
// account that looks like one is handed on, percent-encoded, so the box cannot name another program or file.
QUrl TFEditPerson::chatAddress(const QString &column, const QString &value)
{
    const QString account = value.trimmed();
    static const QRegularExpression qq(QStringLiteral("^[1-9][0-9]{4,11}$"));
    static const QRegularExpression mail(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    QUrl url;
    if (column == QLatin1String("userDefField1") && qq.match(account).hasMatch()) {
        url = QUrl(QStringLiteral("tencent://message/"));
        url.setQuery(QStringLiteral("uin=") + account);
    } else if (column == QLatin1String("userDefField2") && mail.match(account).hasMatch()) {
        url = QUrl(QStringLiteral("msnim:chat"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("contact"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
        url.setQuery(q);
    } else if (column == QLatin1String("StrDef3") && !account.isEmpty()) {
        url = QUrl(QStringLiteral("aliim:sendmsg"));
        QUrlQuery q;
        q.addQueryItem(QStringLiteral("touid"), QString::fromLatin1(QUrl::toPercentEncoding(account)));
        url.setQuery(q);
    }
    return url;
}

void TFEditPerson::labelClicked(const QString &column)
{
    if (column == QLatin1String("customType")) {
        TFManType types(this);
        types.exec();
        auto *c = qobject_cast<QComboBox *>(box(column));
        const QString current = text(column);
        c->clear();
        c->addItems(CustomerTypes::names());
        setText(column, current);
    } else if (column == QLatin1String("CustomPosition")) {
        editListFile(column, "CustomPosition.ini", QStringLiteral("编辑职务"));
    } else if (column == QLatin1String("CustomPart")) {
        editListFile(column, "CustomPart.ini", QStringLiteral("编辑部门"));
    } else if (column == QLatin1String("CustomWork")) {
        editListFile(column, "saleName.ini", QStringLiteral("编辑归属业务员"));
    } else if (column == QLatin1String("customweb")) {
        const QString web = text(column).trimmed();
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
            if (Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailSetup")) == 0) {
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
    if (WindowRegistry::has(QStringLiteral("TFMyDefSetup"))) {
        result = WindowRegistry::open(QStringLiteral("TFMyDefSetup"), {}, this);
    } else {
        MyFieldSetupDialog dialog(this);
        result = dialog.exec();
    }
    if (result == QDialog::Accepted)
        applyMyFields();
}

void TFEditPerson::applyMyFields()
{
    for (const MyFields::Field &f : MyFields::all()) {
        const int i = m_byColumn.value(f.column.toLower(), -1);
        if (i < 0)
            continue;
        m_fields[i].labelWidget->setText(f.caption);
        m_fields[i].labelWidget->setVisible(f.shown);
        m_fields[i].widget->setVisible(f.shown);
    }
}

TFEditPerson::~TFEditPerson()
{
    // Leaving a box runs its field rule; the box that has the focus loses it while the editor is torn down,
    // when the rules' members are already gone.
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->disconnect(this);
}

bool TFEditPerson::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == fieldLabel(QStringLiteral("CustomCity"))) {
            fillDefaultArea();
            return true;
        }
        // A user-defined field holding a web address opens it.
        if (auto *e = qobject_cast<QLineEdit *>(watched); e && e->objectName().startsWith(QLatin1String("MyField"))) {
            if (e->text().startsWith(QLatin1String("http://")) || e->text().startsWith(QLatin1String("https://")))
                QDesktopServices::openUrl(QUrl(e->text().trimmed()));
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        const QString column = watched->property("column").toString();
        if (!column.isEmpty() && column != QLatin1String("CustomCity") &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            labelClicked(column);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
