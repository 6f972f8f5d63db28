#pragma once

#include "goods/BarcodeScanBuffer.h"
#include "goods/GoodsCatalogue.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QCheckBox;
class QCompleter;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStandardItemModel;
class QTreeWidget;

// "商品库管理": the category tree, the quick search and the goods grid. With {"chooser": true} it is the goods
// chooser of the bill windows: a double click, Enter or a single scanned match sets "chosenGoodsId" and accepts.
// A barcode scanner typing anywhere in the window searches by barcode.
class TFManGoodsLib : public QDialog
{
    Q_OBJECT
public:
    explicit TFManGoodsLib(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFManGoodsLib() override;

    QTreeWidget *tree() const { return m_tree; }
    DataGrid *grid() const { return m_grid; }
    PagedQueryModel *model() const { return m_model; }
    QLabel *countLabel() const { return m_count; }
    QLineEdit *nameBox() const { return m_name; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *pinyinBox() const { return m_pinyin; }
    QLineEdit *sizeBox() const { return m_size; }
    QLineEdit *barcodeBox() const { return m_barcode; }
    QCheckBox *lowStockBox() const { return m_lowStock; }
    QCheckBox *inStockBox() const { return m_inStock; }
    QCompleter *pinyinCompleter() const { return m_completer; }
    QPushButton *button(const QString &objectName) const { return m_buttons.value(objectName); }
    QMenu *treeMenu() const { return m_treeMenu; }
    QMenu *gridMenu() const { return m_gridMenu; }
    bool isChooser() const { return m_chooser; }

    // The selected category (0: the root, every goods).
    qint64 selectedTypeId() const;
    void selectType(qint64 typeId);
    QList<qint64> selectedIds() const;
    // Tests put the scanner's keys at any time.
    void setScanClock(BarcodeScanBuffer::MsecClock clock);
    // Enables the menu entries for the rows and windows there are (also done when a menu opens).
    void updateMenus();

signals:
    // A scanned code was searched and acted upon.
    void scanHandled(const QString &code);

public slots:
    void BB_appendClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_searchClick();
    void BB_resetClick();
    void BB_greenClick();
    void BB_exportClick();
    void BB_importClick();
    void BB_batchClick();
    void BB_chooseClick();
    void typeAddClick();
    void typeEditClick();
    void typeDeleteClick();
    void typeManageClick();
    void restoreLayoutClick();
    void rowActivated(int row);

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillTree(qint64 selectId);
    void openGrid(GoodsCatalogue::Criteria criteria);
    void reopen(qint64 locateId = 0);
    GoodsCatalogue::Criteria searchCriteria() const;
    void scanned();
    void fillPinyinList(const QString &text);
    void openForGoods(const QString &window);
    QPushButton *addButton(const char *name, const QString &text, void (TFManGoodsLib::*slot)());

    bool m_chooser = false;
    QList<qint64> m_onlyIds; // the chooser shows only these when given
    bool m_onlyIdsGiven = false;
    QTreeWidget *m_tree;
    DataGrid *m_grid;
    PagedQueryModel *m_model;
    QLabel *m_count;
    QLineEdit *m_name;
    QLineEdit *m_number;
    QLineEdit *m_pinyin;
    QLineEdit *m_size;
    QLineEdit *m_barcode;
    QCheckBox *m_lowStock;
    QCheckBox *m_inStock;
    QCompleter *m_completer;
    QStandardItemModel *m_pinyinList;
    QMenu *m_treeMenu;
    QMenu *m_gridMenu;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QString, QAction *> m_actions;
    GoodsCatalogue::Criteria m_criteria;
    BarcodeScanBuffer m_scan;
    QPointer<QWidget> m_scanTarget; // the control the scanner typed into
    const QEvent *m_lastKey = nullptr;
    QPointer<QObject> m_lastKeyReceiver;
    bool m_erasing = false;
    bool m_layoutReset = false;
};
