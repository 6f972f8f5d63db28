#pragma once

#include "customers/CustomerCompanies.h"

#include <QDialog>

class DataGrid;
class PagedQueryModel;
class QLabel;
class QLineEdit;

// Customers by company: the companies of each category with their number of customers (those without a
// company under "未知"), and below the customers of the current one. A customer added here starts in the
// company's category with the company's address, city, province, postcode, area code and web address,
// taken from the current customer of that company.
class TFCompanyUser : public QDialog
{
    Q_OBJECT
public:
    explicit TFCompanyUser(QWidget *parent = nullptr);

    QLineEdit *companyBox() const { return m_company; }
    DataGrid *companyGrid() const { return m_groupGrid; }
    DataGrid *customerGrid() const { return m_memberGrid; }
    PagedQueryModel *companies() const { return m_groups; }
    PagedQueryModel *customers() const { return m_members; }
    QLabel *totalLabel() const { return m_total; }
    CustomerCompanies::Group currentGroup() const;

public slots:
    void BB_searchClick();
    void BB_clearClick();
    void BB_appendClick();
    void BB_editClick();

private:
    // Re-reads the companies and goes back to the given group when it is still there.
    void reloadGroups(const QString &groupKey = QString());
    void showMembers();

    QLineEdit *m_company;
    DataGrid *m_groupGrid;
    DataGrid *m_memberGrid;
    PagedQueryModel *m_groups;
    PagedQueryModel *m_members;
    QLabel *m_total;
};
