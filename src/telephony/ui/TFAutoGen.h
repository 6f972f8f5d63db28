#pragma once

#include "telephony/NumberGenerator.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "自动生成号码": numbers made from two fixed segments and a range of last-four suffixes filtered by patterns,
// listed (editable, exportable) and queued with one text.
class TFAutoGen : public QDialog
{
    Q_OBJECT
public:
    explicit TFAutoGen(QWidget *parent = nullptr);

    QLineEdit *E_first;
    QLineEdit *E_second;
    QLineEdit *E_from;
    QLineEdit *E_to;
    QLabel *L_numType;
    QCheckBox *CB_no4;
    QCheckBox *CB_end4;
    QList<QCheckBox *> CB_patterns; // in NumberGenerator::Pattern order, named CB_<pattern>
    QPlainTextEdit *M_num;
    QLabel *L_numCount;
    QPlainTextEdit *M_sms;
    QLabel *L_count;
    QPushButton *BB_gen;
    QPushButton *BB_clear;
    QPushButton *BB_export;
    QPushButton *BB_ok;
    QPushButton *BB_cancel;

    QCheckBox *patternBox(NumberGenerator::Pattern pattern) const { return CB_patterns.at(int(pattern)); }
    NumberGenerator::Settings settings() const;
    // Writes the listed numbers, one a line, as the other number lists are written; false after telling why.
    bool exportNumbers(const QString &path);

public slots:
    void BB_genClick();
    void BB_clearClick();
    void BB_exportClick();
    void BB_okClick();

private:
    void showCarrier();
    void showCount();
};
