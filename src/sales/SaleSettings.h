#pragma once

#include <QString>
#include <QStringList>

// The sales settings kept as files in the program home: the default ways and print style of each mode
// (retailconfig.ini), whether new bills start unpaid (DefaultPay.ini), the pick lists of the bill
// (saleSend.ini, salePay.ini, saleName.ini) and the after-sale SMS template (smstemplate.txt).
namespace SaleSettings {

// One mode's defaults (section RETAIL or WHOLE).
struct ModeDefaults {
    QString send, pay;
    int defaultStyle = -1; // print style index; -1 leaves the style box
};
struct Settings {
    ModeDefaults retail, wholesale;
    int amountDecimals = 2;      // OTHER/AmountDec: 0 shows quantities as "0", anything else as "0.00"
    bool profitCheckOff = false; // OTHER/ProfitChk: true = no warning about lines without cost
    bool useSmsTemplate = false; // SMS/IsUseSms
    int nameType = 0;            // SMS/NameType, 0..7 (salutationTypes())
};
Settings load();
bool save(const Settings &settings); // false when the file cannot be written

// DefaultPay.ini: present means new bills start unpaid. setNewBillsUnpaid creates it (section A, B = 0) or
// deletes it; false when that fails.
bool newBillsUnpaid();
bool setNewBillsUnpaid(bool unpaid);

// The pick lists and their files.
QString sendFile(); // saleSend.ini, entries of at most 20 characters ("编辑送货方式")
QString payFile();  // salePay.ini ("编辑付款方式")
QString nameFile(); // saleName.ini, salespersons of at most 10 characters (TFSaleList)
constexpr int kMaxSalespersonLength = 10;
QStringList sendWays();
QStringList payWays();
QStringList salespersons();
// Appends the typed values that are not in their lists yet (at saving a bill); false when a file cannot be
// written.
bool rememberTyped(const QString &send, const QString &pay, const QString &salesperson);

// smstemplate.txt: all lines joined without separators; the default text when the file is missing.
QString smsTemplate();
bool saveSmsTemplate(const QString &text);
QString defaultSmsTemplate(); // "[称呼]您好，本次消费[金额]，获得积分[积分]，您目前积分[目前积分]。感谢惠顾！"
// The eight salutation types of the setup, index = NameType ("仅姓名" ... "姓+姐或先生").
const QStringList &salutationTypes();
// The salutation of a customer by type: name = CustomName, first = its first character, position = CustomPosition
// or "经理" when empty, sex = CustomSex ("男"/"女").
QString salutation(int nameType, const QString &name, const QString &position, const QString &sex);
// The template with every "[称呼]", "[目前积分]", "[积分]" and "[金额]" replaced.
QString smsText(const QString &templateText, const QString &salutation, const QString &currentPoints,
                const QString &points, const QString &money);

} // namespace SaleSettings
