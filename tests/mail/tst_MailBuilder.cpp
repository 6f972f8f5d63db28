/*
 * Tests the raw mail text that MailBuilder produces. Python's email parser reads the text back
 * through parseWithPython, which returns JSON with the MIME tree, headers, addresses and defects.
 * A fixed clock, host, IP and seeded random source make every build repeatable. The tests cover
 * the multipart nesting, charset choice, Subject folding, address headers, line-break injection,
 * Message-ID and boundary formats, the Date and X-Mailer headers, content-type lookup, failure on
 * unreadable files, and reuse of encoded attachment blocks across builds. The helpers in the
 * anonymous namespace walk the parsed JSON. The class members write test files into a temporary
 * directory and run one build.
 */
#include "MailParse.h"

#include "data/DataModule.h"
#include "mail/ContentTypes.h"
#include "mail/MailBuilder.h"
#include "mail/MessageId.h"
#include "mail/MimeText.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

namespace {

// The generator sits behind a shared_ptr, so every copy of the environment and of the lambda draws
// from one sequence. A given seed then always yields the same ids and boundaries.
MailEnvironment testEnvironment(quint32 seed = 7)
{
    auto rng = std::make_shared<QRandomGenerator>(seed);
    MailEnvironment env;
    // A fixed moment at UTC+8, so Date headers and time-based ids never change between runs.
    env.clock = [] { return QDateTime(QDate(2009, 3, 5), QTime(14, 3, 5), QTimeZone(8 * 3600)); };
    env.random = [rng](quint32 bound) { return rng->bounded(bound); };
    env.hostName = QStringLiteral("OFFICE-PC");
    env.ipv4 = QStringLiteral("192.168.1.86");
    return env;
}

// A message with non-ASCII name, subject and bodies in both plain text and HTML, so every build
// has the two text parts.
MailMessage sampleMessage()
{
    MailMessage m;
    m.senderAddress = QStringLiteral("sales@example.com");
    m.displayName = QStringLiteral("张经理");
    m.toList = QStringLiteral("li@example.org");
    m.subject = QStringLiteral("新品到货通知");
    m.plainText = QStringLiteral("李先生：\n您好！新品已到。\n");
    m.htmlText = QStringLiteral("<HTML><BODY><P>李先生：您好！</P></BODY></HTML>");
    return m;
}

// "mixed(alternative(plain,html),pdf)": the nesting as a receiving program sees it.
QString shapeOf(const QJsonObject &node)
{
    const QString type = node.value(QStringLiteral("type")).toString();
    if (!node.contains(QStringLiteral("children")))
        return type.section(QLatin1Char('/'), 1);
    QStringList inner;
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray())
        inner << shapeOf(child.toObject());
    return type.section(QLatin1Char('/'), 1) + QLatin1Char('(') + inner.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Walks depth-first, so leaves come out in the order they appear in the mail. It gathers the
// parser's defects from every node, not just from leaves.
void collectLeaves(const QJsonObject &node, QList<QJsonObject> *leaves, QStringList *defects)
{
    for (const QJsonValue &d : node.value(QStringLiteral("defects")).toArray())
        *defects << d.toString();
    if (!node.contains(QStringLiteral("children"))) {
        *leaves << node;
        return;
    }
    for (const QJsonValue &child : node.value(QStringLiteral("children")).toArray())
        collectLeaves(child.toObject(), leaves, defects);
}

// Header names in the order they appear, duplicates kept, so an injected extra header changes the
// list.
QStringList headerNames(const QJsonObject &parsed)
{
    QStringList names;
    for (const QJsonValue &h : parsed.value(QStringLiteral("headers")).toArray())
        names << h.toArray().at(0).toString();
    return names;
}

// Matches the name without regard to case and returns the first hit, or an empty string when the
// header is missing.
QString header(const QJsonObject &parsed, const QString &name)
{
    for (const QJsonValue &h : parsed.value(QStringLiteral("headers")).toArray())
        if (h.toArray().at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return h.toArray().at(1).toString();
    return QString();
}

// Bodies are compared with line ends normalised the same way the builder does it, so a lone CR or
// LF in the input still matches.
QString crlf(const QString &text)
{
    return MimeText::normaliseLineEnds(text);
}

} // namespace

class tst_MailBuilder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shapes_data();
    void shapes();
    void textCharsets_data();
    void textCharsets();
    void subject_data();
    void subject();
    void addressHeaders_data();
    void addressHeaders();
    void injectedLineBreaks_data();
    void injectedLineBreaks();
    void messageIdCounter();
    void messageIdForm();
    void boundaries();
    void mailerHeader();
    void dateHeader_data();
    void dateHeader();
    void contentTypes_data();
    void contentTypes();
    void unreadableFileFails();
    void partsEncodedOnce();

private:
    // Any write failure aborts the run, because the tests after it rely on the file's exact bytes.
    QString writeFile(const QString &name, const QByteArray &data)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    // The MessageId and the builder get separate environments built from the same seed. An empty
    // result means failure, and the builder's error is printed as a warning.
    QByteArray build(const MailMessage &m, const QStringList &attachments = {}, const QList<InlineImage> &images = {})
    {
        MessageId ids(testEnvironment());
        MailBuilder builder(testEnvironment(), &ids);
        QString error;
        const QByteArray text = builder.buildText(m, MailParts(attachments, images), &error);
        if (text.isEmpty())
            qWarning("build failed: %s", qPrintable(error));
        return text;
    }

    // Lives for the whole test case, so files written by one test stay until the object is
    // destroyed.
    QTemporaryDir m_dir;
    QByteArray m_binary;
};

void tst_MailBuilder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/python3")), "the MIME checks need /usr/bin/python3");
    QRandomGenerator rng(42);
    // The first 256 bytes cover every byte value and the rest are random. 57 input bytes make one
    // 76-character Base64 line, so a size that is not a multiple of 57 leaves a short last line.
    m_binary.resize(4000); // not a multiple of 57, every byte value
    for (qsizetype i = 0; i < m_binary.size(); ++i)
        m_binary[i] = char(i < 256 ? i : rng.bounded(256));
}

void tst_MailBuilder::shapes_data()
{
    QTest::addColumn<QStringList>("attachmentNames");
    QTest::addColumn<QStringList>("imageNames");
    QTest::addColumn<QString>("expectedShape");
    QTest::addColumn<QString>("topParams");

    QTest::newRow("A text only") << QStringList() << QStringList() << "alternative(plain,html)"
                                 << "";
    QTest::newRow("B attachments") << QStringList{"报价单.pdf", "list.XLS", "readme"} << QStringList()
                                   << "mixed(alternative(plain,html),pdf,vnd.ms-excel,octet-stream)"
                                   << "";
    QTest::newRow("C inline images") << QStringList() << QStringList{"logo.png", "产品图.JPG"}
                                     << "related(alternative(plain,html),png,jpeg)"
                                     << "multipart/alternative";
    QTest::newRow("D both") << QStringList{"合同.doc"} << QStringList{"logo.gif"}
                            << "mixed(related(alternative(plain,html),gif),msword)"
                            << "";
}

void tst_MailBuilder::shapes()
{
    QFETCH(QStringList, attachmentNames);
    QFETCH(QStringList, imageNames);
    QFETCH(QString, expectedShape);
    QFETCH(QString, topParams);

    QStringList attachments;
    QHash<QString, QByteArray> contents; // file name -> bytes
    for (const QString &name : attachmentNames) {
        // Sizes grow with each file: 1000, then 1777, then 2554 bytes. This keeps every
        // attachment's bytes and hash distinct.
        const QByteArray data = m_binary.left(1000 + contents.size() * 777);
        attachments << writeFile(name, data);
        contents.insert(name, data);
    }
    QList<InlineImage> images;
    MailMessage m = sampleMessage();
    MessageId cids(testEnvironment(99));
    for (const QString &name : imageNames) {
        // Images start at offset 100 plus the number of files so far, so each image has different
        // bytes from the others and from the attachments.
        const QByteArray data = m_binary.mid(100 + contents.size());
        const QString cid = cids.next();
        // The part's content id carries angle brackets, while the HTML refers to it as cid:<id>
        // without them.
        images << InlineImage{writeFile(name, data), QLatin1Char('<') + cid + QLatin1Char('>')};
        contents.insert(name, data);
        m.htmlText += QStringLiteral("<IMG src=\"cid:%1\">").arg(cid);
    }

    const QByteArray raw = build(m, attachments, images);
    const QJsonObject parsed = parseWithPython(raw);
    QVERIFY(!parsed.isEmpty());
    const QJsonObject tree = parsed.value(QStringLiteral("tree")).toObject();
    QCOMPARE(shapeOf(tree), expectedShape);
    QCOMPARE(tree.value(QStringLiteral("params")).toObject().value(QStringLiteral("type")).toString(), topParams);

    QList<QJsonObject> leaves;
    QStringList defects; // an unclosed or missing boundary shows up here
    collectLeaves(tree, &leaves, &defects);
    QVERIFY2(defects.isEmpty(), qPrintable(defects.join(QLatin1Char(' '))));

    // every boundary is closed once, inner ones before their parent
    static const QRegularExpression boundaryRe(QStringLiteral("boundary=\"([^\"]+)\""));
    QStringList boundaries;
    for (auto it = boundaryRe.globalMatch(QString::fromLatin1(raw)); it.hasNext();)
        boundaries << it.next().captured(1);
    QCOMPARE(QSet<QString>(boundaries.begin(), boundaries.end()).size(), boundaries.size());
    qsizetype lastClose = -1;
    // Boundaries appear outer first in the text. Walking them from last to first means each
    // closing delimiter must come after the one checked before it, which puts inner multiparts
    // closing ahead of their parents.
    for (qsizetype i = boundaries.size() - 1; i >= 0; --i) {
        const QByteArray close = "\r\n--" + boundaries[i].toLatin1() + "--\r\n";
        QCOMPARE(raw.count(close), 1);
        QVERIFY2(raw.indexOf(close) > lastClose, "an inner multipart must close before its parent");
        lastClose = raw.indexOf(close);
    }

    // Base64 bodies at 76 characters a line, no line over 998
    for (const QByteArray &line : raw.split('\n'))
        QVERIFY(line.size() <= 77);

    // collectLeaves goes depth-first, so the plain and HTML parts always come first and every file
    // part follows.
    QCOMPARE(leaves.at(0).value(QStringLiteral("text")).toString(), crlf(m.plainText));
    QCOMPARE(leaves.at(1).value(QStringLiteral("text")).toString(), crlf(m.htmlText));
    QStringList seen;
    for (qsizetype i = 2; i < leaves.size(); ++i) {
        const QJsonObject leaf = leaves.at(i);
        const QString name = leaf.value(QStringLiteral("filename")).toString();
        const QString typeName =
            leaf.value(QStringLiteral("params")).toObject().value(QStringLiteral("name")).toString();
        QCOMPARE(typeName, name);
        QVERIFY2(contents.contains(name), qPrintable(name));
        QCOMPARE(leaf.value(QStringLiteral("type")).toString(), ContentTypes::ContentTypeForFile(name));
        QCOMPARE(
            leaf.value(QStringLiteral("sha256")).toString(),
            QString::fromLatin1(QCryptographicHash::hash(contents.value(name), QCryptographicHash::Sha256).toHex()));
        const bool isImage = imageNames.contains(name);
        // Inline images carry no disposition, while attached files are marked attachment.
        QCOMPARE(leaf.value(QStringLiteral("disposition")).toString(),
                 isImage ? QString() : QStringLiteral("attachment"));
        seen << name;
    }
    // Each file appears as exactly one part.
    QCOMPARE(seen.size(), contents.size());
    // every cid: of the HTML has its part
    static const QRegularExpression cidRe(QStringLiteral("cid:([^\"]+)"));
    for (auto it = cidRe.globalMatch(m.htmlText); it.hasNext();) {
        const QString cid = QLatin1Char('<') + it.next().captured(1) + QLatin1Char('>');
        const bool found = std::any_of(leaves.begin(), leaves.end(), [&](const QJsonObject &leaf) {
            return leaf.value(QStringLiteral("cid")).toString() == cid;
        });
        QVERIFY2(found, qPrintable(cid));
    }
}

void tst_MailBuilder::textCharsets_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("charset");
    // The expected charset is the narrowest that holds the text: gb2312, then gbk, then utf-8.
    // Empty and ASCII-only text stay gb2312.
    QTest::newRow("ascii") << "Hello,\r\nsee you\n"
                           << "gb2312";
    QTest::newRow("gb2312") << "您好，欢迎光临！"
                            << "gb2312";
    QTest::newRow("gbk only") << "朱镕基 陶喆"
                              << "gbk";
    QTest::newRow("dash and middle dot") << "价格——面议·详情"
                                         << "gbk"; // tables differ on these two
    QTest::newRow("beyond gbk") << "订单已发货 ✓ 😀"
                                << "utf-8";
    QTest::newRow("empty") << ""
                           << "gb2312";
    QTest::newRow("lone CR") << "第一行\r第二行"
                             << "gb2312";
}

void tst_MailBuilder::textCharsets()
{
    QFETCH(QString, text);
    QFETCH(QString, charset);
    MailMessage m = sampleMessage();
    m.plainText = text;
    m.htmlText = QStringLiteral("<P>") + text + QStringLiteral("</P>");
    const QJsonObject parsed = parseWithPython(build(m));
    QList<QJsonObject> leaves;
    QStringList defects;
    collectLeaves(parsed.value(QStringLiteral("tree")).toObject(), &leaves, &defects);
    QCOMPARE(leaves.size(), 2);
    QCOMPARE(leaves[0].value(QStringLiteral("charset")).toString(), charset);
    QCOMPARE(leaves[0].value(QStringLiteral("text")).toString(), crlf(m.plainText));
    QCOMPARE(leaves[1].value(QStringLiteral("text")).toString(), crlf(m.htmlText));
}

void tst_MailBuilder::subject_data()
{
    QTest::addColumn<QString>("subject");
    // -1 means the number of words is not checked, only their length and folding.
    QTest::addColumn<int>("words"); // encoded words expected; 0: written as is

    const QString zhong = QStringLiteral("中");
    QTest::newRow("one byte") << "a" << 0;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("one Chinese character") << zhong << 1;
    QTest::newRow("long ascii") << QString(300, QLatin1Char('x')) << 0;
    // GB2312 takes two bytes per Chinese character, so 22 characters are 44 bytes, which still fit
    // one encoded word. 30 characters, 60 bytes, need two.
    QTest::newRow("44 bytes") << zhong.repeated(22) << 1;
    QTest::newRow("60 bytes Chinese")
        << QStringLiteral("关于二零零九年春季新品发布会暨客户答谢活动的邀请函请准时参加").left(30) << 2;
    QTest::newRow("81 bytes") << zhong.repeated(20) + QLatin1Char('a') + zhong.repeated(20) << 2;
    QTest::newRow("mixed, lead byte at 40") << QStringLiteral("a") + zhong.repeated(40) + QStringLiteral("bc") << 2;
    QTest::newRow("lead byte at 40, ascii after") << QStringLiteral("abc") + zhong.repeated(19) + QStringLiteral("d") +
                                                         zhong.repeated(5) + QStringLiteral("xyz") + zhong.repeated(20)
                                                  << -1;
    QTest::newRow("long mixed") << (QStringLiteral("Re: 订单12345号") + zhong.repeated(7)).repeated(6) << -1;
    QTest::newRow("gbk only") << QStringLiteral("陶喆").repeated(20) << 2;
    QTest::newRow("beyond gbk") << QStringLiteral("生日快乐🎂").repeated(8) << -1;
}

void tst_MailBuilder::subject()
{
    QFETCH(QString, subject);
    QFETCH(int, words);
    MailMessage m = sampleMessage();
    m.subject = subject;
    const QByteArray raw = build(m);
    const QJsonObject parsed = parseWithPython(raw);
    QCOMPARE(header(parsed, QStringLiteral("Subject")), subject);

    // The head runs up to the blank line and keeps the final CRLF. The slice from "Subject: " up
    // to the Date header holds the Subject with all its fold lines, so Date must directly follow
    // Subject.
    const QByteArray head = raw.left(raw.indexOf("\r\n\r\n") + 2);
    const qsizetype from = head.indexOf("\r\nSubject: ") + 2;
    const qsizetype to = head.indexOf("\r\nDate: ");
    const QList<QByteArray> lines = head.mid(from, to - from).split('\n');
    static const QRegularExpression wordRe(QStringLiteral("=\\?[^?]+\\?B\\?[^?]*\\?="));
    QStringList encoded;
    for (auto it = wordRe.globalMatch(QString::fromLatin1(head.mid(from, to - from))); it.hasNext();) {
        const QString w = it.next().captured();
        encoded << w;
        // 75 characters is the limit RFC 2047 sets on one encoded word.
        QVERIFY2(w.size() <= 75, qPrintable(w));
        QVERIFY2(!w.contains(QLatin1String("?B?"
                                           "?=")),
                 "empty encoded word");
    }
    if (words >= 0)
        QCOMPARE(encoded.size(), words);
    // Each encoded word gets its own line. Every line after the first starts with a tab, which
    // folds it into the same header.
    QCOMPARE(lines.size(), qMax<qsizetype>(1, encoded.size()));
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY(lines[i].startsWith('\t'));
    // A subject that needs no encoding is written byte for byte, however long.
    if (words == 0)
        QCOMPARE(lines[0], "Subject: " + subject.toLatin1());
}

void tst_MailBuilder::addressHeaders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("cc");
    QTest::addColumn<QByteArray>("expected"); // the address headers, in order

    // Blank or space-only fields are dropped, addresses are trimmed and bracketed, and a trailing
    // separator adds nothing. Reply-To comes before From, and a second address folds onto a
    // tab-led line after a comma.
    QTest::newRow("bare") << ""
                          << ""
                          << "a@x.com"
                          << "" << QByteArray("From: <s@x.com>\r\nTo: <a@x.com>\r\n");
    QTest::newRow("ascii name, blank reply") << "Bob Lee"
                                             << "   "
                                             << " a@x.com "
                                             << " " << QByteArray("From: \"Bob Lee\" <s@x.com>\r\nTo: <a@x.com>\r\n");
    QTest::newRow("trailing separator")
        << ""
        << "r@x.com"
        << "a@x.com;b@x.com;"
        << "" << QByteArray("Reply-To: <r@x.com>\r\nFrom: <s@x.com>\r\nTo: <a@x.com>,\r\n\t<b@x.com>\r\n");
    QTest::newRow("chinese name, copies")
        << "王"
        << " r@x.com "
        << "a@x.com"
        << "c@x.com; d@x.com;\r\n"
        << QByteArray("Reply-To: =?gb2312?B?zfU=?= <r@x.com>\r\nFrom: =?gb2312?B?zfU=?= <s@x.com>\r\nTo: <a@x.com>\r\n"
                      "Cc: <c@x.com>,\r\n\t<d@x.com>\r\n");
    // An ASCII name is quoted, with its quotes and backslashes escaped by a backslash.
    QTest::newRow("quote and backslash") << "A \"B\" \\C"
                                         << ""
                                         << "a@x.com"
                                         << ""
                                         << QByteArray("From: \"A \\\"B\\\" \\\\C\" <s@x.com>\r\nTo: <a@x.com>\r\n");
}

void tst_MailBuilder::addressHeaders()
{
    QFETCH(QString, name);
    QFETCH(QString, reply);
    QFETCH(QString, to);
    QFETCH(QString, cc);
    QFETCH(QByteArray, expected);
    MailMessage m = sampleMessage();
    m.senderAddress = QStringLiteral("s@x.com");
    m.displayName = name;
    m.replyAddress = reply;
    m.toList = to;
    m.ccList = cc;
    const QByteArray raw = build(m);
    // The first ">\r\n" ends the Message-ID line. The slice from there to Subject is every address
    // header, compared exactly.
    const qsizetype from = raw.indexOf(">\r\n") + 3; // after Message-ID
    QCOMPARE(raw.mid(from, raw.indexOf("Subject: ") - from), expected);

    // and a receiving program reads the names and addresses back
    const QJsonObject addresses = parseWithPython(raw).value(QStringLiteral("addresses")).toObject();
    const QJsonArray sender = addresses.value(QStringLiteral("From")).toArray().at(0).toArray();
    QCOMPARE(sender.at(0).toString(), name.trimmed());
    QCOMPARE(sender.at(1).toString(), QStringLiteral("s@x.com"));
    // One To entry is expected per '@' in the input, and at least one.
    QCOMPARE(addresses.value(QStringLiteral("To")).toArray().size(), qMax<qsizetype>(1, to.count(QLatin1Char('@'))));
}

void tst_MailBuilder::injectedLineBreaks_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("subject") << "subject";
    QTest::newRow("chinese subject") << "subjectZh";
    QTest::newRow("name") << "name";
    QTest::newRow("reply") << "reply";
    QTest::newRow("to") << "to";
    QTest::newRow("cc") << "cc";
    QTest::newRow("sender") << "sender";
    QTest::newRow("file name") << "file";
}

void tst_MailBuilder::injectedLineBreaks()
{
    QFETCH(QString, field);
    // Mixes CRLF and bare LF and ends with a blank line, so it would start a new header and also
    // the body if written raw.
    const QString evil = QStringLiteral("x\r\nBcc: victim@evil.com\nX-Evil: 1\r\n\r\nbody");
    MailMessage m = sampleMessage();
    m.replyAddress = QStringLiteral("r@x.com");
    m.ccList = QStringLiteral("c@x.com");
    const QString file = writeFile(QStringLiteral("a.txt"), "data");
    // For the file-name case, a file whose name holds a CRLF and a header line takes the place of
    // the harmless one.
    QString injectedFile = file;
    if (field == QLatin1String("subject"))
        m.subject = evil;
    else if (field == QLatin1String("subjectZh"))
        m.subject = QStringLiteral("中文") + evil;
    else if (field == QLatin1String("name"))
        m.displayName = evil;
    else if (field == QLatin1String("reply"))
        m.replyAddress = evil;
    else if (field == QLatin1String("to"))
        m.toList = QStringLiteral("a@x.com;") + evil;
    else if (field == QLatin1String("cc"))
        m.ccList = evil;
    else if (field == QLatin1String("sender"))
        m.senderAddress = evil;
    else
        injectedFile = writeFile(QStringLiteral("b\r\nX-Evil: 1.txt"), "data");

    MailMessage plain = sampleMessage();
    plain.replyAddress = QStringLiteral("r@x.com");
    plain.ccList = QStringLiteral("c@x.com");
    // The same message without the injected text gives the reference header names and part count.
    const QJsonObject normal = parseWithPython(build(plain, {file}));
    const QJsonObject parsed = parseWithPython(build(m, {injectedFile}));
    // The same header names in the same order show that no extra header got in through any field.
    QCOMPARE(headerNames(parsed), headerNames(normal));
    QList<QJsonObject> leaves, normalLeaves;
    QStringList defects;
    collectLeaves(parsed.value(QStringLiteral("tree")).toObject(), &leaves, &defects);
    collectLeaves(normal.value(QStringLiteral("tree")).toObject(), &normalLeaves, &defects);
    QVERIFY2(defects.isEmpty(), qPrintable(defects.join(QLatin1Char(' '))));
    QCOMPARE(leaves.size(), normalLeaves.size());
    QVERIFY(!parsed.value(QStringLiteral("rawHeaders")).toString().contains(QLatin1String("\nX-Evil")));
}

void tst_MailBuilder::messageIdCounter()
{
    // The same seed drives the generator and the expected sequence: 06 first, then steps of 1..9,
    // back to 06 once the counter passes 118.
    MailEnvironment env = testEnvironment(2024);
    MessageId ids(env);
    QRandomGenerator expectedRng(2024);
    int counter = 0;
    bool wrapped = false;
    int previous = -1;
    for (int i = 0; i < 200; ++i) {
        const QString id = ids.next();
        // The two hex digits after the leading "00" carry the counter.
        const int xx = id.mid(2, 2).toInt(nullptr, 16);
        if (counter > 118) {
            counter = 0;
            wrapped = true;
        }
        // Trace: the first id holds 06 and the counter becomes 7. The next is 7 plus 0..8, so
        // 7..15, a step of 1..9 from 6. Once the counter passes 118 it resets and the id goes back
        // to 06. The largest value is 118 plus 8, 126, which stays within 127.
        const int expected = counter == 0 ? 6 : counter + int(expectedRng.bounded(9u));
        counter = expected + 1;
        QCOMPARE(xx, expected);
        if (previous >= 0 && xx != 6) {
            QVERIFY(xx - previous >= 1 && xx - previous <= 9);
        }
        QVERIFY(xx <= 127);
        previous = xx;
    }
    QVERIFY(wrapped);
}

void tst_MailBuilder::messageIdForm()
{
    MessageId ids(testEnvironment());
    // The first id from a fresh generator starts with 0006. The hostname appears with its hyphen
    // removed.
    QCOMPARE(ids.next(), QStringLiteral("000601c99d58$0c8cb280$5601a8c0@OFFICEPC"));

    MailEnvironment env = testEnvironment();
    // A host name with no usable characters and no IP address gives the LocalHost fallback, with
    // the remaining fields still in hex.
    env.hostName = QStringLiteral("--.");
    env.ipv4.clear();
    const QString id = MessageId(env).next();
    QVERIFY2(QRegularExpression(QStringLiteral("^0006[0-9a-f]{8}\\$[0-9a-f]{8}\\$[0-9a-f]{8}@LocalHost$"))
                 .match(id)
                 .hasMatch(),
             qPrintable(id));
}

void tst_MailBuilder::boundaries()
{
    MessageId ids(testEnvironment());
    MailBuilder builder(testEnvironment(5), &ids);
    static const QRegularExpression form(
        QStringLiteral("^----=_NextPart_00[0-2]_0[0-2][0-9]{2}_01C[7-9][0-9A-F]{4}\\.[0-9A-F]{7}0$"));
    QSet<QByteArray> seen;
    for (int i = 0; i < 200; ++i) {
        // Each new boundary matches the fixed form, with decimal digits in the counter field.
        const QByteArray b = builder.makeBoundary();
        QVERIFY2(form.match(QString::fromLatin1(b)).hasMatch(), b.constData());
        seen.insert(b);
        const QByteArray n1 = MailBuilder::nestedBoundary(b);
        const QByteArray n2 = MailBuilder::nestedBoundary(n1);
        // Offsets 21 and 22 hold the two hex digits after "----=_NextPart_000_00". nestedBoundary
        // adds one to them and leaves every other character alone. For example, 19 becomes 1A.
        QCOMPARE(n1.left(21) + n1.mid(23), b.left(21) + b.mid(23));
        QCOMPARE(n1.mid(21, 2).toInt(nullptr, 16), b.mid(21, 2).toInt(nullptr, 16) + 1);
        QCOMPARE(n2.mid(21, 2).toInt(nullptr, 16), b.mid(21, 2).toInt(nullptr, 16) + 2);
    }
    // Values come from the random source, so a few repeats among 200 are allowed.
    QVERIFY(seen.size() > 190);
    QCOMPARE(MailBuilder::nestedBoundary("----=_NextPart_000_0019_01C70000.00000000"),
             QByteArray("----=_NextPart_000_001A_01C70000.00000000"));
}

// The mail names this program, encoded like any other non-ASCII header, and claims no other mailer.
void tst_MailBuilder::mailerHeader()
{
    const QByteArray raw = build(sampleMessage());
    const QByteArray head = raw.left(raw.indexOf("\r\n\r\n") + 2);
    // Every header byte is ASCII, so the non-ASCII X-Mailer value must be encoded. The parser then
    // decodes it back to the program's name and version.
    for (char c : head)
        QVERIFY2(uchar(c) < 0x80, "a raw non-ASCII byte in the header");
    // No other mailer is named, and no header of that family appears.
    QVERIFY(!head.contains("Outlook"));
    QVERIFY(!head.contains("X-MimeOLE"));
    const QJsonObject parsed = parseWithPython(raw);
    QCOMPARE(header(parsed, QStringLiteral("X-Mailer")),
             QStringLiteral("棠岳客户管理专家 ") + DataModule::programVersion());
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(DataModule::programVersion()).hasMatch());
}

void tst_MailBuilder::dateHeader_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("east") << QDateTime(QDate(2009, 3, 5), QTime(14, 3, 5), QTimeZone(8 * 3600))
                          << QByteArray("Thu, 5 Mar 2009 14:03:05 +0800");
    // A negative offset that is not a whole hour is written as sign, hours and minutes.
    QTest::newRow("west, half hour") << QDateTime(QDate(2026, 12, 13), QTime(0, 0, 9), QTimeZone(-(3 * 3600 + 1800)))
                                     << QByteArray("Sun, 13 Dec 2026 00:00:09 -0330");
}

void tst_MailBuilder::dateHeader()
{
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, expected);
    QCOMPARE(MimeText::dateText(time), expected);
}

void tst_MailBuilder::contentTypes_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("type");
    // The lookup ignores case, matches the whole extension only, and falls back to
    // application/octet-stream for an empty or unknown extension.
    QTest::newRow("upper case") << "JPG"
                                << "image/jpeg";
    QTest::newRow("second of a row") << "eps"
                                     << "application/postscript";
    QTest::newRow("last row") << "ice"
                              << "x-conference/x-cooltalk";
    QTest::newRow("unlisted") << "docx"
                              << "application/octet-stream";
    QTest::newRow("none") << ""
                          << "application/octet-stream";
    QTest::newRow("not a prefix match") << "htmlx"
                                        << "application/octet-stream";
}

void tst_MailBuilder::contentTypes()
{
    QFETCH(QString, extension);
    QFETCH(QString, type);
    QCOMPARE(ContentTypeForExtension(extension), type);
}

void tst_MailBuilder::unreadableFileFails()
{
    MessageId ids(testEnvironment());
    MailBuilder builder(testEnvironment(), &ids);
    QString error;
    const QString missing = m_dir.filePath(QStringLiteral("missing.pdf"));
    // A missing attachment gives an empty result with an error that names its path.
    QVERIFY(builder.build(sampleMessage(), MailParts({missing}, {}), &error).isEmpty());
    QVERIFY(error.contains(missing));
    // A missing inline image fails the build the same way.
    QVERIFY(builder.build(sampleMessage(), MailParts({}, {{missing, QStringLiteral("<x@y>")}}), &error).isEmpty());
}

void tst_MailBuilder::partsEncodedOnce()
{
    // The parts are loaded and encoded once, before either build.
    MailParts parts({writeFile(QStringLiteral("big.bin"), m_binary.repeated(50))}, {});
    QVERIFY(parts.load());
    MessageId ids(testEnvironment());
    MailBuilder builder(testEnvironment(), &ids);
    const MailText first = builder.build(sampleMessage(), parts);
    MailMessage other = sampleMessage();
    other.toList = QStringLiteral("someone@else.com");
    const MailText second = builder.build(other, parts);
    // the attachment block is the same buffer in both copies, not a second encoding
    auto blockOf = [&](const MailText &t) {
        for (const QByteArray &p : t.pieces)
            if (p.constData() == parts.attachmentBlocks().first().constData())
                return true;
        return false;
    };
    QVERIFY(blockOf(first));
    QVERIFY(blockOf(second));
    // The joined text is as long as size() reports, the sum of the pieces.
    QCOMPARE(first.join().size(), first.size());
}

QTEST_GUILESS_MAIN(tst_MailBuilder)
#include "tst_MailBuilder.moc"
