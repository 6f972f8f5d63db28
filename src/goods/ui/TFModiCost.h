#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// Rewrites the cost of one goods into its sales of a date range (either end may stay open), so that their
// profit is recomputed; Accepted when it rewrote any sale.
class TFModiCost : public QDialog
{
    Q_OBJECT
public:
    explicit TFModiCost(qint64 goodsId, QWidget *parent = nullptr);

public slots:
    void BB_okClick();

private:
    qint64 m_goodsId;
    QLabel *m_goods;
    QCheckBox *m_fromTick;
    QDateEdit *m_from;
    QCheckBox *m_toTick;
    QDateEdit *m_to;
    QLineEdit *m_cost;
    QPushButton *m_ok;
};
