/*
 * Tests CustomerEditRules and CustomerDraft without opening the editor window: the field table,
 * identity-number and lunar birthday rules, city and area-code look-ups, value checks, the yes/no
 * questions, card kinds, loading a draft from a row and building a SaveRequest from two drafts.
 * One TestHome without a database lives for the whole test case, because only the shipped city
 * table is read from it. Drafts are built by draftWith, which sets each value through setText by
 * column name, the same way the editor does, so the tests go through the same column lookup.
 */
#include "customers/CustomerDraft.h"
#include "customers/CustomerEditRules.h"
#include "customers/CustomerFields.h"

#include "TestHome.h"

#include <QtTest>

using Action = CustomerEditRules::IdentityOutcome::Action;
// Lets Action be used as a QTest data column.
Q_DECLARE_METATYPE(Action)

// The editor's field rules and its draft, without a window.
class tst_CustomerEditRules : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home; // the shipped city table is read from a program home

    static CustomerDraft draftWith(const QVariantMap &texts)
    {
        // Each value is set as text under its column name; a QVariantMap applies them in sorted
        // key order.
        CustomerDraft d;
        for (auto it = texts.begin(); it != texts.end(); ++it)
            d.setText(it.key(), it.value().toString());
        return d;
    }

private slots:
    // Database::None: these rules need the program home's files, not a database.
    void initTestCase() { m_home.reset(new TestHome(TestHome::Database::None)); }
    void cleanupTestCase() { m_home.reset(); }

    void fieldTableNamesEveryMember()
    {
        // Each field reads and writes its own member, and columns are found in any case.
        QSet<QString> columns;
        CustomerDraft d;
        for (const CustomerFields::Field &f : CustomerFields::all()) {
            // Column names must be unique ignoring case, because find() matches them in any case.
            QVERIFY2(!columns.contains(f.column.toLower()), qPrintable(f.column));
            columns.insert(f.column.toLower());
            // Each field is set through its upper-cased column to its own name, so two fields
            // sharing one member would fail the check below, since the later write would overwrite
            // the earlier.
            d.setText(f.column.toUpper(), f.column);
        }
        for (const CustomerFields::Field &f : CustomerFields::all())
            QCOMPARE(d.*f.member, f.column);
        QCOMPARE(CustomerFields::find(QStringLiteral("mobileno"))->label, QStringLiteral("手机号码"));
        QVERIFY(!CustomerFields::find(QStringLiteral("MyField12"))); // the card number is no editor field
    }

    void identityNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Action>("action");
        QTest::addColumn<QDate>("birthday");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("remember");
        // Both the 18-digit and the 15-digit number yield 1980-1-1, and with no birthday typed the
        // outcome sets it silently.
        QTest::newRow("18 digits") << "11010119800101001X"
                                   << "" << Action::SetBirthday << QDate(1980, 1, 1) << "" << true;
        QTest::newRow("15 digits") << "110101800101001"
                                   << "" << Action::SetBirthday << QDate(1980, 1, 1) << "" << true;
        // A typed birthday with spaces and no leading zeros still counts as the same date, so
        // nothing is done.
        QTest::newRow("same birthday typed") << "110101800101001"
                                             << " 1980-1-1 " << Action::Nothing << QDate() << "" << true;
        // When the typed birthday differs, the one from the number wins and the message shows both
        // dates.
        QTest::newRow("other birthday typed")
            << "110101800101001"
            << "1981-5-5" << Action::SetBirthday << QDate(1980, 1, 1)
            << "根据身份证号码自动计算的生日是：1980-1-1\n\r您已经录入的生日是：1981-5-5\n\r系统将以身份证生日为准。"
            << true;
        // A number of the wrong length only asks to check it again, and remember is false only in
        // this row.
        QTest::newRow("wrong length") << "1101011980"
                                      << "" << Action::AskToCheck << QDate()
                                      << "身份证号码必须是15位或者18位数字，是否需要再检查一下？" << false;
        // A number of the right length whose date part gives no valid date is invalid.
        QTest::newRow("no date in it") << "110101198013450011"
                                       << "1981-5-5" << Action::Invalid << QDate() << "身份证号码输入有误！" << true;
    }
    void identityNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, typed);
        QFETCH(Action, action);
        QFETCH(QDate, birthday);
        QFETCH(QString, message);
        QFETCH(bool, remember);
        // identityLeft takes the number and the birthday text already typed.
        const auto o = CustomerEditRules::identityLeft(number, typed);
        QCOMPARE(o.action, action);
        QCOMPARE(o.birthday, birthday);
        QCOMPARE(o.message, message);
        QCOMPARE(o.remember, remember);
    }

    void lunarBirthday_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("solar");
        // Lunar 2024-1-1 is solar 2024-2-10; a day the lunar month lacks and a year outside the
        // calendar give an invalid date.
        QTest::newRow("new year 2024") << 2024 << 1 << 1 << QDate(2024, 2, 10);
        QTest::newRow("no 30th in that month") << 2024 << 1 << 30 << QDate();
        QTest::newRow("outside the calendar") << 1800 << 1 << 1 << QDate();
    }
    void lunarBirthday()
    {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(QDate, solar);
        const auto o = CustomerEditRules::solarOf(year, month, day);
        QCOMPARE(o.solar, solar);
        // A warning appears exactly when no solar date was found, and it names the date as typed.
        QCOMPARE(o.warning, solar.isValid()
                                ? QString()
                                : QStringLiteral("该日期不是个合法的农历日期：%1-%2-%3").arg(year).arg(month).arg(day));
        if (solar.isValid()) {
            // A found date must convert back to the same lunar date when passed as yyyy-M-d text.
            const auto back = CustomerEditRules::lunarOf(solar.toString(QStringLiteral("yyyy-M-d")));
            QCOMPARE(QList<int>({back.year, back.month, back.day}), QList<int>({year, month, day}));
        }
        // Text that is no date gives year 0.
        QCOMPARE(CustomerEditRules::lunarOf(QStringLiteral("不是日期")).year, 0);
    }

    void cityLookup_data()
    {
        QTest::addColumn<QVariantMap>("typed");
        QTest::addColumn<bool>("byAreaCode");
        QTest::addColumn<QStringList>("offers"); // column=value, with ? when it asks
        // Each offer is written column=value, with ? when it asks first; empty boxes are filled
        // without asking, and the typed 苏州市 is found as 苏州.
        QTest::newRow("city fills empty boxes")
            << QVariantMap{{"CustomCity", "苏州市"}} << false
            << QStringList{"userDefField3=0512", "CustomProvince=江苏", "postCode=215000"};
        // The differing area code 0513 is asked about, the equal province gets no offer, and the
        // empty postcode is filled.
        QTest::newRow("city asks over other values, leaves equal ones")
            << QVariantMap{{"CustomCity", "苏州"}, {"userDefField3", "0513"}, {"CustomProvince", "江苏"}} << false
            << QStringList{"userDefField3=0512?", "postCode=215000"};
        // The area code is found with its spaces trimmed, and the different typed city 姑苏 is asked
        // about.
        QTest::newRow("area code") << QVariantMap{{"userDefField3", " 0512 "}, {"CustomCity", "姑苏"}} << true
                                   << QStringList{"CustomCity=苏州?", "CustomProvince=江苏", "postCode=215000"};
    }
    void cityLookup()
    {
        QFETCH(QVariantMap, typed);
        QFETCH(bool, byAreaCode);
        QFETCH(QStringList, offers);
        const CustomerDraft d = draftWith(typed);
        // A look-up returns an empty result when nothing is found, which is checked first.
        const auto found = byAreaCode ? CustomerEditRules::areaCodeOffers(d) : CustomerEditRules::cityOffers(d);
        QVERIFY(found);
        QStringList shown;
        for (const auto &o : *found)
            shown << o.column + "=" + o.value + (o.question.isEmpty() ? "" : "?");
        QCOMPARE(shown, offers);
        for (const auto &o : *found)
            if (!o.question.isEmpty())
                QVERIFY2(o.question.endsWith("\n\r您填写的是：" + d.text(o.column) + "\n\r使用系统读取的吗？"),
                         qPrintable(o.question));
    }

    void unknownCityOffersNothing()
    {
        // Unknown cities and area codes give no offers at all.
        QVERIFY(!CustomerEditRules::cityOffers(draftWith({{"CustomCity", "不存在"}})));
        QVERIFY(!CustomerEditRules::areaCodeOffers(draftWith({{"userDefField3", "9999"}})));
        // The typed postcode 1 differs from the table's, so the last offer asks about it.
        const auto asked = CustomerEditRules::cityOffers(draftWith({{"CustomCity", "苏州市"}, {"postCode", "1"}}));
        QCOMPARE(asked->last().question,
                 QStringLiteral("苏州的邮政编码从系统中读取的是：215000\n\r您填写的是：1\n\r使用系统读取的吗？"));
    }

    void badValues_data()
    {
        QTest::addColumn<QVariantMap>("typed");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("message");
        // 1980-2-29 is a leap day and passes, while 1981-2-29 fails; an amount may have spaces but
        // no unit, and a count must be whole.
        QTest::newRow("all good") << QVariantMap{{"CustomBirth", "1980-2-29"}, {"fee", " 12.5 "}, {"intDef", "3"}} << ""
                                  << "";
        QTest::newRow("no such day") << QVariantMap{{"CustomBirth", "1981-2-29"}} << "CustomBirth"
                                     << "公历生日：日期格式不正确。";
        QTest::newRow("amount with unit") << QVariantMap{{"fee", "12元"}} << "fee"
                                          << "服务费：请填写数值。";
        QTest::newRow("count with decimals") << QVariantMap{{"RemainCount", "1.5"}} << "RemainCount"
                                             << "目前次数：请填写数值。";
        QTest::newRow("first in page order") << QVariantMap{{"endDate", "x"}, {"curDate", "y"}} << "curDate"
                                             << "登记日期：日期格式不正确。";
        // Plain text boxes take anything, even a non-number age.
        QTest::newRow("text boxes take anything") << QVariantMap{{"CustomAge", "三十"}, {"MyField1", "x"}} << ""
                                                  << "";
    }
    void badValues()
    {
        QFETCH(QVariantMap, typed);
        QFETCH(QString, column);
        QFETCH(QString, message);
        // firstBadValue returns nothing when all values are good, otherwise the first bad column
        // and its message.
        const auto problem = CustomerEditRules::firstBadValue(draftWith(typed));
        QCOMPARE(problem ? problem->column : QString(), column);
        QCOMPARE(problem ? problem->message : QString(), message);
    }

    void questions_data()
    {
        QTest::addColumn<QString>("mobile");
        QTest::addColumn<bool>("asksMobile");
        QTest::addColumn<bool>("duplicatesWhileAdding");
        // Eleven digits raise no question; the +86 prefix and short numbers do. Duplicate checks
        // run from six characters up when the first argument is true, and never when it is false.
        QTest::newRow("eleven digits") << "13912345678" << false << true;
        QTest::newRow("with +86") << "+8613912345678" << true << true;
        QTest::newRow("six characters") << "139123" << true << true;
        QTest::newRow("five characters") << "13912" << true << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void questions()
    {
        QFETCH(QString, mobile);
        QFETCH(bool, asksMobile);
        QFETCH(bool, duplicatesWhileAdding);
        QCOMPARE(!CustomerEditRules::mobileQuestion(mobile).isEmpty(), asksMobile);
        QCOMPARE(CustomerEditRules::checksMobileDuplicates(true, mobile), duplicatesWhileAdding);
        QCOMPARE(CustomerEditRules::checksTelephoneDuplicates(true, mobile), duplicatesWhileAdding);
        QVERIFY(!CustomerEditRules::checksMobileDuplicates(false, mobile));
        // A three-character name is checked for duplicates, a two-character one is not, and
        // neither is a name equal to the second argument.
        QVERIFY(CustomerEditRules::checksNameDuplicates(true, "王小二", ""));
        QVERIFY(!CustomerEditRules::checksNameDuplicates(true, "王二", ""));
        QVERIFY(!CustomerEditRules::checksNameDuplicates(true, "王小二", "王小二"));
        // Surrounding spaces are accepted in an email, while a double @ asks.
        QCOMPARE(CustomerEditRules::emailQuestion(" li@x.cn "), QString());
        QCOMPARE(CustomerEditRules::emailQuestion("li@@x"), QString("您输入的Email地址可能有误，现在核对吗？"));
        // The expiry prompt shows the date without leading zeros, and an empty date gives no
        // prompt.
        QCOMPARE(CustomerEditRules::expiryPrompt("2025-01-31"), QString("系统将于2025-1-31到期提醒"));
        QCOMPARE(CustomerEditRules::expiryPrompt(""), QString());
    }

    void cardKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("enabled");
        QTest::addColumn<bool>("topUp");
        // Each card kind decides which balance boxes are enabled and whether topping up is
        // offered; unknown text is treated like no card.
        QTest::newRow("no card") << "不使用会员卡功能" << QStringList() << false;
        QTest::newRow("identity only") << "会员卡仅用于身份识别" << QStringList() << true;
        QTest::newRow("card charged on swipe") << "刷卡自动扣金额和次数" << QStringList{"realDef1", "intDef"} << true;
        QTest::newRow("card charged at sale") << "销售时手动扣卡金额和次数" << QStringList() << true;
        QTest::newRow("no card, charged at sale")
            << "销售时手动扣金额和次数(无卡)" << QStringList{"RemainMoney", "RemainCount"} << false;
        QTest::newRow("unknown text") << "别的" << QStringList() << false;
    }
    void cardKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, enabled);
        QFETCH(bool, topUp);
        const auto boxes = CustomerEditRules::cardBoxes(kind);
        QCOMPARE(boxes.enabled, enabled);
        QCOMPARE(boxes.topUp, topUp);
        // Every enabled box must be one of the balance columns.
        for (const QString &c : boxes.enabled)
            QVERIFY(CustomerEditRules::balanceColumns().contains(c));
    }

    void draftFromRow()
    {
        // Keys are matched in any case (NODEID), dates lose leading zeros, money gets two
        // decimals, a NULL fee becomes empty and birthAlarm 1 maps to 公历提醒; MyField12 belongs to
        // no editor field.
        const CustomerDraft d = CustomerDraft::fromRow({{"CustomId", 7},
                                                        {"NODEID", 3},
                                                        {"CustomName", "O'Neil"},
                                                        {"CustomBirth", "1980-02-29"},
                                                        {"RemainMoney", 12.5},
                                                        {"fee", QVariant()},
                                                        {"birthAlarm", 1},
                                                        {"MyField12", "1A2B"}});
        QCOMPARE(d.customId, qint64(7));
        QCOMPARE(d.nodeId, qint64(3));
        QCOMPARE(d.name, QString("O'Neil"));
        QCOMPARE(d.birthday, QString("1980-2-29"));
        QCOMPARE(d.balance, QString("12.50"));
        QCOMPARE(d.serviceFee, QString());
        QCOMPARE(d.birthdayReminder, QString("公历提醒")); // the older flag
        QCOMPARE(d.cardKind, QString("不使用会员卡功能"));
        // With no row at all, the reminder defaults to 不提醒.
        const CustomerDraft empty = CustomerDraft::fromRow({});
        QCOMPARE(empty.birthdayReminder, QString("不提醒"));
    }

    void saveRequest_data()
    {
        QTest::addColumn<qint64>("customId");
        QTest::addColumn<QVariantMap>("loaded");
        QTest::addColumn<QVariantMap>("typed");
        QTest::addColumn<QVariantMap>("changes");
        QTest::addColumn<QString>("flags"); // m t b e: mobile, telephone, birthday reminder, expiry changed
        // The unchanged row uses the same map for both drafts, so nothing is written and no flag
        // is set.
        const QVariantMap loaded{{"CustomName", "甲"}, {"mobileNo", "13900000001"}, {"CustomBirth", "1980-1-1"}};
        QTest::newRow("unchanged") << qint64(5) << loaded << loaded << QVariantMap() << "";
        QTest::newRow("only what changed")
            << qint64(5) << loaded
            << QVariantMap{{"CustomName", "乙"}, {"mobileNo", "13900000002"}, {"CustomBirth", "1980-1-1"}}
            << QVariantMap{{"CustomName", "乙"}, {"mobileNo", "13900000002"}} << "m";
        // Typed values are converted: the fee to a double, the count to qint64, userDefField4 to
        // trimmed text, the end date to a QDate, and the blank birthday to a null QDate.
        QTest::newRow("typed values") << qint64(5) << QVariantMap()
                                      << QVariantMap{{"fee", " 12.5 "},
                                                     {"RemainCount", " 3 "},
                                                     {"userDefField4", " 3 "},
                                                     {"endDate", "2025-1-31"},
                                                     {"CustomBirth", " "}}
                                      << QVariantMap{{"fee", 12.5},
                                                     {"RemainCount", qint64(3)},
                                                     {"userDefField4", "3"},
                                                     {"endDate", QDate(2025, 1, 31)},
                                                     {"CustomBirth", QDate()}}
                                      << "be";
        // A cleared amount is written as NULL, not as an empty string.
        QTest::newRow("cleared amount") << qint64(5) << QVariantMap{{"fee", "1.00"}} << QVariantMap{{"fee", ""}}
                                        << QVariantMap{{"fee", QVariant()}} << "";
        // A new customer, with customId 0, also writes its nodeId even though the category did not
        // change.
        QTest::newRow("new customer: what is filled in, and the category")
            << qint64(0) << QVariantMap()
            << QVariantMap{{"CustomName", "丙"}, {"ContactTel", "0512-1"}, {"mobileNo", "13900000003"}}
            << QVariantMap{{"CustomName", "丙"}, {"ContactTel", "0512-1"}, {"mobileNo", "13900000003"}, {"nodeId", 9}}
            << "mt";
    }
    void saveRequest()
    {
        QFETCH(qint64, customId);
        QFETCH(QVariantMap, loaded);
        QFETCH(QVariantMap, typed);
        QFETCH(QVariantMap, changes);
        QFETCH(QString, flags);
        CustomerDraft before = draftWith(loaded), now = draftWith(typed);
        // Both drafts share the id and category, so only the typed values can differ.
        before.customId = now.customId = customId;
        before.nodeId = now.nodeId = 9;
        // Empty Marks, so every flag comes from comparing the two drafts.
        const CustomerRepository::SaveRequest r = now.saveRequest(before, {});
        QCOMPARE(r.customId, customId);
        QCOMPARE(r.changes, changes);
        QCOMPARE(r.mobileChanged, flags.contains('m'));
        QCOMPARE(r.telChanged, flags.contains('t'));
        QCOMPARE(r.birthdayReminderChanged, flags.contains('b'));
        QCOMPARE(r.expiryChanged, flags.contains('e'));
        // The drafts compare equal exactly when there is nothing to write.
        QCOMPARE(now == before, changes.isEmpty());
    }

    void marksAndCategory()
    {
        CustomerDraft before = draftWith({{"mobileNo", "1"}});
        before.customId = 5;
        before.nodeId = 1;
        CustomerDraft now = before;
        // A number changed and changed back still re-links; a new category is written.
        CustomerDraft::Marks marks;
        // Marks set every flag even though the numbers and dates end up unchanged.
        marks.mobile = marks.telephone = marks.birthday = marks.expiry = true;
        now.nodeId = 2;
        const auto r = now.saveRequest(before, marks);
        // Only the category differs, so nodeId is the one change written.
        QCOMPARE(r.changes, (QVariantMap{{"nodeId", 2}}));
        QVERIFY(r.mobileChanged && r.telChanged && r.birthdayReminderChanged && r.expiryChanged);
        QVERIFY(now != before);
    }
};

QTEST_MAIN(tst_CustomerEditRules)
#include "tst_CustomerEditRules.moc"
