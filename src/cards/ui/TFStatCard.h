#pragma once

#include "common/Clock.h"

#include <QDate>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QStandardItemModel;

// Card statistics: per kind of change the number of operations and the money and uses moved, with a total
// row, over a range of days.
class TFStatCard : public QDialog
{
    Q_OBJECT
public:
    explicit TFStatCard(QWidget *parent = nullptr);
    QStandardItemModel *model() const { return m_model; }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QCheckBox *fromBox() const { return m_useFrom; }
    // today, week, month, year, then the previous day, week, month, year
    void setQuickRange(int index, const QDate &today = Clock::current().today());

public slots:
    void BB_statClick();
    void BB_exportClick();
    void BB_printClick();

private:
    QCheckBox *m_useFrom;
    QDateEdit *m_from, *m_to;
    QComboBox *m_quick;
    QStandardItemModel *m_model;
};
