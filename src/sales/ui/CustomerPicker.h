#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QTableWidget;

// "选择客户": the bill's customer chooser. A typed text narrows the list (number, name, company, phone);
// Enter or a double click takes the current customer; "新增客户" adds one through the customer editor and takes it.
class CustomerPicker : public QDialog
{
    Q_OBJECT
public:
    explicit CustomerPicker(const QString &text = QString(), QWidget *parent = nullptr);

    qint64 chosenId() const { return m_chosen; }
    QLineEdit *searchBox() const { return m_search; }
    QTableWidget *list() const { return m_list; }
    // Takes the customer of the given row.
    void choose(int row);

public slots:
    void BB_searchClick();
    void BB_okClick();
    // "新增客户": the customer editor; a customer saved there is chosen at once.
    void BB_addClick();

private slots:
    void customerSaved(qint64 customId);

private:
    QLineEdit *m_search;
    QTableWidget *m_list;
    qint64 m_chosen = 0;
    qint64 m_added = 0;
};

// Modal over owner; nothing when the user chose none.
std::optional<qint64> pickCustomer(QWidget *owner, const QString &text = QString());
