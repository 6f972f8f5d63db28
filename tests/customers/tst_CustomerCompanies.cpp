/*
 * Tests CustomerCompanies, which groups customers by category and company name, together with the
 * windows built on it: the company look-up TFSearchCompany, the company and customer browser
 * TFCompanyUser, and the TFEditPerson editor opened from it. init gives each test a new TestHome,
 * user 1 in the Session, no rights and an empty WindowRegistry, and cleanup clears the registry
 * and rights before dropping the home. Rows are written directly by the category and customer
 * helpers and read back through groups, names, memberIds and inheritedFields, or through the
 * windows' models. QAbstractItemModelTester reports any inconsistency in those models while the
 * windows change them.
 */
#include "OnDialog.h"
#include "TestHome.h"
#include "app/Session.h"
#include "app/ui/DataGrid.h"
#include "app/ui/WindowRegistry.h"
#include "customers/CategoryTree.h"
#include "customers/CustomerCompanies.h"
#include "customers/CustomerRepository.h"
#include "customers/ui/CustomersWindows.h"
#include "customers/ui/TFCompanyUser.h"
#include "customers/ui/TFEditPerson.h"
#include "customers/ui/TFSearchCompany.h"
#include "data/DataModule.h"
#include "data/PagedQueryModel.h"
#include "data/Sql.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using CustomerCompanies::Group;

// Customers seen by their company: the look-up, the companies per category, their customers, and what a
// customer added to a company starts with.
class tst_CustomerCompanies : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestHome> m_home;

    static qint64 category(const QString &name)
    {
        // Inserts a category by name alone and returns the id the database gave it.
        return Sql::lastInsertId(Sql::exec("INSERT INTO S_ClassType(nodeName) VALUES(?)", {name}));
    }
    // company: an invalid QVariant stores NULL.
    static qint64 customer(qint64 node, const QString &name, const QVariant &company, const QVariantMap &more = {})
    {
        // nodeId and CustomName are inserted after the extra columns, so entries with those keys
        // in more are replaced.
        QVariantMap row = more;
        row.insert("nodeId", node);
        row.insert("CustomName", name);
        // QVariantMap keys come out sorted, and cols and values are both built from that one
        // order, so each value lines up with its column.
        QStringList cols = row.keys();
        QVariantList values;
        for (const QString &c : cols)
            values << row.value(c);
        cols << "CustomCompany";
        // CustomCompany always goes last, so its value is appended after the loop; for three
        // columns the placeholder text is "?,?,?," chopped to "?,?,?".
        values << (company.isValid() ? company : Sql::nullText());
        return Sql::lastInsertId(Sql::exec(QString("INSERT INTO S_CustomInfo(%1) VALUES(%2)")
                                               .arg(cols.join(','), QString("?,").repeated(cols.size()).chopped(1)),
                                           values));
    }
    // Formats each group as category/shown company name/customer count, so a whole result compares
    // as one list.
    static QStringList shown(const QList<Group> &groups)
    {
        QStringList out;
        for (const Group &g : groups)
            out << QString("%1/%2/%3").arg(g.nodeName, g.shownName()).arg(g.customers);
        return out;
    }

private slots:
    void init()
    {
        // A new home per test keeps rows from one test out of the next.
        m_home.reset(new TestHome);
        Session::setUser(1, "管理员");
        DataModule::instance().setRights({});
        // Clears openers a test may have set, such as the one in
        // windowListsTheCompaniesOfEachCategory.
        WindowRegistry::clear();
    }
    void cleanup()
    {
        WindowRegistry::clear();
        DataModule::instance().setRights({});
        // The home is dropped last, after the registry and rights that refer to the session are
        // cleared.
        m_home.reset();
    }

    // NULL, empty and blank companies are one company "未知" of their category, and its customers are found.
    void customersWithoutCompanyAreUnknown()
    {
        // 批发 gets three customers with NULL, empty and blank companies plus two at 东方公司; 零售 gets
        // one of each kind.
        const qint64 a = category("批发"), b = category("零售");
        const qint64 n1 = customer(a, "甲", QVariant());
        const qint64 n2 = customer(a, "乙", QString(""));
        const qint64 n3 = customer(a, "丙", QString("  "));
        customer(a, "丁", QString("东方公司"));
        customer(a, "戊", QString("东方公司"));
        const qint64 n6 = customer(b, "己", QVariant());
        customer(b, "庚", QString("东方公司"));
        const QList<Group> groups = CustomerCompanies::groups();
        // Companies are grouped within each category, so 东方公司 appears twice with separate counts,
        // and the three blank kinds merge into one 未知 group of 3.
        QCOMPARE(shown(groups), (QStringList{"批发/东方公司/2", "批发/未知/3", "零售/东方公司/1", "零售/未知/1"}));
        QVERIFY(groups.at(1).isUnknown());
        // Members of the 未知 group are the NULL, empty and blank rows, in the order they were
        // inserted.
        QCOMPARE(CustomerCompanies::memberIds(groups.at(1)), (QList<qint64>{n1, n2, n3}));
        QCOMPARE(CustomerCompanies::memberIds(groups.at(3)), QList<qint64>{n6});
        // The 零售 东方公司 group holds only 庚; the two 批发 customers of the same name stay in their own
        // category.
        QCOMPARE(CustomerCompanies::memberIds(groups.at(2)).size(), 1);
        // "未知" is a text to search for like any other; blank names are no company for the look-up.
        QCOMPARE(shown(CustomerCompanies::groups("未知")), (QStringList{"批发/未知/3", "零售/未知/1"}));
        // The look-up with no text lists each company once, and leaves blank names out.
        QCOMPARE(CustomerCompanies::names(""), QStringList{"东方公司"});
    }

    // Quotes, percent signs and underscores are names, not SQL or patterns.
    void namesAreTakenLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("groups");
        // Each text must match exactly one company. 100% must not match 1000纯净水厂 and a_b must not
        // match axb公司, so % and _ are not wildcards; the empty text lists all five names.
        QTest::newRow("quote") << "O'Brien" << QStringList{"O'Brien & Co"} << QStringList{"客户/O'Brien & Co/1"};
        QTest::newRow("percent") << "100%" << QStringList{"100%纯净水厂"} << QStringList{"客户/100%纯净水厂/1"};
        QTest::newRow("underscore") << "a_b" << QStringList{"a_b公司"} << QStringList{"客户/a_b公司/1"};
        QTest::newRow("nothing") << ""
                                 << QStringList{"100%纯净水厂", "1000纯净水厂", "O'Brien & Co", "a_b公司", "axb公司"}
                                 << QStringList{};
    }
    void namesAreTakenLiterally()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QFETCH(QStringList, groups);
        const qint64 node = category("客户");
        for (const char *c : {"O'Brien & Co", "100%纯净水厂", "1000纯净水厂", "a_b公司", "axb公司"})
            customer(node, "某人", QString::fromUtf8(c));
        QCOMPARE(CustomerCompanies::names(text), names);
        // Groups are not checked for the empty text.
        if (!text.isEmpty()) {
            QCOMPARE(shown(CustomerCompanies::groups(text)), groups);
            const QList<Group> g = CustomerCompanies::groups(text);
            QCOMPARE(CustomerCompanies::memberIds(g.first()).size(), 1);
        }
    }

    // The editor's offer: names containing the typed text or contained in it.
    void similarNames()
    {
        const qint64 node = category("客户");
        for (const char *c : {"东方公司", "东方公司上海分部", "西方公司", "东%"})
            customer(node, "某人", QString::fromUtf8(c));
        using M = CustomerCompanies::Match;
        // Similar also offers names that are contained in the typed text, so 东方公司北京分部 finds 东方公司,
        // while Contains finds nothing.
        QCOMPARE(CustomerCompanies::names("东方公司", M::Similar), (QStringList{"东方公司", "东方公司上海分部"}));
        QCOMPARE(CustomerCompanies::names("东方公司北京分部", M::Similar), QStringList{"东方公司"});
        QCOMPARE(CustomerCompanies::names("东方公司北京分部", M::Contains), QStringList{});
        // 东% is a stored name and % is no pattern, so 东x matches nothing.
        QCOMPARE(CustomerCompanies::names("东x", M::Similar), QStringList{});
    }

    // The look-up lists what the editor hands it and returns the chosen name.
    void lookupReturnsTheChosenName()
    {
        const qint64 node = category("客户");
        for (const char *c : {"东方公司", "东方公司上海分部", "O'Brien & Co"})
            customer(node, "某人", QString::fromUtf8(c));
        // The typed company 东方公司北京分部 lists only 东方公司, the one stored name it contains.
        TFSearchCompany typed({{"company", "东方公司北京分部"}});
        QCOMPARE(typed.windowTitle(), QString("单位名称查询"));
        QCOMPARE(typed.model()->rowCount(), 1);
        TFSearchCompany w({{"company", "O'Brien"}, {"search", true}});
        QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.model()->rowCount(), 1);
        // A new text takes effect only when search is clicked; 东方 then matches the two 东方 names.
        w.textBox()->setText("东方");
        w.BB_searchClick();
        QCOMPARE(w.model()->rowCount(), 2);
        // Row 1 is 东方公司上海分部, which OK returns as the chosen name.
        w.grid()->setCurrentRow(1);
        w.BB_okClick();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.chosen(), QString("东方公司上海分部"));
    }

    // From an empty database through the windows: the first customer of a company, then a second one added
    // at that company, which starts in its category with its address, city, province, postcode, area code
    // and web address.
    void newCustomerInheritsTheCompany()
    {
        // Registers the customers windows, so BB_append can open TFEditPerson; onDialog then
        // drives the editor that the next click opens.
        registerCustomersWindows();
        QCOMPARE(Sql::count("SELECT COUNT(*) FROM S_ClassType"), qint64(0));

        TFCompanyUser w;
        QAbstractItemModelTester tester(w.companies(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.totalLabel()->text(), QString("公司总数：0"));
        // Fills the first customer, with a quote in the company name, and saves.
        onDialog<TFEditPerson>([&](TFEditPerson &e) {
            e.setText("CustomName", "张三");
            e.setText("CustomCompany", "东方'公司");
            e.setText("CompanyAddress", "人民路1号");
            e.setText("CustomCity", "杭州");
            e.setText("CustomProvince", "浙江");
            e.setText("postCode", "310000");
            e.setText("userDefField3", "0571");
            e.setText("customweb", "http://example.com");
            e.setText("mobileNo", "13900000001");
            e.BB_saveCloseClick();
        });
        w.findChild<QPushButton *>("BB_append")->click();
        // No 请选择目录 prompt may appear: the first category is created for the empty table instead.
        QVERIFY2(!m_home->prompt().shown("请选择目录！"), qPrintable(m_home->prompt().texts().join('|')));
        QCOMPARE(w.totalLabel()->text(), QString("公司总数：1"));
        const qint64 node = w.currentGroup().nodeId;
        QCOMPARE(CategoryTree().name(node), CategoryTree::firstCategoryName());
        // New customers elsewhere go to another category now; this company's stay in theirs.
        CategoryTree::setDefaultNode(category("另一个目录"));
        QCOMPARE(w.currentGroup().company, QString("东方'公司"));
        QCOMPARE(w.customers()->rowCount(), 1);

        qint64 second = 0;
        onDialog<TFEditPerson>([&](TFEditPerson &e) {
            // The editor starts in the company's category, not the new default.
            QCOMPARE(e.categoryBox()->currentData().toLongLong(), node);
            QCOMPARE(e.text("CustomCompany"), QString("东方'公司"));
            QCOMPARE(e.text("CustomCity"), QString("杭州"));
            QVERIFY(e.text("mobileNo").isEmpty()); // the person's own data is not copied
            e.setText("CustomName", "李四");
            e.BB_saveCloseClick();
            second = e.customId();
        });
        w.findChild<QPushButton *>("BB_append")->click();
        QVERIFY(second > 0);
        // Columns 1 to 7 must equal the first customer's inherited values in order, and column 8,
        // mobileNo, must be empty.
        QSqlQuery q = Sql::exec("SELECT nodeId, CustomCompany, CompanyAddress, CustomCity, CustomProvince, postCode, "
                                "userDefField3, customweb, mobileNo FROM S_CustomInfo WHERE CustomId = ?",
                                {second});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), node);
        const QStringList expected{"东方'公司", "人民路1号", "杭州", "浙江", "310000", "0571", "http://example.com"};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(q.value(i + 1).toString(), expected.at(i));
        QVERIFY(q.value(8).toString().isEmpty());
        QCOMPARE(w.customers()->rowCount(), 2);
        // The company row now counts both customers, and the new one is the current customer row.
        QCOMPARE(w.companies()->value(0, "contactNum").toInt(), 2);
        QCOMPARE(w.customers()->keyAt(w.customerGrid()->currentRow()).toLongLong(), second);
    }

    // The grid groups, filters and lists by category; a customer of "未知" is edited from there.
    void windowListsTheCompaniesOfEachCategory()
    {
        // 批发 holds an unknown company and one O'Brien customer, and 零售 two O'Brien customers, so
        // three companies are shown.
        const qint64 a = category("批发"), b = category("零售");
        customer(a, "甲", QVariant());
        const qint64 withQuote = customer(b, "乙", QString("O'Brien"));
        customer(b, "丙", QString("O'Brien"));
        customer(a, "丁", QString("O'Brien"));
        // L14 is granted for this test only; cleanup clears the rights again.
        DataModule::instance().setRights({{"L14", true}});
        QString openedWith;
        // Replaces real window opening: it records the window name and customId and returns
        // Rejected without showing anything.
        WindowRegistry::setOpener([&](const QString &name, const QVariantMap &args, QWidget *) {
            openedWith = name + ":" + args.value("customId").toString();
            return int(QDialog::Rejected);
        });
        TFCompanyUser w;
        QCOMPARE(w.totalLabel()->text(), QString("公司总数：3"));
        QCOMPARE(w.companies()->headerData(1, Qt::Horizontal).toString(), QString("公司名称"));
        // The mobileNo column of the customer grid is hidden.
        QVERIFY(w.customerGrid()->view()->isColumnHidden(w.customers()->columnOf("mobileNo")));
        w.companyGrid()->setCurrentRow(2); // 零售/O'Brien
        QCOMPARE(w.customers()->rowCount(), 2);
        // Searching 未知 finds the unknown company by its shown name, with its single customer.
        w.companyBox()->setText("未知");
        w.findChild<QPushButton *>("BB_search")->click();
        QCOMPARE(w.totalLabel()->text(), QString("公司总数：1"));
        QCOMPARE(w.companies()->value(0, "company").toString(), QString("未知"));
        QCOMPARE(w.customers()->rowCount(), 1);
        // Clearing the search restores all three companies.
        w.findChild<QPushButton *>("BB_clear")->click();
        QCOMPARE(w.totalLabel()->text(), QString("公司总数：3"));
        w.companyGrid()->setCurrentRow(2);
        // The customer row is found by its key, not by its position.
        w.customerGrid()->setCurrentRow(w.customers()->rowOfKey(withQuote));
        w.BB_editClick();
        QCOMPARE(openedWith, QString("TFEditPerson:%1").arg(withQuote));
    }

    void inheritedFieldsLeaveBlanksEmpty()
    {
        const qint64 node = category("客户");
        // postCode and userDefField3 hold a single space and CustomCity a name; the company is set
        // separately.
        const qint64 id = customer(node, "甲", QString("东方公司"),
                                   {{"postCode", " "}, {"userDefField3", " "}, {"CustomCity", "杭州"}});
        const auto fields = CustomerCompanies::inheritedFields(id);
        // Seven fields are inherited, the same seven the new-customer test checks; blank values
        // come back empty rather than as spaces.
        QCOMPARE(fields.size(), 7);
        for (const auto &[column, value] : fields) {
            if (column == "CustomCity")
                QCOMPARE(value, QString("杭州"));
            else if (column == "CustomCompany")
                QCOMPARE(value, QString("东方公司"));
            else
                QVERIFY2(value.isEmpty(), qPrintable(column));
        }
    }
};

QTEST_MAIN(tst_CustomerCompanies)
#include "tst_CustomerCompanies.moc"
