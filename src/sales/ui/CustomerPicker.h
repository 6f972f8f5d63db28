#pragma once

#include <QDialog>
#include <optional>

class QLineEdit;
class QTableWidget;

// "选择客户": the bill's customer chooser. A typed text narrows the list (number, name, company, phone);
// Enter or a double click takes the current customer.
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

private:
    QLineEdit *m_search;
    QTableWidget *m_list;
    qint64 m_chosen = 0;
};

// Modal over owner; nothing when the user chose none.
std::optional<qint64> pickCustomer(QWidget *owner, const QString &text = QString());
