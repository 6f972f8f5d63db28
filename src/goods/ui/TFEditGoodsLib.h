#pragma once

#include "goods/GoodsCatalogue.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The goods editor. {"typeId": id} adds into that category, {"goodsId": id} edits; "title" replaces the
// caption. Accepted when at least one save succeeded. Every rule (what a save checks and writes, rights) is
// GoodsCatalogue's; the window fills the fields, asks the questions and shows the picture.
class TFEditGoodsLib : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditGoodsLib(const QVariantMap &args = {}, QWidget *parent = nullptr);

    // The box of a column ("GoodsName", "LastPrice", ...); GoodsUnit and StrDef3 are editable combo boxes,
    // whose line edit is returned.
    QLineEdit *edit(const QString &column) const { return m_edits.value(column); }
    QComboBox *categoryBox() const { return m_category; }
    QComboBox *unitBox() const { return m_unit; }
    QComboBox *positionBox() const { return m_position; }
    QSpinBox *decimalsBox() const { return m_decimals; }
    QDateEdit *dateEdit() const { return m_date; }
    QLineEdit *stockValueEdit() const { return m_stockValue; }
    QLabel *picture() const { return m_picture; }
    QPushButton *button(const QString &objectName) const;
    qint64 goodsId() const { return m_goodsId; }
    bool isAddMode() const { return m_goodsId == 0; }
    bool isModified() const;
    // The goods as the fields hold it now; unchanged fields keep the value as loaded.
    GoodsCatalogue::Goods edited() const;

    // Shows the picture of that file (or why there is none) and keeps its path.
    void setPictureFile(const QString &path);
    // The largest size at which the picture is shown in the editor.
    static QSize thumbnailSize(const QSize &picture);
    static constexpr int maxThumbnailHeight = 102;

    // Shared by the save button and the questions; askToContinue: a new goods saved asks whether to enter
    // another.
    bool save(bool askToContinue = true);

public slots:
    void BB_saveClick();
    void BB_appendClick();
    void BB_saleDetailClick();
    void BB_buyDetailClick();
    void BB_unitClick();
    void BB_whereClick();
    void BB_picClick();
    void BB_clearPicClick();
    // Leaving the article number in add mode: a number another goods has is asked about.
    void GoodsNoExit();
    // The purchase price entered: a missing cost takes it.
    void LastPriceExit();
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *addEdit(const QString &column, int maxLength = 0);
    QLineEdit *addNumber(const QString &column);
    void load(const GoodsCatalogue::Goods &goods);
    void startNew();
    void applyDecimals();
    void updateStockValue();
    void applyRights();
    void updateDetailButtons();
    void reloadLists();
    bool closeQuestion();
    QVariant number(const QString &column) const;
    QString shownNumber(const QString &column, const QVariant &value) const;

    GoodsCatalogue::Goods m_loaded;
    qint64 m_goodsId = 0;
    qint64 m_typeId = 0;
    bool m_masked = false; // L6: purchase prices and stock value shown as "*"
    bool m_anySaved = false;
    bool m_closing = false;
    QString m_checkedNumber; // the number last asked about, so that leaving it twice asks once
    QString m_picturePath;
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, QString> m_shown; // number fields: the text shown for the loaded value
    QComboBox *m_category;
    QComboBox *m_unit;
    QComboBox *m_position;
    QSpinBox *m_decimals;
    QDateEdit *m_date;
    QLineEdit *m_stockValue;
    QLabel *m_picture;
};
