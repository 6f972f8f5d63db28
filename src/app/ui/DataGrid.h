#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QTableView>
#include <QWidget>

class QAbstractItemModel;

// The grid every list of the program uses: a table view with multi-selection, sorting by a click on a
// column title, a column chooser on the header, a footer line, the column layout kept in a GL*.ini file,
// export of the shown rows and printing.
class DataGrid : public QWidget
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model);
    QAbstractItemModel *model() const;
    QTableView *view() const { return m_view; }

    // The ini file (in the program home) and section that keep the layout. Loading applies it when present.
    void setLayoutFile(const QString &fileName, const QString &section);
    bool loadLayout();
    bool saveLayout();
    bool layoutChanged() const { return m_layoutChanged; }

    void setColumnChooserEnabled(bool enabled) { m_chooserEnabled = enabled; }
    void setColumnHidden(int column, bool hidden);
    // Hides columns for the program's own reasons (a key column, a right): not a change of the user's layout,
    // so neither the closing question nor a saved layout file sees it.
    void hideColumns(const QList<int> &columns);

    // Selected model rows in ascending order; the current row when nothing is selected.
    QList<int> selectedRows() const;
    int currentRow() const;
    void setCurrentRow(int row);
    void selectAllRows();
    // Model columns in the order shown, hidden ones left out.
    QList<int> shownColumns() const;

    // The footer line under the grid (totals); hidden when empty.
    void setFooterText(const QString &text);
    QString footerText() const { return m_footer->text(); }

    // Writes the shown columns of the selected rows (all rows when at most one is selected).
    bool exportTo(const QString &path, QString *error = nullptr) const;
    void exportWithDialog();
    // The message lists' "导出(&E)": Excel or text only; a bare name gets the chosen kind's suffix. Empty when
    // cancelled.
    QString askExcelOrTextPath();
    // Writes the file and says so: "导出完成", or the error.
    bool exportAndReport(const QString &path);
    void print(const QString &title);

signals:
    void rowActivated(int row);

private:
    void showColumnMenu(const QPoint &pos);

    QTableView *m_view;
    QLabel *m_footer;
    QString m_layoutFile;
    QString m_layoutSection;
    bool m_layoutChanged = false;
    bool m_restoring = false;
    bool m_chooserEnabled = true;
};
