#pragma once

#include <QDialog>

class QTableWidget;

// Captions and visibility of the user-defined customer fields (S_MyField); Accepted after a save.
class MyFieldSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MyFieldSetupDialog(QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }

public slots:
    bool BB_saveClick();

private:
    QTableWidget *m_table;
};
