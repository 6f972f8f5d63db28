/*
 * Reads and writes the sales settings kept as files in the program home. load and save map
 * Settings onto the RETAIL, WHOLE, OTHER and SMS sections of one ini file. Whether new bills start
 * unpaid is stored only as the presence of a separate file. The three pick lists are ListFile
 * files that rememberTyped appends to when a bill is saved. salutation builds a customer's form of
 * address, and smsText puts it and the amounts into the stored template.
 */
#include "sales/SaleSettings.h"

#include "common/AppHome.h"
#include "common/GbkText.h"
#include "common/IniFile.h"
#include "common/ListFile.h"

#include <QFile>
#include <QRegularExpression>

namespace SaleSettings {
namespace {

QString configFile()
{
    return AppHome::filePath(QStringLiteral("retailconfig.ini"));
}

QString defaultPayFile()
{
    return AppHome::filePath(QStringLiteral("DefaultPay.ini"));
}

QString templateFile()
{
    return AppHome::filePath(QStringLiteral("smstemplate.txt"));
}

// A missing DefaultStyle reads as -1, which leaves the print style box as it is.
ModeDefaults readMode(const IniFile &ini, const QString &section)
{
    return {ini.readString(section, QStringLiteral("send")), ini.readString(section, QStringLiteral("pay")),
            ini.readInteger(section, QStringLiteral("DefaultStyle"), -1)};
}

// The && chain stops at the first failed write, so the keys after it are not written.
bool writeMode(IniFile &ini, const QString &section, const ModeDefaults &m)
{
    return ini.writeString(section, QStringLiteral("send"), m.send) &&
           ini.writeString(section, QStringLiteral("pay"), m.pay) &&
           ini.writeInteger(section, QStringLiteral("DefaultStyle"), m.defaultStyle);
}

// A value that is blank after trimming counts as success and does not touch the file.
bool appendIfNew(const QString &path, const QString &value)
{
    const QString v = value.trimmed();
    return v.isEmpty() || ListFile::append(path, v);
}

} // namespace

Settings load()
{
    const IniFile ini(configFile());
    Settings s;
    s.retail = readMode(ini, QStringLiteral("RETAIL"));
    s.wholesale = readMode(ini, QStringLiteral("WHOLE"));
    s.amountDecimals = ini.readInteger(QStringLiteral("OTHER"), QStringLiteral("AmountDec"), 2);
    s.profitCheckOff = ini.readBool(QStringLiteral("OTHER"), QStringLiteral("ProfitChk"), false);
    s.useSmsTemplate = ini.readBool(QStringLiteral("SMS"), QStringLiteral("IsUseSms"), false);
    s.nameType = ini.readInteger(QStringLiteral("SMS"), QStringLiteral("NameType"), 0);
    // salutationTypes() has eight entries, so any NameType outside 0..7 (for example a hand-edited
    // 9) falls back to 0, "仅姓名".
    if (s.nameType < 0 || s.nameType >= salutationTypes().size())
        s.nameType = 0;
    return s;
}

// Like writeMode, this stops at the first write that fails and returns false; keys after that one
// are left unwritten.
bool save(const Settings &s)
{
    IniFile ini(configFile());
    return writeMode(ini, QStringLiteral("RETAIL"), s.retail) && writeMode(ini, QStringLiteral("WHOLE"), s.wholesale) &&
           ini.writeInteger(QStringLiteral("OTHER"), QStringLiteral("AmountDec"), s.amountDecimals) &&
           ini.writeBool(QStringLiteral("OTHER"), QStringLiteral("ProfitChk"), s.profitCheckOff) &&
           ini.writeBool(QStringLiteral("SMS"), QStringLiteral("IsUseSms"), s.useSmsTemplate) &&
           ini.writeInteger(QStringLiteral("SMS"), QStringLiteral("NameType"), s.nameType);
}

bool newBillsUnpaid()
{
    return QFile::exists(defaultPayFile());
}

// Turning the flag off succeeds when the file is already absent. Turning it on writes A/B=0 only
// so that the file exists; newBillsUnpaid looks at nothing but its existence.
bool setNewBillsUnpaid(bool unpaid)
{
    if (!unpaid)
        return !QFile::exists(defaultPayFile()) || QFile::remove(defaultPayFile());
    IniFile ini(defaultPayFile());
    return ini.writeInteger(QStringLiteral("A"), QStringLiteral("B"), 0);
}

QString sendFile()
{
    return AppHome::filePath(QStringLiteral("saleSend.ini"));
}

QString payFile()
{
    return AppHome::filePath(QStringLiteral("salePay.ini"));
}

QString nameFile()
{
    return AppHome::filePath(QStringLiteral("saleName.ini"));
}

QStringList sendWays()
{
    return ListFile::read(sendFile());
}

QStringList payWays()
{
    return ListFile::read(payFile());
}

QStringList salespersons()
{
    return ListFile::read(nameFile());
}

// The three results are kept in separate variables so every list is appended even when an earlier
// one fails.
bool rememberTyped(const QString &send, const QString &pay, const QString &salesperson)
{
    const bool a = appendIfNew(sendFile(), send);
    const bool b = appendIfNew(payFile(), pay);
    const bool c = appendIfNew(nameFile(), salesperson);
    return a && b && c;
}

QString defaultSmsTemplate()
{
    return QStringLiteral("[称呼]您好，本次消费[金额]，获得积分[积分]，您目前积分[目前积分]。感谢惠顾！");
}

// A file that cannot be opened gives the default text. CR and LF are removed, so "A\r\nB" reads as
// "AB".
QString smsTemplate()
{
    QFile f(templateFile());
    if (!f.open(QIODevice::ReadOnly))
        return defaultSmsTemplate();
    QString text = GbkText::decodeAuto(f.readAll());
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

bool saveSmsTemplate(const QString &text)
{
    QFile f(templateFile());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = GbkText::toGbk(text);
    // A short write counts as failure; the file has already been truncated at that point.
    return f.write(bytes) == bytes.size();
}

// The order is the NameType index that load checks and salutation switches on.
const QStringList &salutationTypes()
{
    static const QStringList types{QStringLiteral("仅姓名"),          QStringLiteral("姓名+职务"),
                                   QStringLiteral("姓名+小姐或先生"), QStringLiteral("姓名+女士或先生"),
                                   QStringLiteral("姓+职务"),         QStringLiteral("姓+小姐或先生"),
                                   QStringLiteral("姓+女士或先生"),   QStringLiteral("姓+姐或先生")};
    return types;
}

// Worked example: type 5 with name "张三" and sex "女" gives "张小姐". With a sex that is neither "男"
// nor "女", bySex adds nothing and gives just "张". A blank position becomes "经理", and any type
// outside 1..7 gives the full name.
QString salutation(int nameType, const QString &name, const QString &position, const QString &sex)
{
    const QString first = name.left(1);
    const QString pos = position.trimmed().isEmpty() ? QStringLiteral("经理") : position.trimmed();
    const bool male = sex.trimmed() == QStringLiteral("男");
    const bool female = sex.trimmed() == QStringLiteral("女");
    const auto bySex = [&](const QString &base, const QString &woman) {
        return male ? base + QStringLiteral("先生") : female ? base + woman : base;
    };
    switch (nameType) {
    case 1:
        return name + pos;
    case 2:
        return bySex(name, QStringLiteral("小姐"));
    case 3:
        return bySex(name, QStringLiteral("女士"));
    case 4:
        return first + pos;
    case 5:
        return bySex(first, QStringLiteral("小姐"));
    case 6:
        return bySex(first, QStringLiteral("女士"));
    case 7:
        return bySex(first, QStringLiteral("姐"));
    default:
        return name;
    }
}

QString smsText(const QString &templateText, const QString &salutation, const QString &currentPoints,
                const QString &points, const QString &money)
{
    // One pass over the template: a value that itself reads like a placeholder stays as it is.
    static const QRegularExpression placeholder(QStringLiteral("\\[(称呼|目前积分|积分|金额)\\]"));
    QString out;
    qsizetype from = 0;
    // Text between matches is copied as it is. For example, a salutation of "[金额]" in "[称呼]您好"
    // yields "[金额]您好", which is not replaced again.
    for (auto it = placeholder.globalMatch(templateText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += templateText.mid(from, m.capturedStart() - from);
        const QString name = m.captured(1);
        out += name == QStringLiteral("称呼")       ? salutation
               : name == QStringLiteral("目前积分") ? currentPoints
               : name == QStringLiteral("积分")     ? points
                                                    : money;
        from = m.capturedEnd();
    }
    // Appends whatever follows the last placeholder; a template with no placeholders comes back
    // unchanged.
    return out + templateText.mid(from);
}

} // namespace SaleSettings
