/*
 * Checks the static helpers of Salutation through Qt Test data-driven slots: the list of type
 * names and the valid type range, the salutation built for each type from a name, position, sex
 * and nickname, the replacement of the ?%? placeholder in a message, and the check made before
 * queuing that pairs a chosen type with a placeholder in the text. Each _data slot adds columns
 * that the matching slot fetches by name, so the column names and types in the two must agree. The
 * class runs without a GUI.
 */
#include "telephony/Salutation.h"

#include <QtTest>

// The twelve salutation forms of the group send and the checks before queuing.
class tst_Salutation : public QObject
{
    Q_OBJECT
private slots:
    void typeNames();
    void forms_data();
    void forms();
    void applyReplacesEveryPlaceholder_data();
    void applyReplacesEveryPlaceholder();
    void checks_data();
    void checks();
};

// The first entry is the no-salutation type and the last the surname-only one; -1 and 12 probe
// just past each end of the twelve types that forms_data uses (0 to 11).
void tst_Salutation::typeNames()
{
    const QStringList names = Salutation::typeNames();
    QCOMPARE(names.size(), Salutation::kTypeCount);
    QCOMPARE(names.first(), QStringLiteral("无称呼"));
    QCOMPARE(names.at(5), QStringLiteral("姓+小姐或先生"));
    QCOMPARE(names.last(), QStringLiteral("仅姓"));
    QVERIFY(!Salutation::isValidType(-1));
    QVERIFY(!Salutation::isValidType(12));
}

void tst_Salutation::forms_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<bool>("useNickname");
    QTest::addColumn<QString>("expected");

    // none is a default-constructed QString; it serves both as an unrecorded sex and, further
    // down, as an empty position.
    const QString m = QStringLiteral("男"), w = QStringLiteral("女"), none;
    const QString name = QStringLiteral("欧阳明月"), boss = QStringLiteral("总监");
    // Expected results for the name 欧阳明月 with position 总监. The surname forms take only the first
    // character 欧, so the two-character surname is not recognised, and type 10 drops that one
    // character to give 阳明月. For example, type 5 gives 欧先生 for a man, 欧小姐 for a woman and just 欧
    // with no sex.
    struct Row {
        int type;
        QString man, woman, unknown; // with the position 总监; unknown: no sex recorded
    };
    const QList<Row> table{
        {0, "", "", ""},
        {1, "欧阳明月", "欧阳明月", "欧阳明月"},
        {2, "欧阳明月总监", "欧阳明月总监", "欧阳明月总监"},
        {3, "欧阳明月先生", "欧阳明月小姐", "欧阳明月"},
        {4, "欧总监", "欧总监", "欧总监"},
        {5, "欧先生", "欧小姐", "欧"},
        {6, "欧阳明月先生", "欧阳明月女士", "欧阳明月"},
        {7, "欧先生", "欧女士", "欧"},
        {8, "欧先生", "欧姐", "欧"},
        {9, "总监", "总监", "总监"},
        {10, "阳明月", "阳明月", "阳明月"},
        {11, "欧", "欧", "欧"},
    };
    // Each type yields six rows. They cover the three sexes, a sex value that is neither 男 nor 女
    // and must fall back like no sex, and the nickname ticked and unticked. Row names carry the
    // type number, such as "5 woman", so a failure points at its type.
    for (const Row &r : table) {
        QTest::addRow("%d man", r.type) << r.type << name << boss << m << QString() << false << r.man;
        QTest::addRow("%d woman", r.type) << r.type << name << boss << w << QString() << false << r.woman;
        QTest::addRow("%d no sex", r.type) << r.type << name << boss << none << QString() << false << r.unknown;
        QTest::addRow("%d other sex", r.type)
            << r.type << name << boss << QStringLiteral("未知") << QString() << false << r.unknown;
        // The nickname wins whatever the type, but only with the box ticked.
        QTest::addRow("%d nickname ticked", r.type)
            << r.type << name << boss << m << QStringLiteral("月姐") << true << QStringLiteral("月姐");
        // With the box unticked the nickname is ignored, so the man's form from the table is
        // expected.
        QTest::addRow("%d nickname unticked", r.type)
            << r.type << name << boss << m << QStringLiteral("月姐") << false << r.man;
    }
    // An empty position counts as 经理 for the name and surname forms; 仅职务 falls back to the name.
    QTest::newRow("2 empty position") << 2 << name << none << m << QString() << false << QStringLiteral("欧阳明月经理");
    QTest::newRow("4 empty position") << 4 << name << none << w << QString() << false << QStringLiteral("欧经理");
    // Unlike types 2 and 4, type 9 does not use 经理 and gives the full name.
    QTest::newRow("9 empty position") << 9 << name << none << m << QString() << false << name;
    // A one-character name: 仅名 gives that character.
    QTest::newRow("10 one character") << 10 << QStringLiteral("李") << boss << m << QString() << false
                                      << QStringLiteral("李");
    // With two characters the first is taken as the surname and 四 remains; with one character the
    // whole name is kept instead of an empty result.
    QTest::newRow("10 two characters") << 10 << QStringLiteral("李四") << boss << m << QString() << false
                                       << QStringLiteral("四");
    QTest::newRow("11 empty name") << 11 << QString() << boss << m << QString() << false << QString();
    // An empty name still gets its title, so type 5 gives just 先生, while type 11 has nothing to
    // add and gives an empty string.
    QTest::newRow("5 empty name") << 5 << QString() << boss << m << QString() << false << QStringLiteral("先生");
    // A blank nickname does not win.
    QTest::newRow("blank nickname") << 5 << name << boss << m << QStringLiteral("  ") << true
                                    << QStringLiteral("欧先生");
}

void tst_Salutation::forms()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, position);
    QFETCH(QString, sex);
    QFETCH(QString, nickname);
    QFETCH(bool, useNickname);
    QFETCH(QString, expected);
    // The brace list fills the customer in the order name, position, sex, nickname, the same order
    // as the columns.
    QCOMPARE(Salutation::of(type, {name, position, sex, nickname}, useNickname), expected);
}

void tst_Salutation::applyReplacesEveryPlaceholder_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    const QString zs = QStringLiteral("张三");
    // Type 5 on 张三 with sex 男 gives 张先生, which takes the place of ?%? and yields 张先生您好.
    QTest::newRow("man") << 5 << zs << QStringLiteral("男") << QStringLiteral("?%?您好")
                         << QStringLiteral("张先生您好");
    QTest::newRow("no sex") << 5 << zs << QString() << QStringLiteral("?%?您好") << QStringLiteral("张您好");
    // Every occurrence is replaced, not just the first.
    QTest::newRow("twice") << 1 << zs << QStringLiteral("女") << QStringLiteral("?%?：祝?%?快乐")
                           << QStringLiteral("张三：祝张三快乐");
    // The full-width form ？％？ is recognised as a placeholder too.
    QTest::newRow("full width") << 3 << zs << QStringLiteral("女") << QStringLiteral("？％？您好")
                                << QStringLiteral("张三小姐您好");
    // With type 0 and no placeholder the text passes through untouched.
    QTest::newRow("no type keeps the text")
        << 0 << zs << QStringLiteral("男") << QStringLiteral("本周八折") << QStringLiteral("本周八折");
    // The salutation goes in literally: a "?%?" inside a name is not replaced again.
    QTest::newRow("placeholder in a name")
        << 1 << QStringLiteral("a?%?b") << QStringLiteral("男") << QStringLiteral("?%?好") << QStringLiteral("a?%?b好");
}

void tst_Salutation::applyReplacesEveryPlaceholder()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(QString, sex);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // Position and nickname are left empty; none of the types used in these rows depends on them.
    QCOMPARE(Salutation::apply(text, type, {name, {}, sex, {}}), expected);
}

void tst_Salutation::checks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("message");
    // Fine is the one outcome with an empty message; the other three cover a type chosen
    // (non-zero) or not, against a placeholder present or not.
    QTest::newRow("type and placeholder")
        << QStringLiteral("?%?您好") << 3 << int(Salutation::Check::Fine) << QString();
    QTest::newRow("type and full-width placeholder")
        << QStringLiteral("？％？您好") << 3 << int(Salutation::Check::Fine) << QString();
    QTest::newRow("type without placeholder")
        << QStringLiteral("您好") << 1 << int(Salutation::Check::TypeWithoutPlaceholder)
        << QStringLiteral("您选择了称呼，但短信正文没有字符串?%?，请核对！");
    QTest::newRow("placeholder without type")
        << QStringLiteral("?%?您好") << 0 << int(Salutation::Check::PlaceholderWithoutType)
        << QStringLiteral("您没有选择称呼类型，但短信正文包含有字符串?%?，请核对！");
    // The NoSalutation message asks whether to go back and edit, with a CRLF between its two
    // sentences.
    QTest::newRow("neither") << QStringLiteral("您好") << 0 << int(Salutation::Check::NoSalutation)
                             << QStringLiteral("您没有使用称呼。插入称呼，短信效果将更好。\r\n返回修改短信内容吗？");
    // "?%" without the closing "?" is not a placeholder, so type 2 is reported as having none.
    QTest::newRow("half a placeholder") << QStringLiteral("?%您好") << 2
                                        << int(Salutation::Check::TypeWithoutPlaceholder)
                                        << QStringLiteral("您选择了称呼，但短信正文没有字符串?%?，请核对！");
}

void tst_Salutation::checks()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, check);
    QFETCH(QString, message);
    const Salutation::Check c = Salutation::check(text, type);
    QCOMPARE(int(c), check);
    // The message is looked up from the returned value, so a wrong check also shows up as a wrong
    // message.
    QCOMPARE(Salutation::checkMessage(c), message);
}

QTEST_GUILESS_MAIN(tst_Salutation)
#include "tst_Salutation.moc"
