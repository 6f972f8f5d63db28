/*
 * Checks the number generator at three levels: the pure functions (pattern matching, generation
 * over a suffix range, field and queue checks, carrier lookup), the TFAutoGen window driven
 * through its widgets and click slots, and the main window's command that opens it. A generated
 * number is first segment + second segment + a four-digit suffix. With the settings' defaults
 * every number begins 1390532 and has 11 digits. Queuing writes to Ready_sms, which init empties
 * before every test, along with the recorded prompts and the queue's add flag, so counts start at
 * zero. initTestCase must register the modules and windows before any window or command test runs.
 */
#include "OnDialog.h"
#include "TestHome.h"
#include "app/ui/WindowRegistry.h"
#include "common/ListFile.h"
#include "data/Sql.h"
#include "shell/CoreModules.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/NumberGenerator.h"
#include "telephony/SmsQueue.h"
#include "telephony/ui/TFAutoGen.h"
#include "telephony/ui/TelephonyWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

using NumberGenerator::Pattern;
using Patterns = QList<NumberGenerator::Pattern>;
// Lets Pattern serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(NumberGenerator::Pattern)

namespace {

// Builds settings for one suffix range and a set of pattern boxes. The first and second segments
// and both "4" filters stay at the Settings defaults, so the prefix is 1390532.
NumberGenerator::Settings range(const QString &from, const QString &to, const Patterns &patterns = {})
{
    NumberGenerator::Settings s;
    s.from = from;
    s.to = to;
    s.patterns = patterns;
    return s;
}

// Makes count consecutive numbers from the 1390532 prefix and a zero-padded four-digit suffix. For
// example, numbers(4, 998) gives 13905320998, 13905320999, 13905321000 and 13905321001.
QStringList numbers(int count, int first = 0)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("1390532%1").arg(first + i, 4, 10, QLatin1Char('0'));
    return out;
}

} // namespace

// The number generator: the patterns and "4" filters over suffix ranges, the field checks, and queuing.
class tst_NumberGenerator : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void patternHitsAndMisses_data();
    void patternHitsAndMisses();
    void countsOverTheWholeRange_data();
    void countsOverTheWholeRange();
    void aabbOverTheFirstHundred();
    void rangeBounds();
    void fieldChecks_data();
    void fieldChecks();
    void carrierOfTheSegments_data();
    void carrierOfTheSegments();
    void queueChecks_data();
    void queueChecks();
    void queueWritesOneRowPerNumber();
    void windowGeneratesAndQueues();
    void windowClearsAndExports();
    void windowRefuses();
    void opensFromTheMainWindow();

private:
    // Created in initTestCase and deleted in cleanupTestCase; every test reads prompts and file
    // paths through it.
    TestHome *m_home = nullptr;
};

void tst_NumberGenerator::initTestCase()
{
    m_home = new TestHome;
    // Modules first, then the telephony windows, so the registry knows TFAutoGen when
    // opensFromTheMainWindow runs its command.
    registerCoreModules();
    registerTelephonyWindows();
}

void tst_NumberGenerator::cleanupTestCase()
{
    // Empties the registry that initTestCase filled, before the home is deleted.
    WindowRegistry::clear();
    delete std::exchange(m_home, nullptr);
}

void tst_NumberGenerator::init()
{
    // Resets the state the tests read: recorded prompts, queued rows and the add flag. takeAddFlag
    // clears the flag as it reads it, so a later true comes only from that test's own queuing.
    m_home->prompt().clear();
    Sql::run(QStringLiteral("DELETE FROM Ready_sms"));
    SmsQueue::takeAddFlag();
}

// Each row lists suffixes the pattern must accept and suffixes it must reject. ABAB accepts 5555,
// so A and B may be the same digit. ABCD rejects 7890, so runs do not wrap from 9 to 0.
void tst_NumberGenerator::patternHitsAndMisses_data()
{
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<QStringList>("misses");
    QTest::newRow("AAAA") << Pattern::AAAA << QStringList{"0000", "7777"} << QStringList{"7776", "1777"};
    QTest::newRow("ABCD") << Pattern::ABCD << QStringList{"0123", "6789"} << QStringList{"0124", "7890", "3210"};
    QTest::newRow("DCBA") << Pattern::DCBA << QStringList{"3210", "9876"} << QStringList{"0123", "0987", "3211"};
    QTest::newRow("ABAB") << Pattern::ABAB << QStringList{"1212", "5555"} << QStringList{"1221", "1213"};
    QTest::newRow("AABB") << Pattern::AABB << QStringList{"1122", "0000"} << QStringList{"1212", "1123"};
    QTest::newRow("ABBA") << Pattern::ABBA << QStringList{"1221", "9009"} << QStringList{"1212", "1220"};
    QTest::newRow("AAA*") << Pattern::AAAx << QStringList{"8880", "8888"} << QStringList{"0888", "8808"};
    QTest::newRow("*AAA") << Pattern::xAAA << QStringList{"0888", "8888"} << QStringList{"8880", "8088"};
    QTest::newRow("ABC*") << Pattern::ABCx << QStringList{"1230", "0123"} << QStringList{"1023", "8901"};
    QTest::newRow("*ABC") << Pattern::xABC << QStringList{"0123", "9789"} << QStringList{"1230", "0890"};
    QTest::newRow("CBA*") << Pattern::CBAx << QStringList{"3215", "9870"} << QStringList{"5321", "1098"};
    QTest::newRow("*CBA") << Pattern::xCBA << QStringList{"5321", "0210"} << QStringList{"3215", "0109"};
}

void tst_NumberGenerator::patternHitsAndMisses()
{
    QFETCH(Pattern, pattern);
    QFETCH(QStringList, hits);
    QFETCH(QStringList, misses);
    for (const QString &s : hits)
        QVERIFY2(NumberGenerator::matches(pattern, s), qPrintable(s));
    for (const QString &s : misses)
        QVERIFY2(!NumberGenerator::matches(pattern, s), qPrintable(s));
    // The window's box generates exactly the hits among them.
    for (const QString &s : hits + misses) {
        // A range from s to s holds one suffix, so it yields either that single number or nothing,
        // decided only by the pattern.
        const QStringList got = NumberGenerator::generate(range(s, s, {pattern}));
        QCOMPARE(got, hits.contains(s) ? QStringList{QStringLiteral("1390532") + s} : QStringList{});
    }
}

// Counts over 0000–9999 with no filter. ABCD has 7 runs, starting at 0 through 6. ABC* has 8
// starting runs × 10 last digits = 80. AAA* has 10 × 10 = 100.
void tst_NumberGenerator::countsOverTheWholeRange_data()
{
    QTest::addColumn<Patterns>("patterns");
    QTest::addColumn<bool>("noFour");
    QTest::addColumn<bool>("noFourAtEnd");
    QTest::addColumn<int>("count");
    QTest::newRow("no box: every suffix") << Patterns{} << false << false << 10000;
    QTest::newRow("AAAA") << Patterns{Pattern::AAAA} << false << false << 10;
    QTest::newRow("ABCD") << Patterns{Pattern::ABCD} << false << false << 7;
    QTest::newRow("DCBA") << Patterns{Pattern::DCBA} << false << false << 7;
    QTest::newRow("ABAB") << Patterns{Pattern::ABAB} << false << false << 100;
    QTest::newRow("AABB") << Patterns{Pattern::AABB} << false << false << 100;
    QTest::newRow("ABBA") << Patterns{Pattern::ABBA} << false << false << 100;
    QTest::newRow("AAA*") << Patterns{Pattern::AAAx} << false << false << 100;
    QTest::newRow("*AAA") << Patterns{Pattern::xAAA} << false << false << 100;
    QTest::newRow("ABC*") << Patterns{Pattern::ABCx} << false << false << 80;
    QTest::newRow("*ABC") << Patterns{Pattern::xABC} << false << false << 80;
    QTest::newRow("CBA*") << Patterns{Pattern::CBAx} << false << false << 80;
    QTest::newRow("*CBA") << Patterns{Pattern::xCBA} << false << false << 80;
    // Several boxes: the union (AAAA is in both ABAB and AABB).
    QTest::newRow("AAAA or ABCD") << Patterns{Pattern::AAAA, Pattern::ABCD} << false << false << 17;
    // Each pattern gives 100 and the 10 AAAA suffixes fall in both, so 100 + 100 − 10 = 190. The
    // same arithmetic holds for AAA* or *AAA, which share AAAA.
    QTest::newRow("ABAB or AABB") << Patterns{Pattern::ABAB, Pattern::AABB} << false << false << 190;
    QTest::newRow("AAA* or *AAA") << Patterns{Pattern::AAAx, Pattern::xAAA} << false << false << 190;
    // The "4" filters: anywhere in the last four, or only the last digit.
    QTest::newRow("no 4 anywhere") << Patterns{} << true << false << 6561;
    QTest::newRow("no 4 at the end") << Patterns{} << false << true << 9000;
    QTest::newRow("both filters") << Patterns{} << true << true << 6561;
    // AAAA without 4 loses 4444, giving 9. AAA* not ending in 4 keeps 9 of the 10 last digits,
    // giving 10 × 9 = 90.
    QTest::newRow("AAAA without 4") << Patterns{Pattern::AAAA} << true << false << 9;
    QTest::newRow("AAA* not ending in 4") << Patterns{Pattern::AAAx} << false << true << 90;
    QTest::newRow("ABCD without 4") << Patterns{Pattern::ABCD} << true << false << 3; // 0123, 5678, 6789
}

void tst_NumberGenerator::countsOverTheWholeRange()
{
    QFETCH(Patterns, patterns);
    QFETCH(bool, noFour);
    QFETCH(bool, noFourAtEnd);
    QFETCH(int, count);
    NumberGenerator::Settings s = range(QStringLiteral("0000"), QStringLiteral("9999"), patterns);
    s.noFour = noFour;
    s.noFourAtEnd = noFourAtEnd;
    const QStringList got = NumberGenerator::generate(s);
    QCOMPARE(got.size(), count);
    for (const QString &n : got) {
        // 3 + 4 + 4 = 11 digits for every generated number.
        QCOMPARE(n.size(), 11);
        QVERIFY(n.startsWith(QStringLiteral("1390532")));
        if (noFour)
            QVERIFY(!n.mid(7).contains(QLatin1Char('4')));
        if (noFourAtEnd)
            QVERIFY(!n.endsWith(QLatin1Char('4')));
    }
}

void tst_NumberGenerator::aabbOverTheFirstHundred()
{
    // AABB within 0000–0099 forces A = 0, so the hits are 00dd for d from 0 to 9, in ascending
    // order.
    QStringList expected;
    for (int d = 0; d <= 9; ++d)
        expected << QStringLiteral("139053200%1%1").arg(d);
    QCOMPARE(NumberGenerator::generate(range(QStringLiteral("0000"), QStringLiteral("0099"), {Pattern::AABB})),
             expected);
}

void tst_NumberGenerator::rangeBounds()
{
    // Both bounds are inclusive, and the range may cross from 0999 to 1000. from == to yields one
    // number; from > to yields none.
    QCOMPARE(NumberGenerator::generate(range(QStringLiteral("0998"), QStringLiteral("1001"))), numbers(4, 998));
    QCOMPARE(NumberGenerator::generate(range(QStringLiteral("0005"), QStringLiteral("0005"))), numbers(1, 5));
    QVERIFY(NumberGenerator::generate(range(QStringLiteral("0010"), QStringLiteral("0009"))).isEmpty());
    NumberGenerator::Settings s = range(QStringLiteral("0000"), QStringLiteral("0001"));
    // Explicit segments replace the default prefix: 186 + 1234 + suffix.
    s.first = QStringLiteral("186");
    s.second = QStringLiteral("1234");
    QCOMPARE(NumberGenerator::generate(s), (QStringList{"18612340000", "18612340001"}));
}

void tst_NumberGenerator::fieldChecks_data()
{
    // Fields are checked in order and only the first failure is reported, so the all-empty row
    // names the first segment. A quote and full-width digits count as non-digits. An empty message
    // means all four fields pass.
    QTest::addColumn<QStringList>("fields"); // first, second, from, to
    QTest::addColumn<QString>("message");
    QTest::newRow("defaults") << QStringList{"139", "0532", "0000", "9999"} << "";
    QTest::newRow("first short") << QStringList{"13", "0532", "0000", "9999"} << "手机号码第一段必须为3位数字。";
    QTest::newRow("first not digits") << QStringList{"1a9", "0532", "0000", "9999"} << "手机号码第一段必须为3位数字。";
    QTest::newRow("first empty") << QStringList{"", "", "", ""} << "手机号码第一段必须为3位数字。";
    QTest::newRow("second short") << QStringList{"139", "053", "0000", "9999"} << "手机号码第二段必须为4位数字。";
    QTest::newRow("start short") << QStringList{"139", "0532", "000", "9999"} << "手机号码第三段起始必须为4位数字。";
    QTest::newRow("start quote") << QStringList{"139", "0532", "00'0", "9999"} << "手机号码第三段起始必须为4位数字。";
    QTest::newRow("end empty") << QStringList{"139", "0532", "0000", ""} << "手机号码第三段终止必须为4位数字。";
    QTest::newRow("end full-width") << QStringList{"139", "0532", "0000", "９９９９"}
                                    << "手机号码第三段终止必须为4位数字。";
}

void tst_NumberGenerator::fieldChecks()
{
    QFETCH(QStringList, fields);
    QFETCH(QString, message);
    NumberGenerator::Settings s;
    s.first = fields[0];
    s.second = fields[1];
    s.from = fields[2];
    s.to = fields[3];
    QCOMPARE(NumberGenerator::fieldProblem(s), message);
    // Whenever fieldProblem reports a message, generate produces nothing.
    if (!message.isEmpty())
        QVERIFY(NumberGenerator::generate(s).isEmpty());

    TFAutoGen w;
    w.E_first->setText(fields[0]);
    w.E_second->setText(fields[1]);
    w.E_from->setText(fields[2]);
    w.E_to->setText(fields[3]);
    // The list is preloaded so a refused click can be shown to leave it untouched.
    w.M_num->setPlainText(QStringLiteral("13900000000"));
    w.BB_genClick();
    // The window reports the same message through the prompt, and reports nothing when the fields
    // are valid.
    QCOMPARE(m_home->prompt().texts(), message.isEmpty() ? QStringList{} : QStringList{message});
    // A refused generation leaves the list as it was.
    if (!message.isEmpty())
        QCOMPARE(w.M_num->toPlainText(), QStringLiteral("13900000000"));
}

// The carrier depends on the segments typed so far. 186 resolves even with an empty second
// segment, while a two-digit first segment or a prefix not in the table gives the unknown label.
void tst_NumberGenerator::carrierOfTheSegments_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("carrier");
    QTest::newRow("139") << "139"
                         << "0532"
                         << "移动";
    QTest::newRow("130") << "130"
                         << "0000"
                         << "联通";
    // The old generator's own table called 133 联通 and knew no 18x prefix.
    QTest::newRow("133") << "133"
                         << "0000"
                         << "电信";
    QTest::newRow("186") << "186"
                         << ""
                         << "联通";
    QTest::newRow("189") << "189"
                         << "1234"
                         << "电信";
    QTest::newRow("not a prefix") << "100"
                                  << "0000"
                                  << "未知";
    QTest::newRow("half typed") << "13"
                                << ""
                                << "未知";
}

void tst_NumberGenerator::carrierOfTheSegments()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, carrier);
    QCOMPARE(NumberGenerator::carrierOf(first, second), carrier);
    TFAutoGen w;
    w.E_first->setText(first);
    w.E_second->setText(second);
    // Setting the two fields updates the label without any click.
    QCOMPARE(w.L_numType->text(), carrier);
}

// Blank, whitespace-only and short lines are not numbers, so such a list counts as empty. 1000
// numbers are allowed and 1001 are refused. Wide text may have 70 characters and narrow text 160.
void tst_NumberGenerator::queueChecks_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QString noText = QStringLiteral("不能发送消息。\n\r\n\r必须填写短信内容。");
    QTest::newRow("empty list") << QStringList{} << "hi"
                                << "不能发送消息。\n\r\n\r请先生成号码。";
    QTest::newRow("only blank and short lines") << QStringList{"", "  ", "1390532"} << "hi"
                                                << "不能发送消息。\n\r\n\r请先生成号码。";
    QTest::newRow("1001 numbers") << numbers(1001) << "hi"
                                  << "自动生成的号码请勿超过1000条。";
    QTest::newRow("1000 numbers") << numbers(1000) << "hi"
                                  << "";
    QTest::newRow("no text") << numbers(2) << "" << noText;
    QTest::newRow("wide over 70") << numbers(2) << QString(71, QChar(u'好'))
                                  << "不能发送消息。\n\r\n\r中文短信内容不能超过70字。";
    QTest::newRow("wide 70") << numbers(2) << QString(70, QChar(u'好')) << "";
    QTest::newRow("narrow over 160") << numbers(2) << QString(161, QLatin1Char('a'))
                                     << "不能发送消息。\n\r\n\r英文短信内容不能超过160字符。";
    QTest::newRow("narrow 160") << numbers(2) << QString(160, QLatin1Char('a')) << "";
}

void tst_NumberGenerator::queueChecks()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // problem returns the refusal text, which is empty when queuing may go ahead.
    QCOMPARE(NumberGenerator::problem(lines, text), message);
    // queue applies the same checks. On a problem it queues 0; otherwise it queues one row per
    // number that numbersOf finds in the lines.
    const auto result = NumberGenerator::queue(lines, text);
    const int expected = message.isEmpty() ? int(NumberGenerator::numbersOf(lines).size()) : 0;
    QCOMPARE(result.queued, expected);
    // Ready_sms was emptied by init, so the queue's count equals what this one call added.
    QCOMPARE(int(SmsQueue::count()), expected);
}

void tst_NumberGenerator::queueWritesOneRowPerNumber()
{
    // The blank line and the four-digit line are skipped, and the padded number is taken after
    // trimming, which leaves 3 numbers.
    const QStringList lines{"13905320000", "", " 18612340001 ", "1860", "13312340002"};
    const auto result = NumberGenerator::queue(lines, QStringLiteral("开业大吉"));
    QCOMPARE(result.queued, 3);
    QVERIFY(result.rejected.isEmpty());
    // The flag was cleared in init, so true here was set by this queue call.
    QVERIFY(SmsQueue::takeAddFlag());
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT MobileNo, MobileType, SmsInfo, WhoSend, priorType, CustomName "
                                           "FROM Ready_sms ORDER BY ReadySmsId"));
    // Rows come back in insertion order, matching the line order, each with the carrier of its own
    // prefix.
    const QList<QStringList> expected{{"13905320000", "移动"}, {"18612340001", "联通"}, {"13312340002", "电信"}};
    for (const QStringList &e : expected) {
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), e[0]);
        QCOMPARE(q.value(1).toString(), e[1]);
        QCOMPARE(q.value(2).toString(), QStringLiteral("开业大吉"));
        // Every queued row carries the same fixed sender value and an empty customer name.
        QCOMPARE(q.value(3).toString(), QStringLiteral("默认"));
        QVERIFY(q.value(4).isNull()); // a group message: after the single ones
        QCOMPARE(q.value(5).toString(), QString());
    }
    QVERIFY(!q.next());
}

void tst_NumberGenerator::windowGeneratesAndQueues()
{
    TFAutoGen w;
    // The window opens on the default segments and the full suffix range.
    QCOMPARE(w.E_first->text(), QStringLiteral("139"));
    QCOMPARE(w.E_second->text(), QStringLiteral("0532"));
    QCOMPARE(w.E_from->text(), QStringLiteral("0000"));
    QCOMPARE(w.E_to->text(), QStringLiteral("9999"));
    QCOMPARE(w.L_numType->text(), QStringLiteral("移动"));
    w.E_to->setText(QStringLiteral("0099"));
    w.patternBox(Pattern::AABB)->setChecked(true);
    QTest::mouseClick(w.BB_gen, Qt::LeftButton);
    // AABB over 0000–0099 gives the 10 numbers of aabbOverTheFirstHundred, one per line.
    QCOMPARE(w.M_num->toPlainText().split(QLatin1Char('\n')).size(), 10);
    QCOMPARE(w.L_numCount->text(), QStringLiteral("号码数：10"));
    w.M_sms->setPlainText(QStringLiteral("新店开业，欢迎光临"));
    // The counter follows the text as it changes: 9 wide characters against the limit of 70.
    QCOMPARE(w.L_count->text(), QStringLiteral("(中文：9/70)"));
    // The spy is attached before the click so it catches the signal that queuing raises.
    QSignalSpy changed(&SmsQueue::Notifier::instance(), &SmsQueue::Notifier::queueChanged);
    QTest::mouseClick(w.BB_ok, Qt::LeftButton);
    QCOMPARE(m_home->prompt().texts(), QStringList{QStringLiteral("短信添加到待发送列表完成，共10条记录。")});
    // A successful queue closes the dialog as accepted.
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QVERIFY(changed.size() >= 1);
    QCOMPARE(SmsQueue::count(), qint64(10));
    // All ten numbers share the 139 prefix, so all are counted under one carrier.
    QCOMPARE(SmsQueue::count(SmsQueue::Carrier::Mobile), qint64(10));
    // The first sendable row is the lowest generated number, with the typed text.
    const auto first = SmsQueue::nextSendable();
    QVERIFY(first);
    QCOMPARE(first->mobileNo, QStringLiteral("13905320000"));
    QCOMPARE(first->smsInfo, QStringLiteral("新店开业，欢迎光临"));
}

void tst_NumberGenerator::windowClearsAndExports()
{
    TFAutoGen w;
    w.E_from->setText(QStringLiteral("1230"));
    w.E_to->setText(QStringLiteral("1239"));
    // With the end-4 filter, 1230–1239 loses 1234, leaving 9 numbers.
    w.CB_end4->setChecked(true);
    w.BB_genClick();
    QCOMPARE(w.L_numCount->text(), QStringLiteral("号码数：9"));
    const QString path = m_home->file(QStringLiteral("号码.txt"));
    QVERIFY(w.exportNumbers(path));
    QStringList expected = numbers(10, 1230);
    // Index 4 of 1230..1239 is 1234, the number the filter removed.
    expected.removeAt(4);
    QCOMPARE(ListFile::read(path), expected);
    QFile::remove(path);
    // Edited by hand before queuing: only 11-digit lines count.
    w.M_num->appendPlainText(QStringLiteral("123"));
    QCOMPARE(w.L_numCount->text(), QStringLiteral("号码数：9"));
    w.BB_clearClick();
    QCOMPARE(w.M_num->toPlainText(), QString());
    QCOMPARE(w.L_numCount->text(), QStringLiteral("号码数：0"));
    // Exporting into a missing folder returns false and shows exactly one message box.
    QVERIFY(!w.exportNumbers(m_home->file(QStringLiteral("no/such/folder/号码.txt"))));
    QCOMPARE(m_home->prompt().boxes().size(), 1);
}

void tst_NumberGenerator::windowRefuses()
{
    TFAutoGen w;
    w.M_sms->setPlainText(QStringLiteral("hi"));
    w.BB_okClick();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("不能发送消息。\n\r\n\r请先生成号码。"));
    // 0000 to 1000 inclusive is 1001 numbers, one over the limit.
    w.E_to->setText(QStringLiteral("1000")); // 1001 numbers
    w.BB_genClick();
    w.BB_okClick();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("自动生成的号码请勿超过1000条。"));
    // 0999 gives exactly 1000 numbers, so the count check passes and the 71-character wide text is
    // what gets refused.
    w.E_to->setText(QStringLiteral("0999"));
    w.BB_genClick();
    w.M_sms->setPlainText(QString(71, QChar(u'好')));
    w.BB_okClick();
    QCOMPARE(m_home->prompt().lastText(), QStringLiteral("不能发送消息。\n\r\n\r中文短信内容不能超过70字。"));
    // None of the refused clicks queued a row.
    QCOMPARE(SmsQueue::count(), qint64(0));
    QVERIFY(w.isVisible() || w.result() != QDialog::Accepted);
    // Typing is limited to digits, as many as the segment has.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.E_first->clear();
    w.E_first->setFocus();
    // From "1'3a86", the quote and the letter are dropped, and the last 6 would exceed the
    // three-digit segment, which leaves 138.
    QTest::keyClicks(w.E_first, QStringLiteral("1'3a86"));
    QCOMPARE(w.E_first->text(), QStringLiteral("138"));
}

void tst_NumberGenerator::opensFromTheMainWindow()
{
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    // The main window's tile lights up once the window is registered.
    const auto *tiles = main.findChild<QListWidget *>(QStringLiteral("lvSMS"));
    QVERIFY(tiles);
    const QListWidgetItem *tile = nullptr;
    for (int i = 0; i < tiles->count(); ++i)
        if (tiles->item(i)->data(Qt::UserRole).toString() == QLatin1String("sms.autoNumbers"))
            tile = tiles->item(i);
    QVERIFY(tile);
    QVERIFY(tile->flags() & Qt::ItemIsEnabled);
    bool opened = false;
    // The callback sets opened, so the check after runCommand fails unless the command brought up
    // a TFAutoGen with this title.
    onDialog<TFAutoGen>([&](TFAutoGen &w) {
        opened = true;
        QCOMPARE(w.windowTitle(), QStringLiteral("自动生成号码"));
    });
    main.runCommand(QStringLiteral("sms.autoNumbers"));
    QVERIFY(opened);
}

QTEST_MAIN(tst_NumberGenerator)
#include "tst_NumberGenerator.moc"
