#pragma once

#include <QDialog>

class DataGrid;
class FollowUpGrid;
class PagedQueryModel;
class QLabel;
class QPushButton;

// The follow-up window: customers of a category (all until one is chosen), the follow-ups of the customer
// the user is on, or of every customer; add, edit, delete, SMS to the chosen customers.
class TFCustomHistory : public QDialog
{
    Q_OBJECT
public:
    explicit TFCustomHistory(QWidget *parent = nullptr);

    DataGrid *customerGrid() const { return m_customers; }
    PagedQueryModel *customerModel() const { return m_customerModel; }
    FollowUpGrid *historyGrid() const { return m_history; }
    QPushButton *button(const QString &objectName) const;
    // Shows the customers of that category (0: all customers).
    void selectNode(qint64 nodeId);
    // Shows the follow-ups of that customer (0: none chosen).
    void showCustomer(qint64 customId);
    // Puts the user on that customer's row (when the list holds it) and shows its follow-ups.
    void selectCustomer(qint64 customId);
    qint64 currentCustomer() const;

public slots:
    void BB_nodeClick();
    void BB_addClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_smsClick();
    void BB_allClick();
    void customerDoubleClick();

protected:
    void done(int result) override;

private:
    void rereadCustomers();
    // Reads the shown follow-ups again and names them above the grid.
    void refreshHistory();

    DataGrid *m_customers;
    PagedQueryModel *m_customerModel;
    FollowUpGrid *m_history;
    QPushButton *m_node;
    QLabel *m_caption;
    qint64 m_nodeId = 0;
    qint64 m_shownCustomer = 0;
    bool m_showAll = false;
};
