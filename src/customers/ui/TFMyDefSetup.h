#pragma once

#include <QDialog>

class QTableWidget;

// Captions and visibility of the user-defined customer fields (S_MyField); Accepted after a save.
class TFMyDefSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TFMyDefSetup(QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }

public slots:
    bool BB_saveClick();

private:
    QTableWidget *m_table;
};
