#pragma once

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QVariantMap>
#include <memory>

#include "customers/CustomerSearch.h"

class CustomerRowRules;
class RowRuleCounter;
class DataGrid;
class PagedQueryModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

// The customer search: any combination of conditions, results in the customer grid with the list's
// colours, and the actions on the chosen customers (group SMS and mail, envelopes, waybill, export).
// Arguments: bookMode, envelopeMode, groupMailMode; from/to (registration dates) and customNo with run=true
// to search at once. Closes with EnvelopeRequested or GroupMailRequested when the user asked for them.
// customIds (a list) shows just those customers; with chooseMode, opening a row emits customerChosen and
// accepts instead of opening the editor (the caller of several customers).
class TFSearchPerson : public QDialog
{
    Q_OBJECT
public:
    enum Result { EnvelopeRequested = 100, GroupMailRequested = 101 };

    explicit TFSearchPerson(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFSearchPerson() override;

    QLineEdit *field(CustomerSearch::Text which) const { return m_texts.value(int(which)); }
    QComboBox *sexBox() const { return m_sex; }
    QCheckBox *fromTick() const { return m_fromTick; }
    QCheckBox *toTick() const { return m_toTick; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    void setMyFields(const QStringList &values) { m_myFields = values; }
    DataGrid *grid() const { return m_grid; }
    PagedQueryModel *model() const { return m_model; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *button(const QString &objectName) const { return m_buttons.value(objectName); }
    QList<qint64> selectedIds() const;
    CustomerSearch::Criteria criteria() const;
    // Writes the numbers of the shown rows, one a line; false (after telling why) when refused or failed.
    bool exportMobiles(const QString &path);
    void showOnly(CustomerSearch::Only only);
    void showExpired();
    QMenu *menu() const { return m_menu; }

signals:
    void customerChosen(qint64 customId);

public slots:
    void BB_searchClick();
    void BB_clearClick();
    void BB_myFieldClick();
    void BB_smsClick();
    void BB_emailClick();
    void BB_coverClick();
    void BB_expressClick();
    void BB_exportMobileClick();
    void BB_exportClick();
    void BB_printClick();
    void BB_selectAllClick();
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_clearAllClick();
    void BB_moveClick();
    void BB_columnsClick();
    void BB_defaultSortClick();
    void BB_refreshClick();
    void BB_manageClick();

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const CustomerSearch::Criteria &criteria);
    void recolour();
    void reread();
    void deleteIds(const QList<qint64> &ids);
    QPushButton *addButton(const char *name, const QString &text, void (TFSearchPerson::*slot)());

    QHash<int, QLineEdit *> m_texts;
    QComboBox *m_sex;
    QCheckBox *m_fromTick;
    QCheckBox *m_toTick;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QStringList m_myFields;
    DataGrid *m_grid;
    PagedQueryModel *m_model;
    QLabel *m_count;
    QLabel *m_sharedLabel;
    QLabel *m_greenLabel;
    QLabel *m_expiredLabel;
    QMenu *m_menu;
    QHash<QString, QPushButton *> m_buttons;
    CustomerSearch::Criteria m_last;
    std::shared_ptr<CustomerRowRules> m_rules;
    RowRuleCounter *m_counter = nullptr;
    int m_daysLimit = 0;
    bool m_groupMailMode = false;
    bool m_chooseMode = false;
};
