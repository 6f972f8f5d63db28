/*
 * Edits the communication settings: the phone port and rate, the caller-ID port, device and rate,
 * the card port, several flags, the recording folder and the caller search site. load() fills the
 * form from ComSettings when the dialog is built. Only after that does FormCreate connect every
 * field to setModified, which enables Save. Save checks the form, writes the settings when
 * something changed or no row exists yet, restarts the devices through DeviceHub and closes. The
 * two test buttons check their own fields first: the caller-ID test opens a window through
 * WindowRegistry, while the phone test runs two background steps on DeviceHub and ends in
 * finishPhoneTest.
 */
#include "TFComSetup.h"

#include "app/ComSettings.h"
#include "app/ui/WindowRegistry.h"
#include "common/Prompt.h"
#include "data/DbError.h"
#include "telephony/DeviceHub.h"
#include "telephony/PhoneLink.h"
#include "telephony/SerialPortNames.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPortInfo>

namespace {

// These are only the offered rates. The rate boxes are editable, so any text can be typed; the
// tests reject non-integers through isInteger.
const QStringList kRates{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

// Used for all three port boxes. The first list lacks the stored port until load() refills each
// box through setPort.
QComboBox *portBox(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true); // a device path the system does not list (a pseudo-terminal) can be typed
    box->addItems(SerialPortNames::choices());
    return box;
}

// Shows the stored port, adding it to the list when the system does not list it.
void setPort(QComboBox *box, const QString &port)
{
    // Refills the box with a list that includes the stored port. A port that SerialPortNames calls
    // closed shows its closed text instead of the raw value.
    box->clear();
    box->addItems(SerialPortNames::choices(port));
    box->setCurrentText(SerialPortNames::isClosed(port) ? SerialPortNames::closedText() : port.trimmed());
}

// Trims before converting, so " 9600 " passes while "" and "96k" fail.
bool isInteger(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

TFComSetup::TFComSetup(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFComSetup"));
    setWindowTitle(QStringLiteral("通讯设置"));

    CB_comPort = portBox(this, "CB_comPort");
    CB_comRate = new QComboBox(this);
    CB_comRate->setObjectName(QStringLiteral("CB_comRate"));
    CB_comRate->setEditable(true);
    CB_comRate->addItems(kRates);
    CK_isAutoRecieve = new QCheckBox(QStringLiteral("陌生来电自动添加新记录"), this);
    CK_IsBeepError = new QCheckBox(QStringLiteral("发送错误响铃"), this);
    // The number leaves the program for the search site: the label says so.
    CK_IsShowTel = new QCheckBox(
        QStringLiteral("陌生来电提示来路信息（先显示本地查到的归属地和运营商，再用网页搜索来电号码）"), this);
    CK_IsShowTel->setObjectName(QStringLiteral("CK_IsShowTel"));
    CK_IsShowTel->setToolTip(QStringLiteral("选中后，陌生来电的号码会发送到下面的搜索网站。"));
    E_webSearchSite = new QLineEdit(this);
    E_webSearchSite->setObjectName(QStringLiteral("E_webSearchSite"));
    E_webSearchSite->setPlaceholderText(ComSettings::defaultWebSearchSite());
    CB_telPort = portBox(this, "CB_telPort");
    CB_telRate = new QComboBox(this);
    CB_telRate->setObjectName(QStringLiteral("CB_telRate"));
    CB_telRate->setEditable(true);
    CB_telRate->addItems(kRates);
    CB_portType3 = new QComboBox(this);
    CB_portType3->setObjectName(QStringLiteral("CB_portType3"));
    // The leading empty entry means no device is chosen, which BB_testIncallClick reports.
    CB_portType3->addItems({QString(), ComSettings::dedicatedBox(), ComSettings::fskModem(), ComSettings::multiBox()});
    CK_dropFirst = new QCheckBox(QStringLiteral("去掉来电号码第一位数字"), this);
    CK_record = new QCheckBox(QStringLiteral("来电自动调出录音窗口"), this);
    E_recordFolder = new QLineEdit(this);
    E_recordFolder->setObjectName(QStringLiteral("E_recordFolder"));
    CB_cardPort = portBox(this, "CB_cardPort");
    E_faceNum = new QLineEdit(this);
    E_faceNum->setObjectName(QStringLiteral("E_faceNum"));
    E_faceNum->setReadOnly(true);
    // Object names come from the label text, for example "CK_发送错误响铃". CK_IsShowTel is named
    // separately above.
    for (auto *w : {CK_isAutoRecieve, CK_IsBeepError, CK_dropFirst, CK_record})
        w->setObjectName(QStringLiteral("CK_") + w->text());

    auto *folderButton = new QPushButton(QStringLiteral("录音文件夹"), this);
    auto *devicesButton = new QPushButton(QStringLiteral("设备管理器"), this);
    BB_testIncall = new QPushButton(QStringLiteral("来电测试"), this);
    BB_testIncall->setObjectName(QStringLiteral("BB_testIncall"));
    BB_testPhone = new QPushButton(QStringLiteral("手机测试"), this);
    BB_testPhone->setObjectName(QStringLiteral("BB_testPhone"));
    BB_save = new QPushButton(QStringLiteral("保存(&S)"), this);
    BB_save->setObjectName(QStringLiteral("BB_save"));
    auto *closeButton = new QPushButton(QStringLiteral("关闭(&C)"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("手机连接端口"), CB_comPort);
    form->addRow(QStringLiteral("手机通讯速率"), CB_comRate);
    form->addRow(CK_isAutoRecieve);
    form->addRow(CK_IsBeepError);
    form->addRow(CK_IsShowTel);
    form->addRow(QStringLiteral("来电号码搜索网站"), E_webSearchSite);
    form->addRow(QStringLiteral("来电端口"), CB_telPort);
    form->addRow(QStringLiteral("来电设备"), CB_portType3);
    form->addRow(QStringLiteral("来电速率"), CB_telRate);
    form->addRow(CK_dropFirst);
    form->addRow(CK_record);
    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(E_recordFolder, 1);
    folderRow->addWidget(folderButton);
    form->addRow(QStringLiteral("录音文件夹"), folderRow);
    form->addRow(QStringLiteral("会员卡端口"), CB_cardPort);
    form->addRow(QStringLiteral("客户资料页"), E_faceNum);
    auto *buttons = new QHBoxLayout;
    for (auto *b : {devicesButton, BB_testIncall, BB_testPhone})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BB_save);
    buttons->addWidget(closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BB_save, &QPushButton::clicked, this, &TFComSetup::BB_saveClick);
    connect(BB_testIncall, &QPushButton::clicked, this, &TFComSetup::BB_testIncallClick);
    connect(BB_testPhone, &QPushButton::clicked, this, &TFComSetup::BB_testPhoneClick);
    connect(folderButton, &QPushButton::clicked, this, &TFComSetup::BB_folderClick);
    connect(devicesButton, &QPushButton::clicked, this, &TFComSetup::BB_devicesClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a device kind presets the rate: 1200 for the dedicated box, 57600 for the FSK modem
    // and blank for the multi box. An empty kind leaves the rate as it is.
    connect(CB_portType3, &QComboBox::currentTextChanged, this, [this](const QString &kind) {
        if (kind == ComSettings::dedicatedBox())
            CB_telRate->setCurrentText(QStringLiteral("1200"));
        else if (kind == ComSettings::fskModem())
            CB_telRate->setCurrentText(QStringLiteral("57600"));
        else if (kind == ComSettings::multiBox())
            CB_telRate->setCurrentText(QString());
    });
    FormCreate();
}

void TFComSetup::FormCreate()
{
    // The change signals are connected only after loading, so filling the form does not count as a
    // modification.
    load();
    for (auto *box : {CB_comPort, CB_comRate, CB_telPort, CB_telRate, CB_portType3, CB_cardPort})
        connect(box, &QComboBox::currentTextChanged, this, &TFComSetup::setModified);
    for (auto *box : {CK_isAutoRecieve, CK_IsBeepError, CK_IsShowTel, CK_dropFirst, CK_record})
        connect(box, &QCheckBox::toggled, this, &TFComSetup::setModified);
    connect(E_recordFolder, &QLineEdit::textChanged, this, &TFComSetup::setModified);
    connect(E_webSearchSite, &QLineEdit::textChanged, this, &TFComSetup::setModified);
    // Save starts enabled only when no settings row is stored, so a first setup can be saved
    // without any edit.
    BB_save->setEnabled(m_newRow);
}

void TFComSetup::load()
{
    ComSettings set;
    try {
        set = ComSettings::load();
    } catch (const DbError &e) {
        // On a database error the form shows default settings with all three ports closed, so no
        // port is preselected.
        qWarning("communication settings: %s", qPrintable(e.message()));
        set = ComSettings();
        set.comPort = set.telPort = set.cardPort = SerialPortNames::closedText();
    }
    m_newRow = !set.hasRow;
    setPort(CB_comPort, set.comPort);
    CB_comRate->setCurrentText(QString::number(set.comRate));
    CK_isAutoRecieve->setChecked(set.isAutoRecieve);
    CK_IsBeepError->setChecked(set.isBeepError);
    CK_IsShowTel->setChecked(set.isShowTel);
    E_webSearchSite->setText(set.webSearchSite);
    setPort(CB_telPort, set.telPort);
    // The kind is set before the rate. The kind handler presets a rate, and the stored rate
    // written on the next line then replaces it.
    CB_portType3->setCurrentText(set.portType3);
    CB_telRate->setCurrentText(set.telRate);
    // The flag is stored as text. Only "是" ticks the box; any other stored value leaves it clear.
    CK_dropFirst->setChecked(set.dropFirstDigit == QStringLiteral("是"));
    CK_record->setChecked(set.recordLandline == QStringLiteral("是"));
    E_recordFolder->setText(set.recordFolder.trimmed());
    setPort(CB_cardPort, set.cardPort);
    // The read-only page number shows only when a row exists. save() never writes it back, so the
    // reloaded value is kept.
    E_faceNum->setText(set.hasRow ? QString::number(set.customerPage) : QString());
}

QString TFComSetup::conflict() const
{
    // Compares the current text of the three port boxes. An empty result means there is no clash.
    return SerialPortNames::conflict(CB_comPort->currentText(), CB_telPort->currentText(), CB_cardPort->currentText());
}

bool TFComSetup::save()
{
    // Every DbError from the reload or the write returns false and leaves m_modified and m_newRow
    // as they were, so a later Save tries again.
    const QString yes = QStringLiteral("是"), no = QStringLiteral("否");
    try {
        // Read again: the device start-up may have stored a caller-ID command since the window opened.
        ComSettings set = ComSettings::load();
        set.comPort = CB_comPort->currentText().trimmed();
        // A rate that is not a number becomes 0 through toInt.
        set.comRate = CB_comRate->currentText().trimmed().toInt();
        set.isAutoRecieve = CK_isAutoRecieve->isChecked();
        set.isBeepError = CK_IsBeepError->isChecked();
        set.isShowTel = CK_IsShowTel->isChecked();
        set.telPort = CB_telPort->currentText().trimmed();
        set.telRate = CB_telRate->currentText().trimmed();
        set.portType3 = CB_portType3->currentText();
        set.dropFirstDigit = CK_dropFirst->isChecked() ? yes : no;
        set.recordLandline = CK_record->isChecked() ? yes : no;
        // The folder and the site are stored untrimmed, unlike the ports and rates.
        set.recordFolder = E_recordFolder->text();
        set.cardPort = CB_cardPort->currentText().trimmed();
        set.webSearchSite = E_webSearchSite->text();
        set.save();
    } catch (const DbError &) {
        return false;
    }
    m_newRow = false;
    m_modified = false;
    return true;
}

void TFComSetup::BB_saveClick()
{
    // The checks run in order: port clash, site, multi box, dedicated-box rate. The first failure
    // warns and returns before anything is written.
    if (const QString c = conflict(); !c.isEmpty()) {
        Prompt::warning(c);
        return;
    }
    // An empty site is allowed and leaves the placeholder default in use. A non-empty site must
    // give a non-empty result from normalisedWebSite.
    if (const QString site = E_webSearchSite->text().trimmed();
        !site.isEmpty() && ComSettings::normalisedWebSite(site).isEmpty()) {
        Prompt::warning(QStringLiteral("来电号码搜索网站请填写以 http:// 或 https:// 开头的网址。"));
        E_webSearchSite->setFocus();
        return;
    }
    const QString kind = CB_portType3->currentText();
    if (kind == ComSettings::multiBox()) {
        Prompt::warning(QStringLiteral("该版本不支持多路接收盒。"));
        return;
    }
    if (kind == ComSettings::dedicatedBox() && CB_telRate->currentText().trimmed() != QStringLiteral("1200")) {
        Prompt::warning(QStringLiteral("专用猫的速率请选择1200。"));
        CB_telRate->setFocus();
        return;
    }
    // The settings are written only when changed or when no row exists yet. Devices are restarted
    // and the dialog closes even when nothing was written.
    if ((m_modified || m_newRow) && !save()) {
        Prompt::error(QStringLiteral("无法保存设置信息。\n\r\n\r保存出错。"));
        return;
    }
    DeviceHub::instance().startDevices(ComSettings::fromDataModule());
    Prompt::info(QStringLiteral("保存完成！"));
    accept();
}

void TFComSetup::BB_testIncallClick()
{
    const QString port = CB_telPort->currentText().trimmed();
    const QString kind = CB_portType3->currentText();
    const QString rate = CB_telRate->currentText().trimmed();
    QString message;
    // The first failing check gives the message. The conflict branch assigns inside its condition,
    // so a clash becomes the message and ends the chain. For example, an empty kind with the
    // search box unticked reports the unticked box.
    if (SerialPortNames::isClosed(port))
        message = QStringLiteral("请选择来电端口。");
    else if (!(message = conflict()).isEmpty())
        ;
    else if (!CK_IsShowTel->isChecked())
        message = QStringLiteral("您没有选中来电自动调出客户资料。");
    else if (kind.isEmpty())
        message = QStringLiteral("请选择来电设备。");
    else if (kind == ComSettings::multiBox())
        message = QStringLiteral("该版本不支持多路接收盒。");
    else if (rate.isEmpty())
        message = QStringLiteral("请选择来电速率。");
    else if (!isInteger(rate))
        message = QStringLiteral("来电速率不是整数。");
    else if (!SerialPortNames::isPort(port))
        message = QStringLiteral("来电猫端口设置错误，没有找到！");
    if (!message.isEmpty()) {
        Prompt::warning(message);
        return;
    }
    // The test window is opened by name and gets the trimmed port, the rate as an int and the
    // kind.
    WindowRegistry::open(
        QStringLiteral("TFTestIncall"),
        {{QStringLiteral("port"), port}, {QStringLiteral("rate"), rate.toInt()}, {QStringLiteral("kind"), kind}}, this);
}

void TFComSetup::BB_testPhoneClick()
{
    const QString port = CB_comPort->currentText().trimmed();
    const QString rate = CB_comRate->currentText().trimmed();
    QString message;
    // Here the port is checked before the rate is tested as an integer, the reverse of the
    // caller-ID test.
    if (SerialPortNames::isClosed(port))
        message = QStringLiteral("请选择手机连接端口。");
    else if (!(message = conflict()).isEmpty())
        ;
    else if (rate.isEmpty())
        message = QStringLiteral("请选择手机通讯速率。");
    else if (!SerialPortNames::isPort(port))
        message = QStringLiteral("手机连接端口处理错误。");
    else if (!isInteger(rate))
        message = QStringLiteral("手机通讯速率处理错误。");
    if (!message.isEmpty()) {
        Prompt::warning(message);
        return;
    }
    // The dialog stays disabled until finishPhoneTest runs. The one wait cursor set here is
    // restored once on every path, and the NoAnswer question drops it and sets it again around the
    // prompt.
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    DeviceHub &hub = DeviceHub::instance();
    const int baud = rate.toInt();
    // The first background step opens the port and returns the PhoneTest result as an int in a
    // QVariant. The callback runs with this dialog as its context.
    hub.runInBackground(
        [&hub, port, baud] { return QVariant(int(PhoneLink(hub).openForPhoneTest(port, baud))); }, this,
        [this, &hub, port](const QVariant &v) {
            const auto result = PhoneLink::PhoneTest(v.toInt());
            if (result == PhoneLink::PhoneTest::OpenFailed) {
                QApplication::restoreOverrideCursor();
                Prompt::warning(QStringLiteral("%1不存在或者正被占用！").arg(SerialPortNames::label(port)));
                finishPhoneTest(false);
                return;
            }
            // When no phone answers and the user chooses to go on, the second step still runs and
            // decides the outcome.
            if (result == PhoneLink::PhoneTest::NoAnswer) {
                QApplication::restoreOverrideCursor();
                const bool goOn = Prompt::ask(QStringLiteral("没有检测到手机，继续吗？"));
                QApplication::setOverrideCursor(Qt::WaitCursor);
                if (!goOn) {
                    QApplication::restoreOverrideCursor();
                    finishPhoneTest(false);
                    return;
                }
            }
            // The second step reads the centre number, and its bool result chooses the final
            // message.
            hub.runInBackground([&hub, port] { return QVariant(PhoneLink(hub).readCentreForTest(port)); }, this,
                                [this](const QVariant &ok) {
                                    QApplication::restoreOverrideCursor();
                                    finishPhoneTest(ok.toBool());
                                });
        });
}

void TFComSetup::finishPhoneTest(bool ok)
{
    // Re-enables the dialog, tells the user the outcome, then emits phoneTestFinished with the
    // same result.
    setEnabled(true);
    if (ok)
        Prompt::info(QStringLiteral("连接成功。"));
    else
        Prompt::warning(QStringLiteral("连接失败！\r请检查端口设置、手机设置等。"));
    emit phoneTestFinished(ok);
}

void TFComSetup::BB_folderClick()
{
    // The chooser starts at the current folder text. Cancelling returns an empty string, which
    // leaves the field unchanged.
    const QString dir =
        QFileDialog::getExistingDirectory(this, QStringLiteral("请选择一个文件夹"), E_recordFolder->text());
    if (!dir.isEmpty())
        E_recordFolder->setText(dir);
}

void TFComSetup::BB_devicesClick()
{
    // No device manager to open here: list what the system reports about its serial ports instead.
    QStringList lines;
    // Each line reads "location  manufacturer description" and is trimmed, so missing trailing
    // parts leave no spaces.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        lines << QStringLiteral("%1  %2 %3")
                     .arg(info.systemLocation(), info.manufacturer(), info.description())
                     .trimmed();
    Prompt::info(lines.isEmpty() ? QStringLiteral("系统中没有找到串口设备。")
                                 : QStringLiteral("系统中的串口设备：\n") + lines.join(QLatin1Char('\n')));
}

void TFComSetup::setModified()
{
    // Any edit enables Save. Changing a field back does not clear the flag; only a successful
    // save() does.
    m_modified = true;
    BB_save->setEnabled(true);
}
