/*
 * The goods editor dialog. It builds one box per column, keeps the boxes in m_edits by column
 * name, loads a goods record into them, and writes back only what the user changed. load records
 * in m_shown the exact text each number box received. edited() compares the boxes against that
 * text, so an untouched price that was shown rounded keeps its stored value, and isModified asks
 * GoodsCatalogue which columns differ. save runs the catalogue's check, asks about a blank article
 * number or a missing cost, adds or updates the record, rereads it, and on update backfills the
 * cost into earlier sales; closing asks to save first.
 */
#include "TFEditGoodsLib.h"

#include "app/ui/WindowRegistry.h"
#include "common/ListFile.h"
#include "common/Money.h"
#include "common/Pinyin.h"
#include "common/Prompt.h"
#include "data/DataModule.h"
#include "data/DbError.h"
#include "goods/GoodsLists.h"
#include "goods/GoodsRowRules.h"
#include "goods/GoodsTypes.h"
#include "sales/SaleProfit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <tuple>

namespace {

// Column names used both as m_edits keys and as goods value keys; the cost price lives in
// BuyNowPrice, and kMask is the text that stands in for a masked value.
const QString kGoodsPrice = QStringLiteral("GoodsPrice");
const QString kLastPrice = QStringLiteral("LastPrice");
const QString kCost = QStringLiteral("BuyNowPrice");
const QString kStock = QStringLiteral("GoodsStock");
const QString kMask = QStringLiteral("*");

// The prices shown with the goods' own decimals.
bool isPrice(const QString &column)
{
    // Only these three follow the decimals spin box in shownNumber; RealDef1 is fixed at two
    // places and every other number is shown in shortest form.
    return column == kGoodsPrice || column == kLastPrice || column == kCost;
}

// True when DataModule reports the current user as forbidden the named right.
bool forbidden(const char *right)
{
    return DataModule::instance().isForbidden(QLatin1String(right));
}

// Null and whitespace-only values both count as blank, so a GoodsNo of spaces is shown empty and
// triggers the no-number question in save.
bool blank(const QVariant &v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

} // namespace

TFEditGoodsLib::TFEditGoodsLib(const QVariantMap &args, QWidget *parent)
    : QDialog(parent)
    , m_category(new QComboBox(this))
    , m_unit(new QComboBox(this))
    , m_position(new QComboBox(this))
    , m_decimals(new QSpinBox(this))
    , m_date(new QDateEdit(this))
    , m_stockValue(new QLineEdit(this))
    , m_picture(new QLabel(this))
{
    setObjectName(QStringLiteral("TFEditGoodsLib"));
    const QString title = args.value(QStringLiteral("title")).toString();
    setWindowTitle(title.isEmpty() ? QStringLiteral("编辑商品信息") : title);
    // Read once here; load, updateStockValue and applyRights consult m_masked from then on.
    m_masked = forbidden("L6");

    m_category->setObjectName(QStringLiteral("GoodsTypeId"));
    for (const GoodsTypes::Type &t : GoodsTypes::all())
        m_category->addItem(t.name, t.id);
    m_unit->setObjectName(QStringLiteral("GoodsUnit"));
    m_unit->setEditable(true);
    m_unit->setInsertPolicy(QComboBox::NoInsert);
    m_unit->lineEdit()->setMaxLength(10);
    m_edits.insert(QStringLiteral("GoodsUnit"), m_unit->lineEdit());
    m_position->setObjectName(QStringLiteral("StrDef3"));
    m_position->setEditable(true);
    m_position->setInsertPolicy(QComboBox::NoInsert);
    m_position->lineEdit()->setMaxLength(GoodsLists::maxEntryLength);
    m_edits.insert(QStringLiteral("StrDef3"), m_position->lineEdit());
    // The pick lists are filled before any load, so the unit and position text that load sets sits
    // over full lists.
    reloadLists();
    m_decimals->setObjectName(QStringLiteral("IntDef1"));
    // QSpinBox clamps to this range, so a stored value outside two to six cannot be shown as such;
    // load passes it through GoodsCatalogue::decimals first.
    m_decimals->setRange(2, 6);
    m_date->setObjectName(QStringLiteral("BeginUpDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-M-d"));
    m_date->setCalendarPopup(true);
    m_stockValue->setObjectName(QStringLiteral("stockMoney"));
    m_stockValue->setReadOnly(true);
    m_stockValue->setAlignment(Qt::AlignRight);
    m_picture->setObjectName(QStringLiteral("GoodsPicImage"));
    m_picture->setAlignment(Qt::AlignCenter);
    // Leaves room for the tallest thumbnail plus the frame.
    m_picture->setMinimumSize(120, maxThumbnailHeight + 4);
    m_picture->setFrameShape(QFrame::StyledPanel);
    m_picture->setCursor(Qt::PointingHandCursor);
    // The filter lets a click on the thumbnail open the full-size picture (see eventFilter).
    m_picture->installEventFilter(this);

    // A field that stretches, followed by its button; autoDefault is off so that Enter in a field
    // does not press the button.
    auto withButton = [this](QWidget *field, const char *name, const QString &text, void (TFEditGoodsLib::*slot)()) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(field, 1);
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return row;
    };

    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("所属类别"), m_category);
    left->addRow(QStringLiteral("货号"), addEdit(QStringLiteral("GoodsNo"), 40));
    left->addRow(QStringLiteral("产品名称"), addEdit(QStringLiteral("GoodsName"), 255));
    left->addRow(QStringLiteral("拼音简称"), addEdit(QStringLiteral("GOODSPY"), 100));
    left->addRow(QStringLiteral("条码"), addEdit(QStringLiteral("GoodsBar"), 100));
    left->addRow(QStringLiteral("规格型号"), addEdit(QStringLiteral("StrDef1"), 100));
    left->addRow(QStringLiteral("单位"),
                 withButton(m_unit, "BB_unit", QStringLiteral("单位"), &TFEditGoodsLib::BB_unitClick));
    left->addRow(QStringLiteral("陈列位置"),
                 withButton(m_position, "BB_where", QStringLiteral("陈列位置"), &TFEditGoodsLib::BB_whereClick));
    left->addRow(QStringLiteral("上架日期"), m_date);
    left->addRow(QStringLiteral("销售单备注"), addEdit(QStringLiteral("StrDef2"), 100));
    left->addRow(QStringLiteral("备注"), addEdit(QStringLiteral("GoodsRemark"), 255));

    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("默认零售价"), addNumber(kGoodsPrice));
    right->addRow(QStringLiteral("默认批发价"), addNumber(QStringLiteral("RealDef1")));
    right->addRow(QStringLiteral("进货单价"), addNumber(kLastPrice));
    right->addRow(QStringLiteral("成本单价"), addNumber(kCost));
    right->addRow(QStringLiteral("销售价小数位数"), m_decimals);
    right->addRow(QStringLiteral("目前库存"), addNumber(kStock));
    right->addRow(QStringLiteral("库存金额"), m_stockValue);
    right->addRow(QStringLiteral("已销数量"), addNumber(QStringLiteral("SaleAmount")));
    right->addRow(QStringLiteral("预警库存数"), addNumber(QStringLiteral("riskyStock")));
    right->addRow(QStringLiteral("每件送积分"), addNumber(QStringLiteral("GoodsPoint")));
    // Sales and purchases count the sold quantity; the editor shows it.
    m_edits.value(QStringLiteral("SaleAmount"))->setReadOnly(true);

    auto *pictureBox = new QGroupBox(QStringLiteral("产品图片"), this);
    auto *pictureLayout = new QVBoxLayout(pictureBox);
    // The path box is read-only; the picture buttons change it through setPictureFile.
    QLineEdit *path = addEdit(QStringLiteral("GoodsPic"), 255);
    path->setReadOnly(true);
    auto *pictureButtons = new QHBoxLayout;
    for (const auto &[name, text, slot] :
         {std::tuple{"BB_pic", QStringLiteral("选择图片..."), &TFEditGoodsLib::BB_picClick},
          std::tuple{"BB_clearPic", QStringLiteral("清除图片"), &TFEditGoodsLib::BB_clearPicClick}}) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        pictureButtons->addWidget(b);
    }
    pictureButtons->addStretch();
    pictureLayout->addWidget(m_picture, 0, Qt::AlignLeft);
    pictureLayout->addWidget(path);
    pictureLayout->addLayout(pictureButtons);

    auto *fields = new QGridLayout;
    fields->addLayout(left, 0, 0);
    fields->addLayout(right, 0, 1);
    fields->addWidget(pictureBox, 1, 0, 1, 2);
    fields->setColumnStretch(0, 3);
    fields->setColumnStretch(1, 2);
    fields->setHorizontalSpacing(16);

    auto *buttons = new QHBoxLayout;
    auto addButton = [&](const char *name, const QString &text, void (TFEditGoodsLib::*slot)()) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    addButton("BB_saleDetail", QStringLiteral("销售明细"), &TFEditGoodsLib::BB_saleDetailClick);
    addButton("BB_buyDetail", QStringLiteral("进货明细"), &TFEditGoodsLib::BB_buyDetailClick);
    buttons->addStretch();
    addButton("BB_append", QStringLiteral("新增(&A)"), &TFEditGoodsLib::BB_appendClick);
    addButton("BB_save", QStringLiteral("保存(&S)"), &TFEditGoodsLib::BB_saveClick);
    // Close goes through reject so the unsaved-changes question is asked and the result reflects
    // earlier saves.
    addButton("BB_close", QStringLiteral("关闭(&C)"), &TFEditGoodsLib::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    // textEdited fires only on user typing, so the setText calls in load never overwrite a stored
    // pinyin; typing a name regenerates the initials.
    connect(m_edits.value(QStringLiteral("GoodsName")), &QLineEdit::textEdited, this,
            [this](const QString &name) { m_edits.value(QStringLiteral("GOODSPY"))->setText(Pinyin::initials(name)); });
    // The stock value follows both the stock and the purchase price, including when load fills
    // them.
    connect(m_edits.value(kStock), &QLineEdit::textChanged, this, &TFEditGoodsLib::updateStockValue);
    connect(m_edits.value(kLastPrice), &QLineEdit::textChanged, this, &TFEditGoodsLib::updateStockValue);
    connect(m_edits.value(kLastPrice), &QLineEdit::editingFinished, this, &TFEditGoodsLib::LastPriceExit);
    connect(m_edits.value(QStringLiteral("GoodsNo")), &QLineEdit::editingFinished, this, &TFEditGoodsLib::GoodsNoExit);
    // load blocks this signal while setting the stored decimals, so prices are not reformatted
    // before their boxes and m_shown are filled.
    connect(m_decimals, &QSpinBox::valueChanged, this, &TFEditGoodsLib::applyDecimals);

    const qint64 goodsId = args.value(QStringLiteral("goodsId")).toLongLong();
    m_typeId = args.value(QStringLiteral("typeId")).toLongLong();
    std::optional<GoodsCatalogue::Goods> goods;
    // An id of zero means add mode; an id the catalogue does not know warns and falls back to a
    // new goods.
    if (goodsId != 0) {
        goods = GoodsCatalogue::byId(goodsId);
        if (!goods)
            Prompt::warning(QStringLiteral("该商品不存在！"));
    }
    if (goods) {
        m_goodsId = goods->id;
        load(*goods);
        // Opened to edit: "新增" belongs to the catalogue's add.
        button(QStringLiteral("BB_append"))->hide();
    } else {
        startNew();
    }
    // Runs after load, so the masked boxes end up read-only and the buy-detail button hidden
    // whichever path was taken.
    applyRights();
    // The missing-cost warning only concerns an existing goods being edited.
    if (goods && GoodsRowRules::costMissing(goods->value(kCost)))
        Prompt::warning(QStringLiteral("该商品没有填写成本单价，利润统计数据将不准确！"));
    resize(760, sizeHint().height());
}

QLineEdit *TFEditGoodsLib::addEdit(const QString &column, int maxLength)
{
    // A maxLength of zero or less leaves the line edit's default length.
    auto *e = new QLineEdit(this);
    e->setObjectName(column);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    m_edits.insert(column, e);
    return e;
}

QLineEdit *TFEditGoodsLib::addNumber(const QString &column)
{
    QLineEdit *e = addEdit(column);
    // Accepts an optional minus, up to twelve integer digits and up to six decimals; for example
    // "-12.5" passes while a seventh decimal digit is refused.
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,12}(\\.\\d{0,6})?")), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

QPushButton *TFEditGoodsLib::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

QString TFEditGoodsLib::shownNumber(const QString &column, const QVariant &value) const
{
    if (blank(value))
        return QString();
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok)
        return value.toString();
    if (isPrice(column))
        return QString::number(v, 'f', m_decimals->value());
    if (column == QLatin1String("RealDef1"))
        return QString::number(v, 'f', 2);
    return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
}

// Parsed in the C locale, so "1,5" fails; empty or unparsable text yields a null QVariant, which
// edited() then writes into the column.
QVariant TFEditGoodsLib::number(const QString &column) const
{
    const QString text = m_edits.value(column)->text().trimmed();
    bool ok = false;
    const double v = QLocale::c().toDouble(text, &ok);
    return ok ? QVariant(v) : QVariant();
}

void TFEditGoodsLib::load(const GoodsCatalogue::Goods &goods)
{
    // m_loaded is the baseline that edited() starts from and isModified compares with.
    m_loaded = goods;
    const QSignalBlocker blockDecimals(m_decimals);
    m_decimals->setValue(GoodsCatalogue::decimals(goods.value(QStringLiteral("IntDef1"))));
    const int category = m_category->findData(goods.value(QStringLiteral("GoodsTypeId")).toLongLong());
    // An unknown category gives index -1, leaving no selection, and edited() then writes a null
    // GoodsTypeId.
    m_category->setCurrentIndex(category);
    for (const char *text :
         {"GoodsNo", "GoodsName", "GOODSPY", "GoodsBar", "StrDef1", "StrDef2", "StrDef3", "GoodsRemark", "GoodsUnit"})
        m_edits.value(QLatin1String(text))->setText(goods.value(QLatin1String(text)).toString());
    // m_shown is rebuilt on every load; a masked box records "*", so leaving it untouched writes
    // nothing.
    m_shown.clear();
    for (const char *c : {"GoodsPrice", "RealDef1", "LastPrice", "BuyNowPrice", "GoodsStock", "SaleAmount",
                          "riskyStock", "GoodsPoint"}) {
        const QString column = QLatin1String(c);
        // Only the purchase and cost prices are masked; the stock keeps its number and is made
        // read-only in applyRights.
        const bool masked = m_masked && (column == kLastPrice || column == kCost);
        const QString text = masked ? kMask : shownNumber(column, goods.value(column));
        m_shown.insert(column, text);
        m_edits.value(column)->setText(text);
    }
    const QString date = goods.value(QStringLiteral("BeginUpDate")).toString();
    // An empty stored date shows today, which edited() then writes because it differs from the
    // empty stored text; otherwise the first ten characters are read as an ISO date.
    m_date->setDate(date.isEmpty() ? QDate::currentDate() : QDate::fromString(date.left(10), Qt::ISODate));
    setPictureFile(goods.value(QStringLiteral("GoodsPic")).toString());
    // A fresh record forgets the number last asked about, so its own number is checked again.
    m_checkedNumber.clear();
    updateStockValue();
    updateDetailButtons();
}

void TFEditGoodsLib::startNew()
{
    // The category passed in the arguments wins; without one, the category box's current choice is
    // used.
    qint64 typeId = m_typeId;
    if (typeId == 0 && m_category->currentIndex() >= 0)
        typeId = m_category->currentData().toLongLong();
    // The id is cleared before load so that isAddMode is already true when load updates the detail
    // buttons.
    m_goodsId = 0;
    load(GoodsCatalogue::newGoods(typeId));
    m_edits.value(QStringLiteral("GoodsNo"))->setFocus();
}

GoodsCatalogue::Goods TFEditGoodsLib::edited() const
{
    // Starting from the loaded record keeps the columns the form does not show.
    GoodsCatalogue::Goods g = m_loaded;
    g.id = m_goodsId;
    g.set(QStringLiteral("GoodsTypeId"), m_category->currentIndex() >= 0 ? m_category->currentData() : QVariant());
    for (const char *text : {"GoodsNo", "GoodsName", "GOODSPY", "GoodsBar", "StrDef1", "StrDef2", "StrDef3",
                             "GoodsRemark", "GoodsUnit", "GoodsPic"})
        g.set(QLatin1String(text), m_edits.value(QLatin1String(text))->text());
    // For example, a stored 3.14159 shown with two decimals reads "3.14"; left alone, or retyped
    // as "3.14", it stays 3.14159, while "3.15" writes 3.15.
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        // What the user did not touch stays as loaded: a price shown rounded to its decimals is not rewritten.
        if (m_edits.value(it.key())->text() != it.value())
            g.set(it.key(), number(it.key()));
    }
    // The decimals are written every time, whether or not they changed.
    g.set(QStringLiteral("IntDef1"), m_decimals->value());
    // The date is written only when its ISO text differs from the first ten characters of the
    // stored value, so a stored time part survives an untouched date.
    const QString shownDate = m_loaded.value(QStringLiteral("BeginUpDate")).toString().left(10);
    if (m_date->date().toString(Qt::ISODate) != shownDate)
        g.set(QStringLiteral("BeginUpDate"), m_date->date().toString(Qt::ISODate));
    return g;
}

bool TFEditGoodsLib::isModified() const
{
    // The decision of what counts as changed belongs to GoodsCatalogue::changedColumns.
    return !GoodsCatalogue::changedColumns(m_loaded, edited()).isEmpty();
}

void TFEditGoodsLib::applyDecimals()
{
    for (const QString &column : {kGoodsPrice, kLastPrice, kCost}) {
        QLineEdit *e = m_edits.value(column);
        // A masked price keeps its "*" whatever the decimals.
        if (e->text() == kMask)
            continue;
        if (e->text() == m_shown.value(column)) {
            // Untouched: shown again from the stored value, and still counts as untouched.
            const QString text = shownNumber(column, m_loaded.value(column));
            m_shown.insert(column, text);
            e->setText(text);
        } else if (!number(column).isNull()) {
            e->setText(shownNumber(column, number(column)));
        }
    }
}

void TFEditGoodsLib::updateStockValue()
{
    // When masked, the value is never computed and shows "*".
    if (m_masked) {
        m_stockValue->setText(kMask);
        return;
    }
    const double stock = number(kStock).toDouble();
    const double price = number(kLastPrice).toDouble();
    // Stock times purchase price, converted with Money::toFen and formatted; a blank box counts as
    // zero, so 3 in stock at 2.5 gives 7.5 before conversion.
    m_stockValue->setText(Money::format(Money::toFen(stock * price)));
}

void TFEditGoodsLib::applyRights()
{
    // Masking makes the stock, purchase price and cost read-only and puts "*" in the prices and
    // the stock value.
    if (m_masked) {
        m_edits.value(kStock)->setReadOnly(true);
        for (const QString &column : {kLastPrice, kCost}) {
            m_edits.value(column)->setReadOnly(true);
            m_edits.value(column)->setText(kMask);
        }
        m_stockValue->setText(kMask);
    }
    // The buy-detail button is hidden when either L6 or L8 is forbidden.
    if (m_masked || forbidden("L8"))
        button(QStringLiteral("BB_buyDetail"))->hide();
}

void TFEditGoodsLib::updateDetailButtons()
{
    // Detail searches need a saved goods and a registered search window; both are checked again on
    // each load.
    button(QStringLiteral("BB_saleDetail"))
        ->setEnabled(!isAddMode() && WindowRegistry::has(QStringLiteral("TFSearchGoodsSale")));
    button(QStringLiteral("BB_buyDetail"))
        ->setEnabled(!isAddMode() && WindowRegistry::has(QStringLiteral("TFSearchGoodsBuy")));
}

void TFEditGoodsLib::reloadLists()
{
    for (const auto &[box, file] :
         {std::pair{m_unit, GoodsLists::unitFile()}, std::pair{m_position, GoodsLists::positionFile()}}) {
        // The current text is kept across clear and refill, so a value not in the file survives
        // the reload.
        const QString text = box->currentText();
        box->clear();
        box->addItems(ListFile::read(file));
        box->setEditText(text);
    }
}

// A picture no taller than the maximum keeps its size; a taller one is scaled by height, for
// example 400×204 becomes 200×102, with qint64 keeping the width times height product from
// overflowing.
QSize TFEditGoodsLib::thumbnailSize(const QSize &picture)
{
    if (picture.height() <= maxThumbnailHeight)
        return picture;
    return QSize(int(qint64(picture.width()) * maxThumbnailHeight / picture.height()), maxThumbnailHeight);
}

void TFEditGoodsLib::setPictureFile(const QString &path)
{
    m_picturePath = path;
    m_edits.value(QStringLiteral("GoodsPic"))->setText(path);
    // The old pixmap is cleared first, so each failure case shows only its text.
    m_picture->setPixmap(QPixmap());
    if (path.isEmpty()) {
        m_picture->setText(QStringLiteral("无图片"));
        return;
    }
    // The path is kept and written to the path box even when the file is missing or unreadable, so
    // a save keeps it.
    if (!QFileInfo::exists(path)) {
        m_picture->setText(QStringLiteral("图片文件不存在"));
        return;
    }
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull()) {
        m_picture->setText(QStringLiteral("不支持的图片格式"));
        return;
    }
    m_picture->setText(QString());
    m_picture->setPixmap(
        QPixmap::fromImage(image.scaled(thumbnailSize(image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

bool TFEditGoodsLib::eventFilter(QObject *watched, QEvent *event)
{
    // Only a release over a shown thumbnail opens the view; returning true consumes the event.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease && !m_picture->pixmap().isNull()) {
        // The full-size picture, scrollable when it is larger than the screen.
        QDialog view(this);
        view.setWindowTitle(m_picturePath);
        auto *label = new QLabel;
        // The full file is read again from its path rather than enlarging the thumbnail.
        label->setPixmap(QPixmap(m_picturePath));
        auto *area = new QScrollArea(&view);
        area->setWidget(label);
        auto *layout = new QVBoxLayout(&view);
        layout->addWidget(area);
        // The window fits the picture up to 1000×700, plus forty pixels of margin each way.
        view.resize(label->sizeHint().boundedTo(QSize(1000, 700)) + QSize(40, 40));
        view.exec();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFEditGoodsLib::BB_picClick()
{
    // The fixed patterns come first, then every format QImageReader supports, lowercased and
    // without duplicates.
    QStringList patterns{QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.bmp"),
                         QStringLiteral("*.ico")};
    for (const QByteArray &format : QImageReader::supportedImageFormats()) {
        const QString p = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        if (!patterns.contains(p))
            patterns << p;
    }
    const QString file = QFileDialog::getOpenFileName(
        this, QStringLiteral("选择产品图片"), QFileInfo(m_picturePath).absolutePath(),
        QStringLiteral("图片文件 (%1);;所有文件 (*)").arg(patterns.join(QLatin1Char(' '))));
    // Cancelling the file dialog leaves the picture unchanged.
    if (!file.isEmpty())
        setPictureFile(file);
}

void TFEditGoodsLib::BB_clearPicClick()
{
    setPictureFile(QString());
}

void TFEditGoodsLib::GoodsNoExit()
{
    // Only a new goods has its number checked for duplicates.
    if (!isAddMode())
        return;
    QLineEdit *e = m_edits.value(QStringLiteral("GoodsNo"));
    const QString number = e->text().trimmed();
    // An empty number and a number already asked about are skipped, so leaving the box twice asks
    // only once.
    if (number.isEmpty() || number == m_checkedNumber)
        return;
    m_checkedNumber = number;
    // Declining forgets the number, so the next exit asks again, and puts the cursor back with the
    // number selected.
    if (GoodsCatalogue::numberExists(number) && !Prompt::ask(QStringLiteral("该货号已存在，是否继续？"))) {
        m_checkedNumber.clear();
        e->setFocus();
        e->selectAll();
    }
}

void TFEditGoodsLib::LastPriceExit()
{
    QLineEdit *cost = m_edits.value(kCost);
    // Nothing happens when the cost is read-only (masked) or the purchase price is not a number.
    if (cost->isReadOnly() || number(kLastPrice).isNull())
        return;
    // The purchase price text is copied only when GoodsRowRules::costMissing holds for the current
    // cost.
    if (GoodsRowRules::costMissing(number(kCost)))
        cost->setText(m_edits.value(kLastPrice)->text());
}

bool TFEditGoodsLib::save(bool askToContinue)
{
    const GoodsCatalogue::Goods goods = edited();
    // The refusal names a column; the category box is focused directly since it is not in m_edits,
    // and a column with no line edit gets no focus.
    if (const auto refusal = GoodsCatalogue::checkSave(goods)) {
        Prompt::warning(refusal->text);
        if (refusal->column == QLatin1String("GoodsTypeId"))
            m_category->setFocus();
        else if (QLineEdit *e = m_edits.value(refusal->column))
            e->setFocus();
        return false;
    }
    // A blank article number asks whether to go on; No stops the save with the cursor in the
    // number box.
    if (blank(goods.value(QStringLiteral("GoodsNo"))) && !Prompt::ask(QStringLiteral("您没有填写货号，是否继续？"))) {
        m_edits.value(QStringLiteral("GoodsNo"))->setFocus();
        return false;
    }
    // Here Yes means go back and check, so it stops the save; No saves without a cost.
    if (GoodsRowRules::costMissing(goods.value(kCost)) &&
        Prompt::ask(QStringLiteral("您没有填写成本单价，利润统计数据将不准确，返回检查吗？"))) {
        m_edits.value(kCost)->setFocus();
        return false;
    }
    // New units and positions join their lists; a list that cannot be written costs only the pick list.
    ListFile::append(GoodsLists::unitFile(), goods.value(QStringLiteral("GoodsUnit")).toString());
    ListFile::append(GoodsLists::positionFile(), goods.value(QStringLiteral("StrDef3")).toString());
    // Rereading puts any newly appended unit or position into the pick lists.
    reloadLists();
    // Taken before m_goodsId changes, since isAddMode depends on it.
    const bool adding = isAddMode();
    qint64 id = m_goodsId;
    try {
        if (adding)
            id = GoodsCatalogue::add(goods);
        else
            GoodsCatalogue::update(m_loaded, goods);
    } catch (const DbError &e) {
        Prompt::error(QStringLiteral("无法保存。\n\r\n\r保存出错。") + e.message());
        return false;
    }
    // Set at once, so closing later accepts the dialog even if nothing else is saved.
    m_anySaved = true;
    m_goodsId = id;
    // Rereading the stored record resets m_loaded and m_shown; if it is not found, the fields keep
    // the text as edited.
    if (const auto saved = GoodsCatalogue::byId(id))
        load(*saved);
    Prompt::info(QStringLiteral("保存完成！"));
    // Sales made before the cost was known get it now, so that their profit is right.
    const QVariant cost = m_loaded.value(kCost);
    // Backfill runs only on update and only when the reread record has a cost.
    if (!adding && !GoodsRowRules::costMissing(cost)) {
        const SaleProfit::Report report = SaleProfit::backfillCost(id, cost.toDouble());
        if (!report.failures.isEmpty())
            Prompt::warning(report.failures.join(QStringLiteral("\r\n")));
    }
    // The append and close paths pass false, so they do not get this question on top of their own.
    if (adding && askToContinue && Prompt::ask(QStringLiteral("继续录入新记录吗？")))
        startNew();
    return true;
}

void TFEditGoodsLib::BB_saveClick()
{
    save();
}

void TFEditGoodsLib::BB_appendClick()
{
    if (isModified()) {
        // Declining or a failed save keeps the current goods on screen.
        if (!Prompt::ask(QStringLiteral("商品资料已经被修改，保存后继续？")) || !save(false))
            return;
    }
    startNew();
}

void TFEditGoodsLib::BB_saleDetailClick()
{
    // A new goods has no sales to show yet.
    if (!isAddMode())
        WindowRegistry::open(QStringLiteral("TFSearchGoodsSale"), {{QStringLiteral("goodsId"), m_goodsId}}, this);
}

void TFEditGoodsLib::BB_buyDetailClick()
{
    // The rights are checked again at the click, not only when the button was hidden.
    if (!isAddMode() && !forbidden("L6") && !forbidden("L8"))
        WindowRegistry::open(QStringLiteral("TFSearchGoodsBuy"), {{QStringLiteral("goodsId"), m_goodsId}}, this);
}

void TFEditGoodsLib::BB_unitClick()
{
    // The list editor gets the list file and a caption; the lists are reread once open returns.
    WindowRegistry::open(
        QStringLiteral("TFHowSendList"),
        {{QStringLiteral("file"), GoodsLists::unitFile()}, {QStringLiteral("title"), QStringLiteral("编辑单位名称")}},
        this);
    reloadLists();
}

void TFEditGoodsLib::BB_whereClick()
{
    WindowRegistry::open(QStringLiteral("TFHowSendList"),
                         {{QStringLiteral("file"), GoodsLists::positionFile()},
                          {QStringLiteral("title"), QStringLiteral("编辑陈列位置列表")}},
                         this);
    reloadLists();
}

bool TFEditGoodsLib::closeQuestion()
{
    // An unchanged record closes without asking.
    if (!isModified())
        return true;
    switch (Prompt::askYesNoCancel(QStringLiteral("商品资料已经被修改，是否保存？"))) {
    case Prompt::Cancel:
        return false;
    case Prompt::Yes:
        return save(false);
    // No closes without saving.
    default:
        return true;
    }
}

void TFEditGoodsLib::reject()
{
    // m_closing makes a repeated reject skip the question once closing has been decided.
    if (!m_closing && !closeQuestion())
        return;
    m_closing = true;
    // The result is Accepted when any save during the dialog's life succeeded, whatever this close
    // chose.
    done(m_anySaved ? QDialog::Accepted : QDialog::Rejected);
}
