/*
 * Drives the phonebook windows in-process against a simulated phone on the device hub's phone
 * line: the storage dialog, the main window's download command, finding, editing and deleting
 * entries, and turning them into SMS recipients and customers. Each test starts from empty
 * phonebook and customer tables with a fresh phone, the line open in UCS2 mode and the port and
 * rate recorded in the hub's shared state; cleanup closes the line and drops the phone. Windows
 * opened by name are captured through WindowRegistry::setOpener, dialogs are handled by onDialog
 * armed before the action that shows them, and message boxes go to the home's prompt, whose
 * planned or default answers steer each question.
 */
#include "OnDialog.h"
#include "SimSmsPhone.h"
#include "TestHome.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "customers/CategoryTree.h"
#include "customers/ui/CategoryTreeWidget.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/NodePicker.h"
#include "customers/ui/TFEditPerson.h"
#include "data/Sql.h"
#include "shell/ui/TFMainFrm.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/MobilePhonebook.h"
#include "telephony/ui/TFDownPBDLG.h"
#include "telephony/ui/TFManPB.h"
#include "telephony/ui/TelephonyWindows.h"
#include "telephony/ui/TfrmEditPb.h"

#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using Entry = MobilePhonebook::Entry;

// The phonebook's windows over a simulated phone, from the main window's command to the customers they make.
class tst_PhonebookWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void storageDialogAndGarbledNamesSwitch();
    void mainWindowDownloadsAndOpensTheList();
    void findByNameAndNumber();
    void editWritesThePhoneAndTheRow();
    void deleteSelectedRows();
    void smsAndCopyToCustomers();
    void saveAllTwiceReportsRepeats();

private:
    void fill(const QList<Entry> &entries);
    void select(TFManPB &w, const QList<int> &rows);
    bool at(const QByteArray &command);

    // One program home for the whole run, made in initTestCase and deleted last in
    // cleanupTestCase, so the tables are emptied in init instead.
    TestHome *m_home = nullptr;
    // A fresh simulated phone per test, owned here between init and cleanup.
    SimSmsPhone *m_phone = nullptr;
};

void tst_PhonebookWindows::initTestCase()
{
    m_home = new TestHome;
    // Both window sets are registered once, before any test opens windows by name.
    registerTelephonyWindows();
    registerCustomersWindows();
}

void tst_PhonebookWindows::cleanupTestCase()
{
    DeviceHub::shutdown(); // its lines and thread before the home
    WindowRegistry::clear();
    delete std::exchange(m_home, nullptr);
}

void tst_PhonebookWindows::init()
{
    // Prompt texts left from the previous test would otherwise be counted in this test's texts().
    m_home->prompt().clear();
    Sql::run(QStringLiteral("DELETE FROM S_MobilePB"));
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
    m_phone = new SimSmsPhone;
    QVERIFY(m_phone->isValid());
    QString why;
    QVERIFY2(DeviceHub::instance().openLine(DeviceHub::Line::Phone, m_phone->devicePath(), 9600, &why),
             qPrintable(why));
    // The mode is set on the phone first and then recorded in the hub's shared state with the port
    // and rate, so both agree before any window talks to the phone.
    QVERIFY(at("AT+CSCS=\"UCS2\""));
    DeviceHub::instance().updateState([this](CommState &s) {
        s.ucs2Charset = true;
        s.phonePort = m_phone->devicePath();
        s.phoneRate = 9600;
    });
}

void tst_PhonebookWindows::cleanup()
{
    // An opener installed by a test captures that test's local list by reference; clearing it
    // keeps later tests from writing into a finished frame.
    WindowRegistry::setOpener({});
    DeviceHub::instance().closeLine(DeviceHub::Line::Phone);
    // The line is closed before the phone it points at is deleted.
    delete std::exchange(m_phone, nullptr);
}

// Sends one AT command through the hub's background runner with a six-second command timeout and
// waits for the reply by spinning the event loop; returns false when the command fails or no
// answer arrives within 30 seconds.
bool tst_PhonebookWindows::at(const QByteArray &command)
{
    std::optional<bool> ok;
    QObject context;
    DeviceHub::instance().runInBackground(
        [command] { return QVariant(DeviceHub::instance().phone()->execute(command, 6000).ok()); }, &context,
        [&](const QVariant &v) { ok = v.toBool(); });
    // QTRY_VERIFY fails by a plain return, which a function returning bool cannot hold; the
    // immediately called lambda takes that return, records the failure and lets value_or give
    // false.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), 30000); }();
    return ok.value_or(false);
}

// The same entries on the SIM and in the downloaded copy.
void tst_PhonebookWindows::fill(const QList<Entry> &entries)
{
    MobilePhonebook::replace(entries);
    // The storage name goes to the simulated phone as Latin-1 bytes, e.g. "SM".
    for (const Entry &e : entries)
        m_phone->phonebooks().set(e.storage.toLatin1(), e.position, e.mobileNo, e.customName);
}

// Selects whole rows in the manager's grid: the first listed row becomes current without being
// selected by that call, any earlier selection is cleared, then each row is added.
void tst_PhonebookWindows::select(TFManPB &w, const QList<int> &rows)
{
    QItemSelectionModel *sel = w.grid()->view()->selectionModel();
    // value(0) gives row 0 for an empty list.
    sel->setCurrentIndex(w.model()->index(rows.value(0), 0), QItemSelectionModel::NoUpdate);
    sel->clearSelection();
    for (int row : rows)
        sel->select(w.model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void tst_PhonebookWindows::storageDialogAndGarbledNamesSwitch()
{
    TFDownPBDLG d;
    QCOMPARE(d.windowTitle(), QStringLiteral("下载手机号码簿"));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Both answers are tried through the Ctrl+1 shortcut, so the garbled-names setting is shown to
    // follow the answer either way, not just to be switched on.
    for (const bool answer : {true, false}) {
        m_home->prompt().plan({answer ? Prompt::Yes : Prompt::No});
        QTest::keyClick(&d, Qt::Key_1, Qt::ControlModifier);
        // Either answer gives the same two messages, the question and then the notice.
        QCOMPARE(m_home->prompt().texts(), (QStringList{QStringLiteral("您下载的手机号码簿有乱码？"),
                                                        QStringLiteral("设置完成，请重新下载电话号码簿！")}));
        QCOMPARE(MobilePhonebook::garbledNames(), answer);
        m_home->prompt().clear();
    }
    // Choosing the phone's own memory makes the accepted dialog report "ME" through its memory
    // property.
    d.RB_phone->setChecked(true);
    d.findChild<QPushButton *>(QStringLiteral("BB_ok"))->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.property("memory").toString(), QStringLiteral("ME"));
}

// The whole command: the storage chosen, the phone linked, the SIM read with the progress window up, the list
// opened; a phone held by the sender refuses it and the previous copy stays.
void tst_PhonebookWindows::mainWindowDownloadsAndOpensTheList()
{
    m_phone->phonebooks().set("SM", 2, QStringLiteral("13812345678"), QStringLiteral("张三"));
    m_phone->phonebooks().set("SM", 6, QStringLiteral("13012345678"), QStringLiteral("O'Neil"));
    // Records each window the main window asks to open, with its arguments, and reports it
    // accepted instead of showing it.
    QList<QPair<QString, QVariantMap>> opened;
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
        opened.append({name, args});
        return int(QDialog::Accepted);
    });
    TFMainFrm main;
    main.setUserName(QStringLiteral("张三"));
    QAction *command = main.findChild<QAction *>(QStringLiteral("file.phoneBook"));
    QVERIFY(command && command->isEnabled());
    // Armed before the trigger so it handles the storage dialog the command shows.
    onDialog<TFDownPBDLG>([](TFDownPBDLG &d) { d.BB_okClick(); });
    command->trigger();
    // The success path shows no prompt at all; any text that does appear is printed.
    QVERIFY2(m_home->prompt().texts().isEmpty(), qPrintable(m_home->prompt().texts().join('\n')));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].first, QStringLiteral("TFManPB"));
    // Entries come back in position order, 2 before 6.
    const QList<Entry> stored = MobilePhonebook::entries();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[0].customName, QStringLiteral("张三"));
    QCOMPARE(stored[1].customName, QStringLiteral("O'Neil"));

    // Cancelling the storage dialog ends the command.
    onDialog<TFDownPBDLG>([](TFDownPBDLG &d) { d.reject(); });
    command->trigger();
    QCOMPARE(opened.size(), 1);

    // The hold lives until the end of the test, so the third trigger meets a busy phone.
    PhoneHold sender = DeviceHub::instance().phone()->tryHold(QStringLiteral("发送短信"));
    onDialog<TFDownPBDLG>([](TFDownPBDLG &d) { d.BB_okClick(); });
    command->trigger();
    QCOMPARE(opened.size(), 1);
    // The refusal text is taken from the phone object itself, not a fixed string.
    QVERIFY(m_home->prompt().texts().contains(DeviceHub::instance().phone()->busyMessage()));
    QCOMPARE(MobilePhonebook::entries().size(), 2);
}

void tst_PhonebookWindows::findByNameAndNumber()
{
    fill({{1, QStringLiteral("SM"), QStringLiteral("13812345678"), QStringLiteral("Zhang"), QStringLiteral("移动")},
          {2, QStringLiteral("SM"), QStringLiteral("13012345678"), QStringLiteral("李四"), QStringLiteral("联通")},
          {10, QStringLiteral("SM"), QStringLiteral("18912345678"), QStringLiteral("Wang"), QStringLiteral("电信")}});
    // The window title comes from the args map given to the window.
    TFManPB w({{QStringLiteral("title"), QStringLiteral("管理手机电话簿")}});
    QCOMPARE(w.windowTitle(), QStringLiteral("管理手机电话簿"));
    QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：3"));
    QCOMPARE(w.entryAt(2).position, 10); // by number, not as text

    struct Case {
        int field;
        QString text;
        int row; // -1: not found
    };
    // "wan" finding row 2's "Wang" shows the name search ignores case, and "1301" finding row 1
    // shows a number matches on a part.
    const QList<Case> cases{{0, QStringLiteral("wan"), 2},
                            {0, QStringLiteral("李"), 1},
                            {0, QStringLiteral("nobody"), -1},
                            {1, QStringLiteral("1301"), 1},
                            {1, QStringLiteral("999"), -1}};
    for (const Case &c : cases) {
        m_home->prompt().clear();
        // Each search starts from row 0, so a hit is judged by where the cursor moves and a miss
        // by the prompt.
        w.grid()->setCurrentRow(0);
        w.findField()->setCurrentIndex(c.field);
        w.findText()->setText(c.text);
        w.button("BB_find")->click();
        if (c.row >= 0) {
            QCOMPARE(w.grid()->currentRow(), c.row);
            QVERIFY(m_home->prompt().texts().isEmpty());
        } else {
            // A miss leaves a message naming the field searched, name or number.
            QCOMPARE(m_home->prompt().lastText(), c.field == 0 ? QStringLiteral("没有找到符合姓名的记录。")
                                                               : QStringLiteral("没有找到符合电话号码的记录。"));
        }
    }
}

void tst_PhonebookWindows::editWritesThePhoneAndTheRow()
{
    // Position 4 on the SIM, so the edit dialog's index box must show 4.
    fill({{4, QStringLiteral("SM"), QStringLiteral("13812345678"), QStringLiteral("旧名"), QStringLiteral("移动")}});
    TFManPB w;
    w.grid()->setCurrentRow(0);
    QStringList said;
    onDialog<TfrmEditPb>([&](TfrmEditPb &e) {
        QCOMPARE(e.windowTitle(), QStringLiteral("编辑电话号码"));
        QCOMPARE(e.E_index->text(), QStringLiteral("4"));
        // Three attempts in one dialog: an empty name and then a number with a space are both
        // refused before anything reaches the phone, since writes() is still 0; only the third,
        // all-digit number is written.
        e.E_name->clear();
        e.BB_ok->click();
        e.E_name->setText(QStringLiteral("新名"));
        e.E_num->setText(QStringLiteral("138 1234"));
        e.BB_ok->click();
        said = m_home->prompt().texts();
        m_home->prompt().clear();
        QCOMPARE(m_phone->phonebooks().writes(), 0);
        e.E_num->setText(QStringLiteral("13900000009"));
        e.BB_ok->click(); // the write runs on; the dialog stays until the phone has answered
    });
    w.BB_editClick();
    // The two refusals collected inside the dialog, in order, then the single success notice.
    QCOMPARE(said,
             (QStringList{QStringLiteral("无法保存电话本。\n\r\n\r必须填写姓名。"),
                          QStringLiteral("保存电话本错误。\n\r\n\r请检查电话号码是否是数字，姓名长度是否太长。")}));
    QCOMPARE(m_home->prompt().texts(), QStringList{QStringLiteral("保存到SIM卡完成。")});
    // The new values reach three places: the grid row, SIM slot 4 and the stored copy.
    QCOMPARE(w.entryAt(0).customName, QStringLiteral("新名"));
    QCOMPARE(w.entryAt(0).mobileNo, QStringLiteral("13900000009"));
    QCOMPARE(m_phone->phonebooks().storage("SM").value(4).name, QStringLiteral("新名"));
    QCOMPARE(MobilePhonebook::entries().value(0).customName, QStringLiteral("新名"));

    // A name the SIM cannot hold: the phone refuses it and the row stays.
    onDialog<TfrmEditPb>([&](TfrmEditPb &e) {
        e.E_name->setText(QStringLiteral("一二三四五六七八九十一二三四五"));
        e.BB_ok->click();
        // The handler waits until OK is enabled again, which happens after the phone has answered.
        QTRY_VERIFY_WITH_TIMEOUT(e.BB_ok->isEnabled(), 30000);
    });
    // Cleared after the first edit's notice so only this edit's message is compared.
    m_home->prompt().clear();
    w.BB_editClick();
    QCOMPARE(m_home->prompt().texts(),
             QStringList{QStringLiteral("保存电话本错误。\n\r\n\r请检查电话号码是否是数字，姓名长度是否太长。")});
    QCOMPARE(w.entryAt(0).customName, QStringLiteral("新名"));
}

void tst_PhonebookWindows::deleteSelectedRows()
{
    fill({{1, QStringLiteral("SM"), QStringLiteral("13800000001"), QStringLiteral("A"), QStringLiteral("移动")},
          {2, QStringLiteral("SM"), QStringLiteral("13800000002"), QStringLiteral("B"), QStringLiteral("移动")},
          {3, QStringLiteral("SM"), QStringLiteral("13800000003"), QStringLiteral("C"), QStringLiteral("移动")}});
    TFManPB w;
    // Rows 0 and 2 are not adjacent, so a split selection must delete both and keep B.
    select(w, {0, 2});
    // Deletion finishes asynchronously; the deleted signal carries the number of rows removed, 2
    // here.
    QSignalSpy done(&w, &TFManPB::deleted);
    // Yes answers the confirmation question.
    m_home->prompt().plan({Prompt::Yes});
    w.button("BB_delete")->click();
    QVERIFY(done.wait(30000));
    QCOMPARE(done.first().first().toInt(), 2);
    QCOMPARE(m_home->prompt().texts(),
             (QStringList{QStringLiteral("确定要删除选定的记录吗？"), QStringLiteral("删除完成。")}));
    QCOMPARE(w.model()->rowCount(), 1);
    QCOMPARE(w.entryAt(0).customName, QStringLiteral("B"));
    QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：1"));
    // On the SIM only slot 2 is left.
    QCOMPARE(m_phone->phonebooks().storage("SM").keys(), QList<int>{2});
    QCOMPARE(MobilePhonebook::entries().size(), 1);
}

void tst_PhonebookWindows::smsAndCopyToCustomers()
{
    fill({{1, QStringLiteral("SM"), QStringLiteral("13800000001"), QStringLiteral("张三"), QStringLiteral("移动")},
          {2, QStringLiteral("SM"), QStringLiteral("13000000002"), QStringLiteral("李四"), QStringLiteral("联通")}});
    TFManPB w;
    QList<QPair<QString, QVariantMap>> opened;
    WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
        opened.append({name, args});
        return int(QDialog::Accepted);
    });
    select(w, {0, 1});
    // Two selected rows open one SMS window, with their numbers joined by a semicolon in row
    // order.
    w.button("BB_sms")->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].first, QStringLiteral("TFSendOneSms"));
    QCOMPARE(opened[0].second.value(QStringLiteral("mobileNo")).toString(), QStringLiteral("13800000001;13000000002"));

    select(w, {1});
    // ensureFirst returns the category's node id, which the edit dialog's combo box holds as item
    // data.
    const qint64 node = CategoryTree::ensureFirst();
    bool checked = false;
    onDialog<TFEditPerson>([&](TFEditPerson &e) {
        // The closing question must not save a half-checked record.
        m_home->prompt().setDefaultAnswer(Prompt::No);
        QCOMPARE(e.windowTitle(), QStringLiteral("编辑人员信息"));
        QCOMPARE(e.text(QStringLiteral("mobileNo")), QStringLiteral("13000000002"));
        QVERIFY(qobject_cast<QLineEdit *>(e.box(QStringLiteral("mobileNo")))->isReadOnly());
        QCOMPARE(e.text(QStringLiteral("CustomName")), QStringLiteral("李四"));
        QCOMPARE(e.text(QStringLiteral("MobileType")), QStringLiteral("联通"));
        // The box starts on its placeholder rather than on any category.
        QCOMPARE(e.categoryBox()->currentText(), QStringLiteral("请选择目录"));
        e.categoryBox()->setCurrentIndex(e.categoryBox()->findData(node));
        // Yes is the default only around save-and-close; it goes back to No right after.
        m_home->prompt().setDefaultAnswer(Prompt::Yes);
        e.BB_saveCloseClick();
        m_home->prompt().setDefaultAnswer(Prompt::No);
        checked = true;
    });
    w.button("BB_copy")->click();
    // The default is put back to Yes for the tests that follow, since the home and its prompt last
    // the whole run.
    m_home->prompt().setDefaultAnswer(Prompt::Yes);
    QVERIFY(checked);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE mobileNo = ? AND nodeId = ?"),
                         {QStringLiteral("13000000002"), node})
                 .toString(),
             QStringLiteral("李四"));
}

void tst_PhonebookWindows::saveAllTwiceReportsRepeats()
{
    const qint64 node = CategoryTree::ensureFirst();
    {
        // With no entries, save-all stops with a message.
        TFManPB empty;
        empty.button("BB_saveAll")->click();
        QCOMPARE(m_home->prompt().lastText(), QStringLiteral("没有手机卡电话簿记录。"));
    }
    // An apostrophe in a name must reach the customer table unchanged.
    fill({{1, QStringLiteral("SM"), QStringLiteral("13800000001"), QStringLiteral("张'三"), QStringLiteral("移动")},
          {2, QStringLiteral("SM"), QStringLiteral("13000000002"), QStringLiteral("李四"), QStringLiteral("联通")}});
    TFManPB w;
    // The same save twice: the first stores both, the second counts both as repeats. These reports
    // break the line with \r\n, unlike the command-line tool's \n.
    for (const QString &expected : {QStringLiteral("一共操作2条记录，其中：\r\n保存2条，重复0条未保存。"),
                                    QStringLiteral("一共操作2条记录，其中：\r\n保存0条，重复2条未保存。")}) {
        onDialog<NodePicker>([node](NodePicker &p) {
            QCOMPARE(p.windowTitle(), QStringLiteral("请选择要保存到的目录"));
            p.tree()->select(node);
            p.okButton()->click();
        });
        w.button("BB_saveAll")->click();
        QCOMPARE(m_home->prompt().lastText(), expected);
    }
    // Still two rows in the chosen category after two saves.
    QCOMPARE(Sql::count(QStringLiteral("SELECT COUNT(*) FROM S_CustomInfo WHERE nodeId = ?"), {node}), 2);
    QCOMPARE(Sql::scalar(QStringLiteral("SELECT CustomName FROM S_CustomInfo WHERE mobileNo = ?"),
                         {QStringLiteral("13800000001")})
                 .toString(),
             QStringLiteral("张'三"));
}

QTEST_MAIN(tst_PhonebookWindows)
#include "tst_PhonebookWindows.moc"
