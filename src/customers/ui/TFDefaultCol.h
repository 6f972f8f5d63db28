#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QComboBox;
class QRadioButton;

// The two default sort columns of the customer grids, kept in "defaultsort.ini". Offers the given
// columns (field, title) and shows what the file holds; saving writes it and reloads the data module's copy.
class TFDefaultCol : public QDialog
{
    Q_OBJECT
public:
    explicit TFDefaultCol(const QList<QPair<QString, QString>> &columns, QWidget *parent = nullptr);

    QComboBox *columnBox(int which) const { return which == 2 ? m_col2 : m_col1; }
    QRadioButton *descendingButton(int which) const { return which == 2 ? m_desc2 : m_desc1; }

public slots:
    void BB_saveClick();

private:
    QComboBox *m_col1;
    QComboBox *m_col2;
    QRadioButton *m_desc1;
    QRadioButton *m_desc2;
};
