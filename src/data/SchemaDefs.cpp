#include "SchemaDefs.h"
#include "data/Dialect.h"

#include <QtGlobal>

#include <initializer_list>

// Column definitions of every table the program keeps.
//
// The base tables are the ones the 3.0 template database held; the upgrade chain creates the others and adds
// columns to several base tables, so columns that a step adds are deliberately absent here. Names are spelled
// as the program's SQL spells them; the engines compare them without regard to case.

namespace {

ColumnDef col(const QString &name, ColType type, int length = 0)
{
    ColumnDef c;
    c.name = name;
    c.type = type;
    c.length = length;
    return c;
}

ColumnDef col(const char *name, ColType type, int length = 0)
{
    return col(QString::fromLatin1(name), type, length);
}

// The auto-number key that opens most tables.
ColumnDef key(const char *name)
{
    return col(name, ColType::Counter);
}
ColumnDef integer(const char *name)
{
    return col(name, ColType::Integer);
}
ColumnDef smallInt(const char *name)
{
    return col(name, ColType::SmallInt);
}
ColumnDef real(const char *name)
{
    return col(name, ColType::Real);
}
ColumnDef floating(const char *name)
{
    return col(name, ColType::Float);
}
ColumnDef money(const char *name)
{
    return col(name, ColType::Currency);
}
ColumnDef dateTime(const char *name)
{
    return col(name, ColType::DateTime);
}
ColumnDef yesNo(const char *name)
{
    return col(name, ColType::YesNo);
}
ColumnDef text(const char *name, int length)
{
    return col(name, ColType::VarChar, length);
}
ColumnDef memo(const char *name)
{
    return col(name, ColType::Memo);
}

ColumnDef notNull(ColumnDef c)
{
    c.notNull = true;
    return c;
}

// A key whose values the program hands out itself (planner ids, month texts).
ColumnDef ownKey(ColumnDef c)
{
    c.primaryKey = true;
    c.notNull = true;
    return c;
}

ColumnDef stampedNow(ColumnDef c)
{
    c.defaultNow = true;
    return c;
}

ColumnDef withDefault(ColumnDef c, const char *literal)
{
    c.defaultValue = QString::fromLatin1(literal);
    return c;
}

// prefix + first … prefix + last, all of one kind: userDefField1 … userDefField5 and the like.
QList<ColumnDef> numbered(const char *prefix, int first, int last, ColType type, int length = 0)
{
    QList<ColumnDef> out;
    for (int n = first; n <= last; ++n)
        out << col(QString::fromLatin1(prefix) + QString::number(n), type, length);
    return out;
}

QList<ColumnDef> texts(const char *prefix, int first, int last, int length)
{
    return numbered(prefix, first, last, ColType::VarChar, length);
}

TableDef table(const char *name, std::initializer_list<QList<ColumnDef>> parts)
{
    TableDef t;
    t.name = QString::fromLatin1(name);
    for (const QList<ColumnDef> &part : parts)
        t.columns += part;
    return t;
}

QList<TableDef> makeBaseTables()
{
    QList<TableDef> t;

    // Schema version and one-time repair marks; a single row, no key.
    t << table("s_DBInfo", {{text("DBVersion", 10)}, texts("UserDefField", 1, 5, 255)});

    // The user's own company; a single row. Address, telephone, fax and StrDef1..3 come with 3.2.
    t << table("s_CompanyName", {{text("CompanyName", 255), text("CompanyRemark", 255)}});

    // Log-in users. The thirty deny-flags L1..L30 are added by the upgrade.
    t << table("S_User", {{key("User_Id"), text("user_name", 50), text("user_Pass", 50)}});

    // Customers: the base columns only; points, user fields, card, last-contact dates and the like are added
    // by the upgrade steps. Text lengths are the limits the customer import checks against.
    t << table("S_CustomInfo", {{
                                   key("CustomId"),
                                   integer("nodeId"),
                                   text("CustomName", 40),
                                   text("CustomSex", 6),
                                   text("CustomAge", 5),
                                   text("customType", 16),
                                   text("CustomPart", 20),
                                   text("CustomPosition", 20),
                                   text("CustomCity", 40),
                                   text("CustomProvince", 50),
                                   text("postCode", 10),
                                   text("ContactTel", 100),
                                   text("mobileNo", 20),
                                   text("MobileType", 10),
                                   text("CustomCompany", 100),
                                   text("CompanyAddress", 100),
                                   text("customweb", 100),
                                   text("ContactEmail", 100),
                                   text("contactFax", 100),
                                   text("PersonId", 30),
                                   text("CustomWork", 20),
                                   text("CustomNo", 20),
                                   dateTime("CustomBirth"),
                                   yesNo("birthAlarm"),
                                   dateTime("AlarmDate"),
                                   text("AlarmContent", 50), // member-card kind
                                   dateTime("curDate"),
                                   dateTime("beginDate"),
                                   dateTime("endDate"),
                                   money("fee"),
                                   text("customMemo", 100),   // widened to long text by 3.1
                                   text("userDefField1", 50), // QQ
                                   text("userDefField2", 50), // MSN
                                   text("userDefField3", 50), // telephone area code
                                   text("userDefField4", 50), // birthday reminder: days ahead
                                   text("userDefField5", 50), // birthday reminder: kind
                               }});

    // Customer category tree.
    t << table("S_ClassType", {{key("ClassId"), text("nodeName", 100), integer("prentId")}});

    // Customer types with their fee.
    t << table("S_CustomType", {{key("TypeId"), text("CustomType", 16), money("fee"), text("remark", 255)}});

    // Follow-ups, special notices ('notice') and memos ('remark') of customers.
    t << table("S_CustomHistory", {{
                                      key("CHistoryId"),
                                      integer("customId"),
                                      text("recNo", 20),
                                      dateTime("recTime"),
                                      text("whoDo", 50),
                                      text("recSubject", 255),
                                      text("howDo", 255),
                                      memo("recContent"),
                                      yesNo("isDone"),
                                      dateTime("nextTime"),
                                      text("NextContent", 255),
                                  }});

    // Old-style sales register, one row per sale.
    t << table("S_CustomSale",
               {{
                   key("CustomSaleID"), integer("CustomId"), dateTime("SaleDate"),
                   text("userDefField1", 255),                                         // product description
                   money("SalePrice"), real("SaleAmount"), text("userDefField2", 255), // product note
                   money("SaleMoney"), money("InfactMoney"),
                   text("DisCountMoney", 50), // rebate; turned into a number by the upgrade when every value is one
                   text("Remark", 100),       // widened to long text by 3.1
               }});

    // Serial line and device settings; a single row.
    t << table("S_ComSetup", {{
                                 text("comPort", 255), integer("ComRate"), yesNo("isAutoRecieve"), yesNo("IsBeepError"),
                                 yesNo("IsShowTel"), text("TelPort", 255), text("TelRate", 10), text("PortType3", 20),
                                 text("Comport2", 255), integer("faceNum"),
                                 text("userDefField1", 50),  // days limit of the not-contacted filter
                                 text("userDefField2", 255), // caller-ID command that last worked
                                 text("userDefField3", 10),  // drop the first digit: "是"/"否"
                                 text("userDefField4", 10),  // open recording on landline calls: "是"/"否"
                                 text("userDefField5", 255), // recording folder
                             }});

    // SMS send queue.
    t << table("Ready_sms", {{
                                key("ReadySmsId"),
                                memo("SmsInfo"),
                                text("MobileNo", 50),
                                text("NodeName", 100),
                                text("CustomName", 50),
                                text("MobileType", 10),
                                integer("priorType"),
                                text("WhoSend", 50),
                                stampedNow(dateTime("cur_time")),
                            }});

    // Staging rows of the SMS composers; StrDef1..3 come with 3.5.
    t << table("Temp_Ready_sms", {{
                                     key("TempReadySmsID"),
                                     memo("SmsInfo"),
                                     text("MobileNo", 50),
                                     text("NodeName", 100),
                                     text("CustomName", 50),
                                     text("MobileType", 10),
                                     text("CustomPosition", 20),
                                     text("CustomSex", 6),
                                 }});

    // One row per SMS sending attempt. The key lets single log rows be deleted.
    t << table("S_SmsLog", {{
                               key("SmsLogId"),
                               text("isOk", 10),
                               integer("OperateTime"),
                               text("SmsInfo", 255),
                               text("MobileNo", 50),
                               text("nodeName", 100),
                               text("CustomName", 50),
                               text("MobileType", 10),
                               text("mobileSend", 50),
                               stampedNow(dateTime("CurTime")),
                           }});

    // SMS downloaded from the phone.
    t << table("Receive_sms", {{
                                  key("sms_id"),
                                  text("MobileNo", 50),
                                  dateTime("sms_time"),
                                  memo("sms_content"),
                                  text("MobileType", 10),
                                  text("nodeName", 100),
                                  text("CustomName", 50),
                                  text("CustomCompany", 100),
                                  withDefault(integer("isRead"), "0"),
                              }});

    // Message library and its categories.
    t << table("S_SMS", {{key("SmsID"), integer("ClassId"), memo("SmsContent")}});
    t << table("S_SmsClass", {{key("ClassId"), text("ClassName", 50)}});

    // Copy of the phone's or SIM card's phonebook.
    t << table("S_MobilePB", {{
                                 text("mobileNo", 50),
                                 text("CustomName", 50),
                                 text("MobileType", 10),
                                 text("Position", 10),
                                 text("SaveEquip", 10),
                             }});

    // Call log; userDefField6..10 come with a later upgrade.
    t << table("S_TelRecord", {{
                                  key("TelRecordID"),
                                  integer("CustomId"),
                                  text("userDefField1", 255), // number as reported or dialled
                                  text("userDefField2", 255), // call kind
                                  text("userDefField3", 255), // area code
                                  text("userDefField4", 255), // fixed number without area code
                                  text("userDefField5", 255), // mobile number
                                  text("FileName", 255),
                                  text("RecordTime", 50),
                              }});

    // Mail sender accounts.
    t << table("S_EmailSetup", {{
                                    key("EMailSetupId"),
                                    text("ShowName", 100),
                                    text("EmailAddress", 100),
                                    text("UserName", 100),
                                    text("UserPassword", 100),
                                    text("SMTPHost", 100),
                                    text("PortNum", 10),
                                    yesNo("IsAuthor"),
                                    yesNo("IsSSL"),
                                    yesNo("isSign"),
                                    text("SignText", 255),
                                },
                                texts("userDefField", 1, 5, 255)});

    // Mails waiting to be delivered, one row per recipient row.
    t << table("S_EmailWait", {{
                                  key("EmailWaitID"),
                                  integer("SerialNo"),
                                  yesNo("isAttach"),
                                  yesNo("isImage"),
                                  memo("SendToList"),
                                  memo("CCList"),
                                  text("EmailSubject", 255),
                                  integer("CustomId"),
                                  text("prefixWord", 100),
                                  text("userDefField1", 255), // salutation for the subject
                                  text("userDefField2", 255), // company name for the subject
                                  text("userDefField3", 255), // company name for the body
                                  stampedNow(dateTime("WriteTime")),
                              }});

    // Delivered mails.
    t << table("S_EmailResult", {{
                                    key("EmailResultID"),
                                    text("isOk", 10),
                                    integer("serialNo"),
                                    memo("SendToList"),
                                    memo("CCList"),
                                    integer("customId"),
                                    text("EmailSubject", 255),
                                    text("prefixWord", 100),
                                    yesNo("isAttach"),
                                    yesNo("isImage"),
                                    stampedNow(dateTime("SendDate")),
                                }});

    // Mail bodies, one per content serial number.
    t << table("S_EmailBody",
               {{integer("serialNo"), memo("Docsource"), memo("sendMsg"), memo("plainMsg"), memo("InnerHtml")}});

    // Attachment files and inline images of a content serial number.
    t << table("S_EMailAttach",
               {{key("EmailAttachId"), integer("SerialNo"), text("FileName", 255), text("FileCap", 255)}});
    t << table("S_EMailImage", {{integer("SerialNo"), text("ImageFileName", 255), text("CID", 100)}});

    // Customers picked for the group mail being composed.
    t << table("S_GroupEmailTemp", {{key("GroupEmailTempID"), integer("customId")}});

    // Phrase pad: the text of each folder, the window settings and the folder tree.
    t << table("S_ChatInfo", {{integer("nodeId"), memo("chatText")}});
    t << table("s_ChatSetup", {{
                                  integer("PosTop"),
                                  integer("PosLeft"),
                                  integer("PosHeight"),
                                  integer("PosWidth"),
                                  text("cFontName", 50),
                                  integer("cFontSize"),
                                  text("cFontColor", 50),
                                  yesNo("isBold"),
                                  yesNo("isIta"),
                                  yesNo("isUnder"),
                              }});
    t << table("S_ChatType", {{key("ClassId"), text("nodeName", 100), integer("parentId")}});

    // Customers waiting for an envelope.
    t << table("S_PrintCoverTemp", {{key("PrintCoverTempID"), integer("CustomId")}});

    return t;
}

QList<TableDef> makeCreatedTables()
{
    QList<TableDef> t;

    // --- created by 3.1 -> 3.2 ---

    // Goods catalogue. Quantities start as integers; a later repair makes them real. Stock and sold quantity
    // change by relative updates, which need a number to start from: never null.
    t << table("S_GoodsLib", {{
                                  key("GoodsLibId"),
                                  notNull(integer("GoodsTypeId")),
                                  text("GoodsNo", 40),
                                  text("GoodsName", 255),
                                  text("GoodsBar", 100),
                                  text("GoodsUnit", 10),
                                  real("GoodsPrice"),
                                  notNull(withDefault(integer("GoodsStock"), "0")),
                                  real("BuyNowPrice"),
                                  real("LastPrice"),
                                  notNull(withDefault(integer("SaleAmount"), "0")),
                                  dateTime("BeginUpDate"),
                                  real("GoodsPoint"),
                                  real("DaySale"),
                                  real("WeekSale"),
                                  real("MonthSale"),
                                  integer("riskyStock"),
                                  text("GoodsRemark", 255),
                                  text("GoodsPic", 255),
                              },
                              texts("StrDef", 1, 4, 100),
                              numbered("IntDef", 1, 3, ColType::Integer),
                              {real("RealDef1")}});

    // Goods categories.
    t << table("S_GoodsType",
               {{key("GoodsTypeId"), text("TypeNo", 20), text("TypeName", 20), text("TypeRemark", 255)}});

    // Suppliers.
    t << table("S_GoodsProvider", {{
                                       key("GProviderID"),
                                       text("GProviderNo", 20),
                                       text("GProviderName", 200),
                                       text("GProviderAdd", 255),
                                       text("GWhatSale", 255),
                                       text("GProviderLink", 100),
                                       text("GTel", 200),
                                       text("GMobileNo", 100),
                                       text("GFax", 200),
                                       text("GEmail", 255),
                                       text("GWeb", 255),
                                       text("GOpenBank", 255),
                                       text("GBankID", 255),
                                       text("GRateID", 255),
                                       text("GbankName", 255),
                                       text("GbankCard", 255),
                                       memo("GRemark"),
                                   },
                                   texts("StrDef", 1, 8, 100)});

    // Purchase bill headers and lines.
    t << table("S_BuyMaster", {{
                                   key("BuyMasterID"),
                                   notNull(text("BuyNo", 20)),
                                   dateTime("BuyDate"),
                                   real("BuyMoney"),
                                   integer("GProviderID"),
                                   text("BuySubject", 255),
                                   text("BuyRemark", 255),
                               },
                               texts("StrDef", 1, 5, 100)});
    t << table("S_BuySlave", {{
                                  key("BuySlaveID"),
                                  notNull(text("BuyNo", 20)),
                                  notNull(integer("GoodsLibId")),
                                  real("BuySlavePrice"),
                                  integer("BuySlaveAmount"),
                                  real("BuySlaveDisCount"),
                                  real("BuySlaveMoney"),
                                  text("BuySlaveRemark", 255),
                              },
                              texts("StrDef", 1, 5, 100)});

    // Sales bill headers (the first fourteen columns) and lines.
    t << table("S_SaleMaster", {{
                                    key("SaleMasterID"),
                                    notNull(text("SaleNo", 20)),
                                    dateTime("SaleDate"),
                                    real("SaleMoney"),
                                    integer("CustomID"),
                                    text("HowPay", 100),
                                    text("HowSend", 100),
                                    dateTime("SendDate"),
                                    text("SaleRemark", 255),
                                },
                                texts("StrDef", 1, 5, 100)});
    t << table("S_SaleSlave", {{
                                   key("SaleSlaveID"),
                                   notNull(text("SaleNo", 20)),
                                   notNull(integer("GoodsLibId")),
                                   real("SaleSlavePrice"),
                                   integer("SaleSlaveAmount"),
                                   real("SaleSlaveDisCount"),
                                   real("SaleSlaveMoney"),
                                   real("SaleSlavePoint"),
                                   text("SaleSlaveRemark", 255),
                               },
                               texts("StrDef", 1, 5, 100)});

    // Notebook folders and notes.
    t << table("S_NotesType", {{key("NotesTypeId"), text("NotesTypeName", 100)}});
    t << table("S_NotesDes", {{
                                 key("NotesDesId"),
                                 integer("NotesTypeId"),
                                 dateTime("NotesDate"),
                                 text("NotesSubject", 255),
                                 memo("NotesDes"),
                             }});

    // --- created by 3.2 -> 3.3 ---

    // Payout item names.
    t << table("S_PayoutType", {{
                                    key("PayoutTypeId"),
                                    text("PayoutNo", 10),
                                    text("PayoutName", 100),
                                    money("PayoutMoney"),
                                    text("PayoutTypeMemo", 255),
                                },
                                texts("userDefField", 1, 5, 255)});

    // Payouts; SaleNo ties a payout to a sales bill as one of its fees.
    t << table("S_PayoutList", {{
                                    key("PayoutListID"),
                                    dateTime("PayoutDate"),
                                    text("PayoutName", 100),
                                    money("PayoutMoney"),
                                    text("PayoutListMemo", 255),
                                    text("SaleNo", 20),
                                },
                                texts("userDefField", 1, 5, 255)});

    // Incomes outside sales.
    t << table("S_IncomeList", {{
                                    key("IncomeListId"),
                                    dateTime("IncomeDate"),
                                    text("IncomeName", 100),
                                    money("IncomeMoney"),
                                    text("IncomeListMemo", 255),
                                },
                                texts("userDefField", 1, 5, 255)});

    // Scratch list of "yyyy-mm" months for the monthly statistics.
    t << table("S_TempMonth", {{ownKey(text("TempMonthId", 10))}});

    // Planner resources; the planner works with the one named "Admin".
    t << table("Resources", {{
                                 ownKey(integer("ResourceID")),
                                 text("Description", 255),
                                 memo("Notes"),
                                 smallInt("ImageIndex"),
                                 yesNo("ResourceActive"),
                             },
                             texts("UserField", 0, 9, 100)});

    // Single-row id counter of the planner.
    t << table("RecordIDS", {{integer("ResourceID"), integer("EventID"), integer("TaskID"), integer("ContactID")}});

    // Planner events; reminders are events tagged in UserField0/UserField1.
    t << table("Events", {{
                              ownKey(integer("RecordID")),
                              dateTime("StartTime"),
                              dateTime("EndTime"),
                              integer("ResourceID"),
                              text("Description", 255),
                              memo("Notes"),
                              integer("Category"),
                              yesNo("AllDayEvent"),
                              text("DingPath", 255),
                              yesNo("AlarmSet"),
                              integer("AlarmAdvance"),
                              integer("AlarmAdvanceType"),
                              dateTime("SnoozeTime"),
                              integer("RepeatCode"),
                              dateTime("RepeatRangeEnd"),
                              integer("CustomInterval"),
                          },
                          texts("UserField", 0, 9, 100)});

    // Captions and visibility of the customer's user-defined fields.
    t << table("S_MyField", {{
                                 key("MyFieldID"),
                                 text("MyFieldName", 20),
                                 text("MyFieldDefault", 100),
                                 text("MyFieldShow", 100),
                                 yesNo("IsShow"),
                             },
                             texts("userDefField", 1, 3, 255)});

    // --- created by 3.5 -> 3.6 ---

    // Member-card log: every change of a customer's card money, uses, points, type or expiry.
    t << table("S_MoneyLog", {{
                                  key("MoneyLogId"),
                                  integer("LogFlag"),
                                  dateTime("LogTime"),
                                  real("OldMoney"),
                                  real("NewMoney"),
                                  real("OldPoint"),
                                  real("NewPoint"),
                                  integer("OldCounter"),
                                  integer("NewCounter"),
                              },
                              numbered("IntDef", 1, 3, ColType::Integer),
                              numbered("RealDef", 1, 3, ColType::Real),
                              {
                                  integer("CustomID"),
                                  dateTime("OldEndDate"),
                                  dateTime("newEndDate"),
                                  integer("OldCardType"),
                                  integer("newCardType"),
                              }});

    // --- created by 3.8 -> 3.9 ---

    // Receipts against sales bills.
    t << table("S_RECIEVELIST", {{
                                    key("RECIEVELISTID"),
                                    text("SaleNo", 20),
                                    dateTime("RECIEVEDATE"),
                                    floating("RECIEVEMONEY"),
                                    text("RECIEVEMEMO", 255),
                                    text("RECIEVEDEF1", 255),
                                }});

    return t;
}

IndexDef index(const char *name, const char *tableName, std::initializer_list<const char *> columns)
{
    IndexDef ix;
    ix.name = QString::fromLatin1(name);
    ix.table = QString::fromLatin1(tableName);
    for (const char *c : columns)
        ix.columns << QString::fromLatin1(c);
    return ix;
}

// Numbers that stations allocate: a second bill with a taken number fails, and the saving station moves on.
IndexDef uniqueIndex(IndexDef ix, const char *plainName)
{
    ix.unique = true;
    ix.plainName = QString::fromLatin1(plainName);
    return ix;
}

IndexDef expressionIndex(IndexDef ix, QStringList (*expressions)(const Dialect &), const QString &where = QString())
{
    ix.expressions = expressions;
    ix.where = where;
    return ix;
}

QList<IndexDef> makeIndexes()
{
    return {
        // Users
        index("IX_User_UserName", "S_User", {"user_name"}),

        // Customers: caller ID and card lookups, duplicate checks, category lists, date filters
        index("IX_CustomInfo_MobileNo", "S_CustomInfo", {"mobileNo"}),
        index("IX_CustomInfo_ContactTel", "S_CustomInfo", {"ContactTel"}),
        index("IX_CustomInfo_CustomNo", "S_CustomInfo", {"CustomNo"}),
        index("IX_CustomInfo_MyField12", "S_CustomInfo", {"MyField12"}),
        index("IX_CustomInfo_NodeId", "S_CustomInfo", {"nodeId"}),
        index("IX_CustomInfo_CustomName", "S_CustomInfo", {"CustomName"}),
        index("IX_CustomInfo_CustomCompany", "S_CustomInfo", {"CustomCompany"}),
        index("IX_CustomInfo_CurDate", "S_CustomInfo", {"curDate"}),
        index("IX_CustomInfo_NodeId_CurDate", "S_CustomInfo", {"nodeId", "curDate"}),
        index("IX_CustomInfo_AlarmDate", "S_CustomInfo", {"AlarmDate"}),
        index("IX_CustomInfo_EndDate", "S_CustomInfo", {"endDate"}),
        index("IX_ClassType_PrentId", "S_ClassType", {"prentId"}),

        // Follow-ups and old-style sales
        index("IX_CustomHistory_CustomId", "S_CustomHistory", {"customId"}),
        index("IX_CustomHistory_RecNo", "S_CustomHistory", {"recNo"}),
        index("IX_CustomHistory_RecTime", "S_CustomHistory", {"recTime"}),
        index("IX_CustomSale_CustomId", "S_CustomSale", {"CustomId"}),
        index("IX_CustomSale_SaleDate", "S_CustomSale", {"SaleDate"}),

        // SMS
        index("IX_ReadySms_MobileNo", "Ready_sms", {"MobileNo"}),
        index("IX_TempReadySms_MobileNo", "Temp_Ready_sms", {"MobileNo"}),
        index("IX_TempReadySms_StageOwner", "Temp_Ready_sms", {"StageOwner"}),
        index("IX_SmsLog_CurTime", "S_SmsLog", {"CurTime"}),
        // A number's log rows in time order: the group send leaves out numbers sent within the last hours.
        index("IX_SmsLog_MobileNo_CurTime", "S_SmsLog", {"MobileNo", "CurTime"}),
        index("IX_ReceiveSms_MobileNo", "Receive_sms", {"MobileNo", "sms_time"}),
        index("IX_ReceiveSms_SmsTime", "Receive_sms", {"sms_time"}),
        // The dashboard's unread counter follows every SMS refresh: it must not scan the whole table.
        index("IX_ReceiveSms_IsRead", "Receive_sms", {"isRead"}),
        index("IX_SmsPart_MobileNo", "S_SmsPart", {"MobileNo", "SmsRef"}),
        index("IX_SmsPart_SmsId", "S_SmsPart", {"sms_id"}),
        index("IX_Sms_ClassId", "S_SMS", {"ClassId"}),

        // Calls
        index("IX_TelRecord_CustomId", "S_TelRecord", {"CustomId"}),
        index("IX_TelRecord_CallTime", "S_TelRecord", {"userDefField10"}),
        index("IX_TelRecord_MobileNo", "S_TelRecord", {"userDefField5"}),

        // Mail
        index("IX_EmailWait_SerialNo", "S_EmailWait", {"SerialNo"}),
        index("IX_EmailWait_CustomId", "S_EmailWait", {"CustomId"}),
        index("IX_EmailResult_SerialNo", "S_EmailResult", {"serialNo"}),
        index("IX_EmailResult_CustomId", "S_EmailResult", {"customId"}),
        index("IX_EmailResult_SendDate", "S_EmailResult", {"SendDate"}),
        index("IX_EmailBody_SerialNo", "S_EmailBody", {"serialNo"}),
        index("IX_EMailAttach_SerialNo", "S_EMailAttach", {"SerialNo"}),
        index("IX_EMailImage_SerialNo", "S_EMailImage", {"SerialNo"}),
        index("IX_GroupEmailTemp_StageOwner", "S_GroupEmailTemp", {"StageOwner"}),

        // Phrase pad
        index("IX_ChatInfo_NodeId", "S_ChatInfo", {"nodeId"}),
        index("IX_ChatType_ParentId", "S_ChatType", {"parentId"}),

        // Goods and purchases
        index("IX_GoodsLib_GoodsTypeId", "S_GoodsLib", {"GoodsTypeId"}),
        index("IX_GoodsLib_GoodsNo", "S_GoodsLib", {"GoodsNo"}),
        index("IX_GoodsLib_GoodsBar", "S_GoodsLib", {"GoodsBar"}),
        index("IX_GoodsLib_GoodsName", "S_GoodsLib", {"GoodsName"}),
        index("IX_GoodsLib_GoodsPy", "S_GoodsLib", {"GOODSPY"}),
        uniqueIndex(index("UX_BuyMaster_BuyNo", "S_BuyMaster", {"BuyNo"}), "IX_BuyMaster_BuyNo"),
        index("IX_BuyMaster_BuyDate", "S_BuyMaster", {"BuyDate"}),
        index("IX_BuyMaster_GProviderID", "S_BuyMaster", {"GProviderID"}),
        index("IX_BuySlave_BuyNo", "S_BuySlave", {"BuyNo"}),
        index("IX_BuySlave_GoodsLibId", "S_BuySlave", {"GoodsLibId"}),

        // Sales and receivables
        uniqueIndex(index("UX_SaleMaster_SaleNo", "S_SaleMaster", {"SaleNo"}), "IX_SaleMaster_SaleNo"),
        index("IX_SaleMaster_SaleDate", "S_SaleMaster", {"SaleDate"}),
        index("IX_SaleMaster_CustomID", "S_SaleMaster", {"CustomID"}),
        // Both columns: a goods sold in thousands of bills would otherwise win the planner's choice for "this
        // goods' lines in this sale" and turn each look-up into a walk over all of them.
        index("IX_SaleSlave_SaleNo_GoodsLibId", "S_SaleSlave", {"SaleNo", "GoodsLibId"}),
        index("IX_SaleSlave_GoodsLibId", "S_SaleSlave", {"GoodsLibId"}),
        index("IX_RecieveList_SaleNo", "S_RECIEVELIST", {"SaleNo"}),

        // Payouts and incomes
        index("IX_PayoutList_SaleNo", "S_PayoutList", {"SaleNo"}),
        index("IX_PayoutList_PayoutDate", "S_PayoutList", {"PayoutDate"}),
        index("IX_IncomeList_IncomeDate", "S_IncomeList", {"IncomeDate"}),

        // Notes
        index("IX_NotesDes_NotesTypeId", "S_NotesDes", {"NotesTypeId"}),
        index("IX_NotesDes_NotesDate", "S_NotesDes", {"NotesDate"}),

        // Planner: the loading filter and the reminder lookups by kind and record key
        // Carries what a month cell's count of one-off events tests, so the count reads the index alone.
        index("IX_Events_Start", "Events", {"ResourceID", "StartTime", "EndTime", "RepeatCode", "AllDayEvent"}),
        index("IX_Events_Reminder", "Events", {"UserField0", "UserField1"}),
        // The alarm check reads only armed events whose alarm time has come, and what an alert shows of them from
        // the index alone: the due events of a million yearly reminders lie scattered over the whole table, and
        // reading each one's row would be most of the check.
        expressionIndex(
            index("IX_Events_Due", "Events",
                  {"StartTime", "AlarmAdvance", "AlarmAdvanceType", "AlarmSet", "ResourceID", "SnoozeTime", "EndTime",
                   "AllDayEvent", "RepeatCode", "CustomInterval", "UserField0", "UserField1", "UserField5",
                   "Description"}),
            [](const Dialect &d) {
                return QStringList{SchemaDefs::eventAlarmTimeSql(d),   QStringLiteral("ResourceID"),
                                   QStringLiteral("SnoozeTime"),       QStringLiteral("AlarmSet"),
                                   QStringLiteral("StartTime"),        QStringLiteral("EndTime"),
                                   QStringLiteral("AllDayEvent"),      QStringLiteral("RepeatCode"),
                                   QStringLiteral("CustomInterval"),   QStringLiteral("AlarmAdvance"),
                                   QStringLiteral("AlarmAdvanceType"), QStringLiteral("UserField0"),
                                   QStringLiteral("UserField1"),       QStringLiteral("UserField5"),
                                   QStringLiteral("Description")};
            },
            QStringLiteral("AlarmSet <> 0")),
        // Repeating events by rule; yearly ones by the month and day of their start (lunar ones, whose date
        // wanders, told apart by UserField4 without reading the rows).
        // The further columns are what a month cell's count and order of yearly events test: they come from the
        // index alone.
        expressionIndex(index("IX_Events_Rule", "Events",
                              {"RepeatCode", "StartTime", "UserField4", "ResourceID", "EndTime", "AllDayEvent",
                               "RepeatRangeEnd", "UserField5"}),
                        [](const Dialect &d) {
                            return QStringList{QStringLiteral("RepeatCode"),  SchemaDefs::eventMonthDaySql(d),
                                               QStringLiteral("UserField4"),  QStringLiteral("ResourceID"),
                                               QStringLiteral("StartTime"),   QStringLiteral("EndTime"),
                                               QStringLiteral("AllDayEvent"), QStringLiteral("RepeatRangeEnd"),
                                               QStringLiteral("UserField5")};
                        }),
        // The few events repeating by day, week, month or every N days, which every view reads whole. Partial, so
        // that the engine sees how few they are among the one-off and yearly ones.
        expressionIndex(
            index("IX_Events_Recurring", "Events", {"RepeatCode", "StartTime"}),
            [](const Dialect &) { return QStringList{QStringLiteral("StartTime")}; },
            QStringLiteral("RepeatCode IN (1, 2, 3, 4, 7)")),
        // The longest event bounds how far before a shown range an overlapping event can start.
        expressionIndex(index("IX_Events_Length", "Events", {"StartTime", "EndTime"}),
                        [](const Dialect &d) { return QStringList{SchemaDefs::eventLengthSql(d)}; }),

        // Member-card log
        index("IX_MoneyLog_CustomID", "S_MoneyLog", {"CustomID"}),
        index("IX_MoneyLog_LogTime", "S_MoneyLog", {"LogTime"}),

        // Envelope list
        index("IX_PrintCoverTemp_CustomId", "S_PrintCoverTemp", {"CustomId"}),
    };
}

} // namespace

namespace SchemaDefs {

QString eventAlarmTimeSql(const Dialect &d)
{
    return d.minusMinutesSql(
        QStringLiteral("StartTime"),
        QStringLiteral("COALESCE(AlarmAdvance, 0) * CASE AlarmAdvanceType WHEN 1 THEN 60 WHEN 2 THEN 1440 ELSE 1 END"));
}

QString eventMonthDaySql(const Dialect &d)
{
    return d.monthDaySql(QStringLiteral("StartTime"));
}

QString eventLengthSql(const Dialect &d)
{
    return d.secondsBetweenSql(QStringLiteral("StartTime"), QStringLiteral("EndTime"));
}

const QList<TableDef> &baseTables()
{
    static const QList<TableDef> tables = makeBaseTables();
    return tables;
}

const TableDef &createdTable(const QString &name)
{
    static const QList<TableDef> tables = makeCreatedTables();
    for (const TableDef &t : tables) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    Q_ASSERT_X(false, "SchemaDefs::createdTable", qPrintable(QStringLiteral("unknown table ") + name));
    static const TableDef none;
    return none;
}

const QStringList &obsoleteIndexes()
{
    static const QStringList names{QStringLiteral("IX_Events_ResourceID"), QStringLiteral("IX_Events_Repeat"),
                                   QStringLiteral("IX_Events_Alarm"),
                                   QStringLiteral("IX_SmsLog_MobileNo"),   // covered by IX_SmsLog_MobileNo_CurTime
                                   QStringLiteral("IX_SaleSlave_SaleNo")}; // covered by IX_SaleSlave_SaleNo_GoodsLibId
    return names;
}

const QList<IndexDef> &indexes()
{
    static const QList<IndexDef> list = makeIndexes();
    return list;
}

const QList<TableDef> &openTables()
{
    // S_EmailSending: a mail is claimed here while the server decides on it; a claim left by a crash marks a mail
    // whose delivery is unknown, so it is shown to the operator instead of being sent again.
    static const QList<TableDef> list = [] {
        ColumnDef id = integer("EmailWaitID");
        id.primaryKey = true;
        id.notNull = true;
        ColumnDef when = dateTime("ClaimTime");
        when.defaultNow = true;
        // S_SmsSending: the same for a message handed to the phone. Made with the schema, not by the first
        // sender, so two senders starting together never race to create it.
        ColumnDef smsId = integer("ReadySmsId");
        smsId.primaryKey = true;
        smsId.notNull = true;
        // S_SmsPart: the parts of long received messages, kept so that parts arriving in separate downloads join
        // and a part read again is known; sms_id is the Receive_sms row that shows the message.
        const TableDef parts{QStringLiteral("S_SmsPart"),
                             {key("PartId"), integer("sms_id"), text("MobileNo", 50), integer("SmsRef"),
                              integer("PartCount"), integer("PartNo"), dateTime("sms_time"), memo("sms_content")}};
        return QList<TableDef>{
            {QStringLiteral("S_EmailSending"), {id, when}}, {QStringLiteral("S_SmsSending"), {smsId, when}}, parts};
    }();
    return list;
}

QString stagingOwnerColumn()
{
    return QStringLiteral("StageOwner");
}

const QList<OpenColumnDef> &openColumns()
{
    // Two operators on one shared database stage their recipients side by side.
    static const QList<OpenColumnDef> list{
        {QStringLiteral("Temp_Ready_sms"), col(stagingOwnerColumn(), ColType::VarChar, 100)},
        {QStringLiteral("S_GroupEmailTemp"), col(stagingOwnerColumn(), ColType::VarChar, 100)},
    };
    return list;
}

const SubstringIndexDef &customerSearchIndex()
{
    static const SubstringIndexDef def{
        QStringLiteral("S_CustomInfo_fts"),
        QStringLiteral("S_CustomInfo"),
        QStringLiteral("CustomId"),
        {QStringLiteral("mobileNo"),     QStringLiteral("ContactTel"),     QStringLiteral("CustomName"),
         QStringLiteral("CustomNo"),     QStringLiteral("CustomCompany"),  QStringLiteral("CompanyAddress"),
         QStringLiteral("CustomCity"),   QStringLiteral("CustomProvince"), QStringLiteral("customType"),
         QStringLiteral("ContactEmail"), QStringLiteral("CustomPosition"), QStringLiteral("CustomWork"),
         QStringLiteral("customMemo"),   QStringLiteral("userDefField1"),  QStringLiteral("userDefField2"),
         QStringLiteral("MyField1"),     QStringLiteral("MyField2"),       QStringLiteral("MyField3"),
         QStringLiteral("MyField4"),     QStringLiteral("MyField5"),       QStringLiteral("MyField6"),
         QStringLiteral("MyField7"),     QStringLiteral("MyField8"),       QStringLiteral("MyField9")}};
    return def;
}

const QList<SubstringIndexDef> &substringIndexes()
{
    static const QList<SubstringIndexDef> list{customerSearchIndex()};
    return list;
}

const GramIndexDef &customerGramIndex()
{
    // The phone condition looks in both numbers at once, so they share a group.
    static const GramIndexDef def{
        QStringLiteral("S_CustomInfo_gram"),
        QStringLiteral("S_CustomInfo"),
        QStringLiteral("CustomId"),
        {{QStringLiteral("mobileNo"), QStringLiteral("ContactTel")}, {QStringLiteral("CustomName")}}};
    return def;
}

const QList<GramIndexDef> &gramIndexes()
{
    static const QList<GramIndexDef> list{customerGramIndex()};
    return list;
}

} // namespace SchemaDefs
