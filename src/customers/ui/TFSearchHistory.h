#pragma once

#include "customers/FollowUps.h"

#include <QDialog>
#include <QVariantMap>

class FollowUpGrid;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// The follow-up search: company, name, summary, handler, handling, telephone and registration dates;
// results newest first with edit, delete, export and print (the last two refused under right L4).
// Arguments from/to (dates) with run=true search at once (the dashboard's counters).
class TFSearchHistory : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchHistory(const QVariantMap &args = {}, QWidget *parent = nullptr);

    QLineEdit *companyEdit() const { return m_company; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *subjectEdit() const { return m_subject; }
    QLineEdit *whoDoEdit() const { return m_whoDo; }
    QLineEdit *howDoEdit() const { return m_howDo; }
    QLineEdit *telephoneEdit() const { return m_telephone; }
    QCheckBox *fromTick() const { return m_fromTick; }
    QCheckBox *toTick() const { return m_toTick; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    FollowUpGrid *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *button(const QString &objectName) const;
    FollowUps::Criteria criteria() const;
    // Writes the shown rows to the file; false when refused (right L4) or failed (the reason is shown).
    bool exportTo(const QString &path);

public slots:
    void BB_searchClick();
    void BB_clearClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_exportClick();
    void BB_printClick();

protected:
    void done(int result) override;

private:
    void showCount();

    QLineEdit *m_company;
    QLineEdit *m_name;
    QLineEdit *m_subject;
    QLineEdit *m_whoDo;
    QLineEdit *m_howDo;
    QLineEdit *m_telephone;
    QCheckBox *m_fromTick;
    QCheckBox *m_toTick;
    QDateEdit *m_from;
    QDateEdit *m_to;
    FollowUpGrid *m_grid;
    QLabel *m_count;
};
