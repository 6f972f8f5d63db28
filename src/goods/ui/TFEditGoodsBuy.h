#pragma once

#include "goods/BarcodeScanBuffer.h"
#include "goods/PurchaseBills.h"
#include "goods/ui/ScannerKeys.h"

#include <QDialog>
#include <QVariantMap>

class PurchaseLineView;
class PurchaseLinesModel;
class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "商品入库登记" / "查看入库登记单": one purchase bill. A new bill is edited freely and saved once; a saved bill
// keeps its lines (they change one by one through TFModiBuyDetail) and only its header can be modified, which
// is how a payment date is filled in later. Accepted when anything was written.
class TFEditGoodsBuy : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditGoodsBuy(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFEditGoodsBuy() override;

    PurchaseLinesModel *linesModel() const { return m_lines; }
    PurchaseLineView *lineView() const { return m_view; }
    QPushButton *button(const QString &objectName) const;
    QAction *lineAction(const QString &objectName) const;
    bool isSaved() const { return m_saved; }
    QString billNumber() const { return m_header.number; }
    // The scanner's timing comes from here (tests put the keys at chosen moments).
    void setScanClock(BarcodeScanBuffer::MsecClock clock);

public slots:
    void BB_saveClick();
    void BB_modifyClick();
    void BB_saveModifyClick();
    void BB_providerClick();
    void BB_chooseGoodsClick();
    void N_addClick();
    void N_deleteClick();
    void N_appendClick();
    void N_correctClick();
    void N_removeClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void showBill(const PurchaseBills::Bill &bill, bool saved);
    void setSaved(bool saved);
    void setHeaderEditable(bool editable);
    void fillProviders(qint64 selectId);
    qint64 chosenProviderId() const;
    // The header as the boxes hold it; nothing (after telling the user) when the payment date is no date.
    std::optional<PurchaseBills::Header> collectHeader();
    void focusRefusal(const PurchaseBills::Refusal &refusal);
    void showPaidState();
    void showTotal();
    void applyPriceFormat();
    void updateLineActions();
    bool putGoodsOn(int row, qint64 goodsId);
    void goodsTyped(int row, bool nameCell, const QString &text);
    void scanned(const QString &code);
    void newLineWanted();
    // Rereads the saved bill and puts the cursor on the given row (clamped).
    void reloadSaved(int row);

    PurchaseBills::Header m_header;
    bool m_saved = false;
    bool m_wrote = false;
    bool m_headerEditable = true;

    QLineEdit *m_number;
    QDateEdit *m_date;
    QComboBox *m_provider;
    QPushButton *m_providerButton;
    QLineEdit *m_subject;
    QLineEdit *m_remark;
    QLineEdit *m_paidDate;
    QLabel *m_paidLabel;
    PurchaseLinesModel *m_lines;
    PurchaseLineView *m_view;
    QLabel *m_total;

    ScannerKeys m_scanner;
};
