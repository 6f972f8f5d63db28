#pragma once

#include <QDate>
#include <QDialog>
#include <QSet>
#include <memory>

class CategoryTreeWidget;
class CustomerRowRules;
class DataGrid;
class PagedQueryModel;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class RowRuleCounter;

// The customer list: the category tree on the left, the customers of the selected category and all its
// descendants on the right, counters for shared mobile numbers and customers not contacted for n days.
class TFManPerson : public QDialog
{
    Q_OBJECT
public:
    explicit TFManPerson(QWidget *parent = nullptr);
    ~TFManPerson() override;

    CategoryTreeWidget *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    PagedQueryModel *model() const { return m_model; }
    QLabel *sharedLabel() const { return m_sharedLabel; }
    QLabel *notContactedLabel() const { return m_notContactedLabel; }
    QLabel *countLabel() const { return m_count; }
    QLineEdit *daysBox() const { return m_days; }
    QPushButton *button(const QString &objectName) const;
    // The selected customers' keys (the current one when none is selected).
    QList<qint64> selectedIds() const;
    void selectCategory(qint64 id);
    // The whole-table counters are counted by a worker; true until the latest count is shown.
    bool countsPending() const;

signals:
    // The counter labels show the latest count.
    void countsShown();

public slots:
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_clearClick();
    void BB_smsClick();
    void BB_repeatClick();
    void BB_fillTypeClick();
    void BB_moveClick();
    void BB_manageClick();
    void BB_exportClick();
    void BB_batchEditClick();
    void BB_batchBirthClick();
    void daysEdited();
    void showNotContacted();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openGrid(bool onlyNotContacted = false);
    void recount();
    void startCounting();
    void deleteIds(const QList<qint64> &ids);
    void locate(qint64 customId);
    QPushButton *addButton(const char *name, const QString &text, void (TFManPerson::*slot)());

    CategoryTreeWidget *m_tree;
    DataGrid *m_grid;
    PagedQueryModel *m_model;
    QLabel *m_sharedLabel;
    QLabel *m_notContactedLabel;
    QLabel *m_count;
    QLabel *m_green = nullptr;
    QLineEdit *m_days;
    QMenu *m_menu;
    QAction *m_columnsAction = nullptr; // "显示/隐藏列(&H)": not tied to a current row
    QHash<QString, QPushButton *> m_buttons;
    std::shared_ptr<CustomerRowRules> m_rules;
    RowRuleCounter *m_counter = nullptr;
    int m_daysLimit = 0;
    int m_shownNotContactedDays = 0; // the list shows only customers not contacted for so many days (0: all)
    QString m_lastFilter;
    QVariantList m_lastValues;
};
