/*
 * Checks the default area window end to end. The window saves five boxes to DefaultArea.xml, and a
 * separate Python process using lxml parses that file to confirm its declared encoding, element
 * names and values. A new window and the customer editor must then both read the same values back.
 * Other tests cover a save that fails because a folder sits at the file's path, and Enter moving
 * focus between boxes. init gives each test its own TestHome, session user and empty window
 * registry, and cleanup drops the TestHome.
 */
#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/WindowRegistry.h"
#include "customers/DefaultArea.h"
#include "customers/ui/TFDefaultArea.h"
#include "customers/ui/TFEditPerson.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QtTest>

namespace {

// An independent reader: lxml honours the file's own encoding declaration (Python's expat refuses GB2312).
const char kReadBack[] = R"(
import json, sys
try:
    from lxml import etree
except ImportError:
    sys.exit(77)
doc = etree.parse(sys.argv[1])
root = doc.getroot()
node = root[0]
out = {"encoding": doc.docinfo.encoding, "root": root.tag, "node": node.tag,
       "values": [[c.tag, c.text or ""] for c in node]}
sys.stdout.buffer.write(json.dumps(out, ensure_ascii=False).encode("utf-8"))
)";

} // namespace

// The default area window writes DefaultArea.xml, reads it back, and the customer editor fills from it.
class tst_DefaultArea : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

private slots:
    void init()
    {
        // Each test gets a new TestHome, so prompt records and the default area file start fresh.
        m_home.reset(new TestHome);
        Session::setUser(1, "管理员");
        WindowRegistry::clear();
    }
    void cleanup() { m_home.reset(); }

    void windowWritesAFileOthersRead()
    {
        // The address holds <, > and &, so reading it back unchanged shows the writer escapes XML
        // special characters.
        const QStringList values{"杭州", "浙江", "0571", "310000", "西湖区<文三路>&1号"};
        // Boxes pair with values by index, and this order also matches the element tags checked
        // below.
        const QStringList boxes{"CustomCity", "CustomProvince", "userDefField3", "postCode", "CompanyAddress"};
        {
            TFDefaultArea w;
            QCOMPARE(w.windowTitle(), QString("默认地区设置"));
            for (int i = 0; i < boxes.size(); ++i) {
                // Each box must start empty because nothing has been written in this test's home
                // yet.
                QVERIFY(w.edit(boxes.at(i))->text().isEmpty());
                w.edit(boxes.at(i))->setText(values.at(i));
            }
            w.BB_saveClick();
            QVERIFY(m_home->prompt().shown("保存完成！"));
            QCOMPARE(w.result(), int(QDialog::Accepted));
        }

        QProcess python;
        // With -c, the script sees the file path as sys.argv[1].
        python.start("/usr/bin/python3", {"-c", QString::fromUtf8(kReadBack), DefaultArea::filePath()});
        // waitForStarted fails when the interpreter itself is missing, hence this message.
        QVERIFY2(python.waitForStarted(), "the check needs /usr/bin/python3 (scripts/install-deps.sh)");
        QVERIFY(python.waitForFinished(60000));
        // The script exits with 77 only when importing lxml fails, so a missing module is reported
        // as a setup problem rather than a wrong file.
        QVERIFY2(python.exitCode() != 77, "the check needs python3-lxml (scripts/install-deps.sh)");
        QCOMPARE(python.exitCode(), 0);
        // The script writes UTF-8 JSON with non-ASCII text kept as is, which fromJson decodes
        // directly.
        const QJsonObject doc = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        // The declared encoding name is compared without regard to case.
        QCOMPARE(doc.value("encoding").toString().toUpper(), QString("GB2312"));
        QCOMPARE(doc.value("root").toString(), QString("默认地区设置"));
        QCOMPARE(doc.value("node").toString(), QString("MyNode"));
        const QStringList tags{"城市", "省份", "区号", "邮编", "地址"};
        const QJsonArray got = doc.value("values").toArray();
        // The size check rejects extra children under the node as well as missing ones.
        QCOMPARE(got.size(), tags.size());
        for (int i = 0; i < tags.size(); ++i) {
            QCOMPARE(got.at(i).toArray().at(0).toString(), tags.at(i));
            // Element i must hold box i's text; for example, 区号 holds userDefField3's 0571.
            QCOMPARE(got.at(i).toArray().at(1).toString(), values.at(i));
        }

        // Read back when the window opens again, and by the customer editor's double click on "城市".
        TFDefaultArea again;
        // A new window reads the saved file into the same boxes.
        for (int i = 0; i < boxes.size(); ++i)
            QCOMPARE(again.edit(boxes.at(i))->text(), values.at(i));
        TFEditPerson editor;
        editor.fillDefaultArea();
        for (int i = 0; i < boxes.size(); ++i)
            QCOMPARE(editor.text(boxes.at(i)), values.at(i));
    }

    void unwritableFileIsReported()
    {
        QVERIFY(QDir().mkpath(DefaultArea::filePath())); // a folder where the file should be
        TFDefaultArea w;
        w.edit("CustomCity")->setText("杭州");
        w.BB_saveClick();
        // The failure message has two parts joined by \n\r\n\r.
        QVERIFY(m_home->prompt().shown("无法保存。\n\r\n\r保存出错。"));
        // The dialog is not accepted, so its caller sees that the save failed.
        QVERIFY(w.result() != int(QDialog::Accepted));
    }

    // Enter moves on to the next box instead of closing the window.
    void enterMovesToTheNextBox()
    {
        TFDefaultArea w;
        w.show();
        // The window must be shown and active before focus and key events reach its boxes.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.edit("CustomCity")->setFocus();
        // Focus changes pass through the event loop, so QTRY_VERIFY polls until focus arrives.
        QTRY_VERIFY(w.edit("CustomCity")->hasFocus());
        QTest::keyClick(w.edit("CustomCity"), Qt::Key_Return);
        QTRY_VERIFY(w.edit("CustomProvince")->hasFocus());
        // The keypad Enter key, which sends Key_Enter with KeypadModifier, must advance focus the
        // same way Return does.
        QTest::keyClick(w.edit("CustomProvince"), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY(w.edit("userDefField3")->hasFocus());
        QVERIFY(w.isVisible());
        // No prompt appeared, so Enter did not start a save.
        QVERIFY(m_home->prompt().boxes().isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the widgets need.
QTEST_MAIN(tst_DefaultArea)
#include "tst_DefaultArea.moc"
