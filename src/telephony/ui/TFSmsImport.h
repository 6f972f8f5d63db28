#pragma once

#include "common/Workbook.h"

#include <QDialog>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// "导入短信库": one message per non-empty cell of a column of a workbook sheet (the first row holds the
// titles), into a category. Accepted after an import.
class TFSmsImport : public QDialog
{
    Q_OBJECT
public:
    explicit TFSmsImport(qint64 classId = 0, QWidget *parent = nullptr);

    QLineEdit *fileEdit() const { return m_file; }
    QComboBox *sheetBox() const { return m_sheetBox; }
    QComboBox *columnBox() const { return m_column; }
    QComboBox *categoryBox() const { return m_category; }
    QTableWidget *preview() const { return m_preview; }
    QLabel *recordsLabel() const { return m_records; }

    // Opens the workbook and shows its first sheet; false (with the message shown) when it cannot.
    bool openFile(const QString &path);
    bool showSheet(int index);

public slots:
    void BB_browseClick();
    void BB_importClick();

private:
    void clearSheet();

    std::optional<Workbook> m_workbook;
    std::optional<Workbook::Sheet> m_sheet;
    QLineEdit *m_file;
    QComboBox *m_sheetBox;
    QComboBox *m_column;
    QComboBox *m_category;
    QTableWidget *m_preview;
    QLabel *m_records;
};
