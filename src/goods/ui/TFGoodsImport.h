#pragma once

#include "goods/GoodsImport.h"

#include <QDialog>
#include <QList>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

// "导入商品资料": choose the workbook and its sheet, match the 13 goods fields to its columns (by title at first),
// choose the category, "开始导入". Bad rows import nothing and are listed in ErrorInfo.txt, which is opened.
// Accepted after an import.
class TFGoodsImport : public QDialog
{
    Q_OBJECT
public:
    explicit TFGoodsImport(QWidget *parent = nullptr);

    QLineEdit *fileEdit() const { return m_file; }
    QComboBox *sheetBox() const { return m_sheetBox; }
    QLabel *recordsLabel() const { return m_records; }
    // Per field of GoodsImport::fields(): "空" and the sheet's titles.
    QComboBox *matchBox(int field) const { return m_match.value(field); }
    QComboBox *typeBox() const { return m_type; }
    QTableWidget *preview() const { return m_preview; }
    // How a file is shown to the user (the error list); tests replace it.
    void setFileOpener(std::function<void(const QString &path)> opener) { m_openFile = std::move(opener); }

    // Opens the workbook and shows its first sheet; false (with the message shown) when it cannot.
    bool openFile(const QString &path);
    bool showSheet(int index);

public slots:
    void BB_browseClick();
    void BB_startClick();

private:
    void clearSheet();

    GoodsImport m_import;
    bool m_loaded = false;
    int m_sheetIndex = -1; // the sheet m_import holds
    QString m_path;
    QLineEdit *m_file;
    QComboBox *m_sheetBox;
    QLabel *m_records;
    QList<QComboBox *> m_match;
    QComboBox *m_type;
    QTableWidget *m_preview;
    std::function<void(const QString &path)> m_openFile;
};
