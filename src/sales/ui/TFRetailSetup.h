#pragma once

#include "sales/SaleSettings.h"

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QSpinBox;

// "零售和批发默认设置": the default delivery and payment ways and print style of each mode, the quantity
// decimals, the cost warning and the after-sale SMS template (retailconfig.ini, smstemplate.txt). Accepted after
// a save.
class TFRetailSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TFRetailSetup(const QVariantMap &args = {}, QWidget *parent = nullptr);

    // What the boxes hold now.
    SaleSettings::Settings settings() const;
    QPlainTextEdit *templateMemo() const { return m_template; }

public slots:
    void BB_saveClick();
    void BB_restoreClick();

private:
    struct ModeBoxes {
        QComboBox *send = nullptr;
        QComboBox *pay = nullptr;
        QSpinBox *style = nullptr;
    };
    QWidget *modeGroup(const QString &title, const QString &prefix, ModeBoxes &boxes,
                       const SaleSettings::ModeDefaults &values);

    ModeBoxes m_retail, m_wholesale;
    QComboBox *m_amountDec;
    QCheckBox *m_profitChk;
    QCheckBox *m_useSms;
    QComboBox *m_nameType;
    QPlainTextEdit *m_template;
};
