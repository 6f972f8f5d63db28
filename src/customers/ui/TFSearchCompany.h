#pragma once

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QLineEdit;

// The company name look-up. Opened with {"company": typed name}: lists the known companies whose name
// contains it or is contained in it; with {"search": true} as well, those containing it. "查询" searches
// the box's text. OK (or a double click) sets the property "company" to the chosen name and accepts.
class TFSearchCompany : public QDialog
{
    Q_OBJECT
public:
    explicit TFSearchCompany(const QVariantMap &args = {}, QWidget *parent = nullptr);

    QLineEdit *textBox() const { return m_text; }
    DataGrid *grid() const { return m_grid; }
    PagedQueryModel *model() const { return m_model; }
    QString chosen() const { return property("company").toString(); }

public slots:
    void BB_searchClick();
    void BB_okClick();

private:
    void showNames(const QString &text, bool similar);

    QLineEdit *m_text;
    DataGrid *m_grid;
    PagedQueryModel *m_model;
};
