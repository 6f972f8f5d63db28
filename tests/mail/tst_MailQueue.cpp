/*
 * Tests the mail queue against a fresh database per test. Enqueue writes one body, attachment list
 * and image list under a new serial number, and one S_EmailWait row per recipient. A sender claims
 * a waiting row through S_EmailSending, then markDelivered moves it to S_EmailResult and stamps
 * the customer. A claim never settled shows in unknownState until it is released or settled by the
 * operator, and whichever of sender and operator settles first wins. Address checks, missing-file
 * lookup and TEmailTrd's personalisation are covered as well.
 */
#include "HostileAddresses.h"
#include "TestHome.h"

#include "data/Sql.h"
#include "mail/MailQueue.h"
#include "mail/TEmailTrd.h"

#include <QFile>
#include <QtTest>

namespace {

// A default customId is a null QVariant, meaning the mail is tied to no customer.
MailQueue::Recipient to(const QString &address, const QVariant &customId = QVariant())
{
    MailQueue::Recipient r;
    r.sendToList = address;
    r.subject = QStringLiteral("问候");
    r.customId = customId;
    return r;
}

// Attachments are optional; the plain and HTML bodies are fixed so that tests can compare them.
MailQueue::Content content(const QList<MailQueue::Attachment> &files = {})
{
    MailQueue::Content c;
    c.sendMsg = QStringLiteral("<p>hi</p>");
    c.plainMsg = QStringLiteral("hi");
    c.attachments = files;
    return c;
}

} // namespace

class TestMailQueue : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A number still carried by any table is never handed out again, so a new mail cannot pick up the
    // attachments or images of a deleted one.
    void serialNumbersAreNeverReused_data()
    {
        // Each row names the single table left still holding serial 1 once the others are emptied.
        QTest::addColumn<QString>("keep");
        QTest::newRow("attachment rows left") << "S_EMailAttach";
        QTest::newRow("image rows left") << "S_EMailImage";
        QTest::newRow("body left") << "S_EmailBody";
        QTest::newRow("result left") << "S_EmailResult";
    }
    void serialNumbersAreNeverReused()
    {
        QFETCH(QString, keep);
        TestHome home;
        // With one attachment and one image, serial 1 appears in both file tables.
        MailQueue::Content c = content({{QStringLiteral("/tmp/a.pdf"), QStringLiteral("a.pdf  (1K)")}});
        c.images = {{QStringLiteral("/tmp/i.png"), QStringLiteral("<id1>")}};
        const int first = MailQueue::enqueue(c, {to(QStringLiteral("a@example.com"))});
        // A fresh home hands out 1 first.
        QCOMPARE(first, 1);
        // A result row makes S_EmailResult carry serial 1 as well.
        Sql::run(QStringLiteral("INSERT INTO S_EmailResult (isOk, serialNo) VALUES (?, ?)"),
                 {QStringLiteral("成功"), first});
        // Every table except the kept one is emptied, so only that table still refers to serial 1.
        for (const QString &table :
             {QStringLiteral("S_EmailWait"), QStringLiteral("S_EMailAttach"), QStringLiteral("S_EMailImage"),
              QStringLiteral("S_EmailBody"), QStringLiteral("S_EmailResult")})
            if (table != keep)
                Sql::run(QStringLiteral("DELETE FROM ") + table);
        const int second = MailQueue::enqueue(content(), {to(QStringLiteral("b@example.com"))});
        // Getting 2 rather than 1 means the leftover reference was seen; had 1 been reused, the
        // kept attachment or image rows would show up on the new mail.
        QCOMPARE(second, first + 1);
        QVERIFY(MailQueue::attachments(second).isEmpty());
        QVERIFY(MailQueue::images(second).isEmpty());
    }

    void enqueueWritesOneContentForAllRecipients()
    {
        TestHome home;
        const QList<MailQueue::Attachment> files{{QStringLiteral("/x/1.doc"), QStringLiteral("1.doc  (2K)")},
                                                 {QStringLiteral("/x/2.xls"), QStringLiteral("2.xls  (3K)")}};
        const int serial = MailQueue::enqueue(
            content(files), {to(QStringLiteral("a@example.com"), 7), to(QStringLiteral("b@example.com"), 8)});
        // Two waiting rows, one per recipient, but only one body row for their shared serial.
        QCOMPARE(MailQueue::waitingCount(), 2);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailBody WHERE serialNo = ?"), {serial}), 1);
        // Paths come back in the order they were given.
        QCOMPARE(MailQueue::attachments(serial), (QStringList{QStringLiteral("/x/1.doc"), QStringLiteral("/x/2.xls")}));
        const QList<qint64> ids = MailQueue::sendableIds();
        QCOMPARE(ids.size(), 2);
        // The first sendable id carries customId 7, so ids follow enqueue order; isAttach is set
        // because attachments exist, isImage is not because there are none.
        const auto m = MailQueue::load(ids.first());
        QVERIFY(m);
        QCOMPARE(m->recipient.customId.toInt(), 7);
        QVERIFY(m->isAttach);
        QVERIFY(!m->isImage);
        QCOMPARE(m->sendMsg, QStringLiteral("<p>hi</p>"));
    }

    void deliveredRowMovesAndStampsTheCustomer()
    {
        TestHome home;
        // Only the first recipient is tied to this customer, so only one stamp is possible.
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"),
                 {QStringLiteral("张三")});
        const int customer = Sql::scalar(QStringLiteral("SELECT MAX(CustomId) FROM S_CustomInfo")).toInt();
        MailQueue::enqueue(content(),
                           {to(QStringLiteral("a@example.com"), customer), to(QStringLiteral("b@example.com"))});
        const QList<qint64> ids = MailQueue::sendableIds();
        // The claim comes first, as in a real sender; delivering then drops the waiting count from
        // 2 to 1 and writes a result row with the address and customer id.
        QVERIFY(MailQueue::claim(ids.at(0)));
        QVERIFY(MailQueue::markDelivered(ids.at(0), QDate(2024, 3, 5)));
        QCOMPARE(MailQueue::waitingCount(), 1);
        QSqlQuery r = Sql::exec(QStringLiteral("SELECT isOk, SendToList, customId FROM S_EmailResult"));
        QVERIFY(r.next());
        QCOMPARE(r.value(0).toString(), QStringLiteral("成功"));
        QCOMPARE(r.value(1).toString(), QStringLiteral("a@example.com"));
        QCOMPARE(r.value(2).toInt(), customer);
        QSqlQuery c = Sql::exec(QStringLiteral("SELECT LastEmailDate, alarmDate FROM S_CustomInfo WHERE CustomId = ?"),
                                {customer});
        QVERIFY(c.next());
        // Both dates are set to the delivery date; only the date prefix is compared.
        QVERIFY(c.value(0).toString().startsWith(QStringLiteral("2024-03-05")));
        QVERIFY(c.value(1).toString().startsWith(QStringLiteral("2024-03-05")));
        // Delivery also removes the claim, so nothing is left undecided.
        QVERIFY(MailQueue::unknownState().isEmpty());
    }

    // The operator's word on an undecided mail stands: the sender that still held it, recording its delivery
    // late, writes no second result row, removes nothing and stamps no one.
    void senderRecordsOnlyAMailItStillHolds_data()
    {
        // Chooses whether the operator settles the claimed mail as delivered or as to be sent
        // again.
        QTest::addColumn<bool>("operatorDelivered");
        QTest::newRow("operator: delivered") << true;
        QTest::newRow("operator: send again") << false;
    }
    void senderRecordsOnlyAMailItStillHolds()
    {
        QFETCH(bool, operatorDelivered);
        TestHome home;
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo (CustomName, NodeId) VALUES (?, 1)"),
                 {QStringLiteral("张三")});
        const int customer = Sql::scalar(QStringLiteral("SELECT MAX(CustomId) FROM S_CustomInfo")).toInt();
        MailQueue::enqueue(content(), {to(QStringLiteral("a@example.com"), customer)});
        const qint64 id = MailQueue::sendableIds().value(0);
        QVERIFY(MailQueue::claim(id));
        // Settled while the sender's claim still stands, as happens for a mail a crash left
        // undecided.
        QVERIFY(MailQueue::settleUnknown(id, operatorDelivered, QDate(2024, 3, 5)));

        // The late record is refused in both cases.
        QVERIFY(!MailQueue::markDelivered(id, QDate(2024, 9, 9)));

        // Delivered: one result row, nothing waiting, and the stamp carries the operator's date,
        // not the sender's. Send again: no result, the mail is waiting and sendable, and no date
        // is stamped.
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult")), operatorDelivered ? 1 : 0);
        QCOMPARE(MailQueue::waitingCount(), operatorDelivered ? 0 : 1);
        QCOMPARE(MailQueue::isSendable(id), !operatorDelivered);
        const QString stamped =
            Sql::scalar(QStringLiteral("SELECT LastEmailDate FROM S_CustomInfo WHERE CustomId = ?"), {customer})
                .toString();
        QCOMPARE(stamped.left(10), operatorDelivered ? QStringLiteral("2024-03-05") : QString());

        // The other order: the sender's record stands and the operator's late word is refused.
        if (!operatorDelivered) {
            // A fresh claim on the re-queued mail lets the sender deliver; the operator's late
            // settling then finds no open claim.
            QVERIFY(MailQueue::claim(id));
            QVERIFY(MailQueue::markDelivered(id, QDate(2024, 9, 9)));
            QVERIFY(!MailQueue::settleUnknown(id, true, QDate(2024, 3, 5)));
            QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailResult")), 1);
            QCOMPARE(MailQueue::waitingCount(), 0);
        }
    }

    // The claims table comes with the database, also for a file made before it existed.
    void claimsTableIsMadeAtOpen()
    {
        TestHome home;
        // A fresh home already has the table, empty.
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailSending")), 0);
        // After dropping it, reopening the database must create it again.
        Sql::run(QStringLiteral("DROP TABLE S_EmailSending"));
        QVERIFY(home.openDatabase());
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailSending")), 0);
    }

    // A mail claimed by a run that never settled it is shown, and is sent again only when released.
    void claimedMailIsHeldBack()
    {
        TestHome home;
        MailQueue::enqueue(content(), {to(QStringLiteral("a@example.com")), to(QStringLiteral("b@example.com"))});
        const QList<qint64> ids = MailQueue::sendableIds();
        // Claiming the first mail takes it out of sendableIds and lists it as undecided; releasing
        // puts both back in their original order.
        MailQueue::claim(ids.at(0));
        QCOMPARE(MailQueue::sendableIds(), QList<qint64>{ids.at(1)});
        const QList<MailQueue::WaitingMail> unknown = MailQueue::unknownState();
        QCOMPARE(unknown.size(), 1);
        QCOMPARE(unknown.first().recipient.sendToList, QStringLiteral("a@example.com"));
        MailQueue::release(ids.at(0));
        QCOMPARE(MailQueue::sendableIds(), ids);
    }

    // A recipient list that could break out of the envelope or a header is refused at the door: nothing of
    // the mail is written, and the reason names the address with its controls made visible.
    void enqueueRefusesHostileAddresses_data()
    {
        // Every shared hostile address must be refused; the two rows below must pass, one a list
        // with blanks and separators, one a mailbox in non-ASCII script.
        QTest::addColumn<QString>("sendTo");
        QTest::addColumn<QString>("cc");
        QTest::addColumn<bool>("accepted");
        for (const HostileAddress &h : hostileAddresses())
            QTest::newRow(h.name) << h.sendTo << h.cc << false;
        QTest::newRow("list with blanks") << "a@example.com; b@example.com ;"
                                          << "c@example.com" << true;
        QTest::newRow("chinese mailbox") << "张三@例子.中国"
                                         << "" << true;
    }
    void enqueueRefusesHostileAddresses()
    {
        QFETCH(QString, sendTo);
        QFETCH(QString, cc);
        QFETCH(bool, accepted);
        TestHome home;
        MailQueue::Recipient r = to(sendTo);
        r.ccList = cc;
        QString error;
        // The bad recipient comes after a good one, and on refusal the counts stay at 0, so the
        // good recipient and the body are not written either; a refusal returns serial 0.
        const int serial = MailQueue::enqueue(content(), {to(QStringLiteral("first@example.com")), r}, &error);
        QCOMPARE(serial != 0, accepted);
        QCOMPARE(MailQueue::waitingCount(), accepted ? 2 : 0);
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailBody")), accepted ? 1 : 0);
        // Refusal carries the fixed phrase, and the error text never holds a raw CR or LF.
        QCOMPARE(error.contains(QStringLiteral("控制字符或尖括号")), !accepted);
        QVERIFY(!error.contains(QLatin1Char('\r')) && !error.contains(QLatin1Char('\n')));
    }

    // Of all claims on a mail only one wins, and only while the mail is still waiting.
    void claimTakesOnlyAWaitingMail_data()
    {
        // Names what happens to the first mail before the claim under test is tried.
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("waiting") << "" << true;
        QTest::newRow("claimed by another sender") << "claim" << false;
        QTest::newRow("delivered meanwhile") << "deliver" << false;
        QTest::newRow("deleted meanwhile") << "delete" << false;
    }
    void claimTakesOnlyAWaitingMail()
    {
        QFETCH(QString, before);
        QFETCH(bool, claimed);
        TestHome home;
        MailQueue::enqueue(content(), {to(QStringLiteral("a@example.com")), to(QStringLiteral("b@example.com"))});
        const QList<qint64> ids = MailQueue::sendableIds();
        const qint64 id = ids.at(0);
        if (before == QLatin1String("claim")) {
            QVERIFY(MailQueue::claim(id));
        } else if (before == QLatin1String("deliver")) {
            QVERIFY(MailQueue::claim(id));
            QVERIFY(MailQueue::markDelivered(id, QDate(2024, 3, 5)));
        } else if (before == QLatin1String("delete")) {
            Sql::run(QStringLiteral("DELETE FROM S_EmailWait WHERE EmailWaitID = ?"), {id});
        }
        // Only an untouched mail is sendable; a claimed, delivered or deleted one is not.
        QCOMPARE(MailQueue::isSendable(id), before.isEmpty());
        QCOMPARE(MailQueue::claim(id), claimed);
        // One claim row is left whenever a claim stands, whether it was the earlier claim or this
        // one; after delivery or deletion there is none.
        QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_EmailSending WHERE EmailWaitID = ?"), {id}),
                 before == QLatin1String("claim") || claimed ? 1 : 0);
        // The other mail is untouched.
        QCOMPARE(MailQueue::sendableIds(), QList<qint64>{ids.at(1)});
        QVERIFY(MailQueue::isSendable(ids.at(1)));
    }

    void missingFilesAreFound()
    {
        TestHome home;
        // An existing empty file counts as present, so nothing is reported missing.
        QFile present(home.file(QStringLiteral("here.txt")));
        QVERIFY(present.open(QIODevice::WriteOnly));
        present.close();
        MailQueue::enqueue(content({{present.fileName(), {}}}), {to(QStringLiteral("a@example.com"))});
        QVERIFY(!MailQueue::firstMissingFile());
        // Both an attachment and an image are missing; the lookup reports the image.
        MailQueue::Content c = content({{home.file(QStringLiteral("gone.pdf")), {}}});
        c.images = {{home.file(QStringLiteral("gone.png")), QStringLiteral("<id>")}};
        MailQueue::enqueue(c, {to(QStringLiteral("b@example.com"))});
        const auto missing = MailQueue::firstMissingFile();
        QVERIFY(missing);
        QVERIFY(missing->image);
        QCOMPARE(missing->path, home.file(QStringLiteral("gone.png")));
    }

    void personalisation_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("subjectName");
        QTest::addColumn<QString>("subjectCompany");
        QTest::addColumn<QString>("bodyCompany");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        // Row 1: prefix only, so the body's two ?%? become the prefix, the subject keeps ?%?, and
        // ### stays everywhere. Row 2: no prefix, so the body keeps ?%?, the subject's ?%? becomes
        // the salutation, and ### becomes the subject company in the subject and the body company
        // in the body. In both rows the bracketed marker becomes the address.
        QTest::newRow("salutation in body only") << "王先生"
                                                 << ""
                                                 << ""
                                                 << ""
                                                 << "?%?您好 ###"
                                                 << "王先生:王先生 ### a@x.cn";
        QTest::newRow("subject salutation and companies") << ""
                                                          << "李女士"
                                                          << "棠岳"
                                                          << "本店"
                                                          << "李女士您好 棠岳"
                                                          << "?%?:?%? 本店 a@x.cn";
    }
    void personalisation()
    {
        // No TestHome is opened, since personalise works on the mail in memory alone.
        MailQueue::WaitingMail m;
        QFETCH(QString, prefix);
        m.recipient.prefixWord = prefix;
        QFETCH(QString, subjectName);
        m.recipient.subjectSalutation = subjectName;
        QFETCH(QString, subjectCompany);
        m.recipient.subjectCompany = subjectCompany;
        QFETCH(QString, bodyCompany);
        m.recipient.bodyCompany = bodyCompany;
        m.recipient.sendToList = QStringLiteral("a@x.cn");
        m.recipient.subject = QStringLiteral("?%?您好 ###");
        // Both bodies get the same text and must come out alike.
        m.plainMsg = m.sendMsg = QStringLiteral("?%?:?%? ### [qblomvatre!email!qblomvatre]");
        TEmailTrd::personalise(m);
        QTEST(m.recipient.subject, "subject");
        QTEST(m.plainMsg, "body");
        QTEST(m.sendMsg, "body");
    }
};

QTEST_GUILESS_MAIN(TestMailQueue)
#include "tst_MailQueue.moc"
