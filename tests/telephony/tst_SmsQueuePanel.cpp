#include "TestHome.h"
#include "data/Sql.h"
#include "telephony/SmsQueue.h"
#include "telephony/ui/SmsQueuePanel.h"
#include "telephony/ui/TFEditSms.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

// The queue half of the communication window and the message editor, offscreen.
class tst_SmsQueuePanel : public QObject
{
    Q_OBJECT
private slots:
    void lengthText_data();
    void lengthText();
    void panelShowsQueue();
};

void tst_SmsQueuePanel::lengthText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("english") << QStringLiteral("hello") << QStringLiteral("(英文：5/160)");
    QTest::newRow("chinese") << QStringLiteral("你好a") << QStringLiteral("(中文：3/70)");
    QTest::newRow("empty") << QString() << QStringLiteral("(英文：0/160)");
}

void tst_SmsQueuePanel::lengthText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(TFEditSms::lengthText(text), shown);
}

void tst_SmsQueuePanel::panelShowsQueue()
{
    TestHome home;
    SmsQueue::enqueue({{QStringLiteral("a"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("a"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("b"), QStringLiteral("13811111111"), {}, {}, QStringLiteral("移动"), true},
                       {QStringLiteral("c"), QStringLiteral("13011111111"), {}, {}, QStringLiteral("联通"), true}});
    SmsQueuePanel panel;
    QSignalSpy lines(&panel, &SmsQueuePanel::resultLine);
    QSignalSpy counts(&panel, &SmsQueuePanel::waitingCountChanged);
    QTRY_VERIFY(!counts.isEmpty());
    QCOMPARE(counts.last().at(0).toLongLong(), 3);
    QVERIFY(lines.at(0).at(0).toString().startsWith(QStringLiteral("手机号码和短信内容完全重复的记录：1 条，已删除，时间：")));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("lblRepeat"))->text(), QStringLiteral("手机号码重复的记录数：1"));
    QCOMPARE(panel.findChild<QLabel *>(QStringLiteral("E_Result"))->text(),
             QStringLiteral("目前待发短信共3条，需用时约0小时0分钟27秒"));
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("edtTotalCount"))->text(), QStringLiteral("199"));
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("edtWaitMin"))->text(), QStringLiteral("51"));
    QCOMPARE(panel.findChild<QLineEdit *>(QStringLiteral("edtInterval"))->text(), QStringLiteral("5"));
    QCOMPARE(SmsQueuePanel::waitingLabel(3), QStringLiteral("待发短信(3)"));
}

QTEST_MAIN(tst_SmsQueuePanel)
#include "tst_SmsQueuePanel.moc"
