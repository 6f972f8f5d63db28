#pragma once

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;

// The shop's own details (the row of s_CompanyName). Accepted after a save; the data module's cached
// name is the saved one by then, and the opener shows it.
class TFEditComapny : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditComapny(QWidget *parent = nullptr);

    QLineEdit *edit(const QString &column) const; // CompanyName, CompanyTel, CompanyFax, CompanyAddress, StrDef1
    QPlainTextEdit *remark() const { return m_remark; }

public slots:
    void BB_saveClick();

private:
    QLineEdit *m_name;
    QLineEdit *m_tel;
    QLineEdit *m_fax;
    QLineEdit *m_address;
    QLineEdit *m_email;
    QPlainTextEdit *m_remark;
};
