#pragma once

#include "goods/BarcodeScanBuffer.h"
#include "goods/ui/ScannerKeys.h"
#include "sales/SaleBills.h"

#include <QDialog>
#include <QVariantMap>

class PurchaseLineView;
class QAction;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SaleLinesModel;

// "商品销售登记" / "查看销售登记单": one sales bill. A new bill is edited freely in the grid and saved once; a
// saved bill changes line by line through TFModiSaleDetail, its header through "修改", and gets receipts, fees
// and a card deduction through their windows. Every rule and every write is the core's (SaleBills); the window
// only shows and collects. Accepted when anything was written.
class TFEditGoodsSale : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditGoodsSale(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFEditGoodsSale() override;

    SaleLinesModel *linesModel() const { return m_lines; }
    PurchaseLineView *lineView() const { return m_view; }
    QPushButton *button(const QString &objectName) const;
    QAction *action(const QString &objectName) const;
    bool isSaved() const { return m_saved; }
    bool isRefused() const { return m_refused; }
    const SaleBills::Header &header() const { return m_header; }
    QString billNumber() const { return m_header.number; }
    // The scanner's timing comes from here (tests put the keys at chosen moments).
    void setScanClock(BarcodeScanBuffer::MsecClock clock);

public slots:
    void BB_saveClick();
    void BB_modifyClick();
    void BB_saveModifyClick();
    void BB_customerClick();
    void BB_chooseGoodsClick();
    void BB_discountClick();
    void BB_recieveClick();
    void BB_feesClick();
    void BB_decClick();
    void BB_payDefaultClick();
    void N_addClick();
    void N_deleteClick();
    void N_appendClick();
    void N_correctClick();
    void N_removeClick();
    void N_smsClick();
    void N_followClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    void buildHeader();
    void showBill(const SaleBills::Bill &bill, bool saved);
    void setSaved(bool saved);
    void setHeaderEditable(bool editable);
    void modeClicked(SaleBills::Mode mode);
    void applyModeDefaults(SaleBills::Mode mode);
    bool setCustomer(qint64 customId);
    void showCustomer();
    // The header as the boxes hold it; nothing (after telling the user) when a date box holds no date.
    std::optional<SaleBills::Header> collectHeader();
    void focusRefusal(const SaleBills::Refusal &refusal);
    void showPaidState();
    void showTotals();
    void showFees();
    void applyPriceFormat();
    void updateLineActions();
    bool putGoodsOn(int row, qint64 goodsId);
    void goodsTyped(int row, bool nameCell, const QString &text);
    void lineRefused(int row, int column, const QString &text);
    void scanned(const QString &code);
    void newLineWanted();
    // Rereads the saved bill and puts the cursor on the given row (clamped).
    void reloadSaved(int row);
    void fillCombo(QComboBox *box, const QStringList &items);

    SaleBills::Header m_header;
    bool m_saved = false;
    bool m_wrote = false;
    bool m_refused = false;
    bool m_headerEditable = true;

    QLineEdit *m_number;
    QDateEdit *m_date;
    QPushButton *m_customerButton;
    QLineEdit *m_customer;
    QGroupBox *m_modeBox;
    QRadioButton *m_retail;
    QRadioButton *m_wholesale;
    QComboBox *m_howSend;
    QComboBox *m_howPay;
    QComboBox *m_salesperson;
    QLineEdit *m_paidDate;
    QPushButton *m_paidButton;
    QLabel *m_paidLabel;
    QLineEdit *m_remark;
    QLineEdit *m_invoiceDate;
    QLineEdit *m_contractNo;
    QComboBox *m_style;
    QGroupBox *m_cardBox;
    QLabel *m_remainMoney;
    QLabel *m_remainUses;
    QLabel *m_decMoney;
    QLabel *m_decUses;
    QLabel *m_cardType;
    SaleLinesModel *m_lines;
    PurchaseLineView *m_view;
    QLabel *m_sumQuantity;
    QLabel *m_sumMoney;
    QLabel *m_sumPoints;
    QLabel *m_received;
    QLabel *m_paidHint;

    ScannerKeys m_scanner;
};
