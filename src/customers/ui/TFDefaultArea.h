#pragma once

#include <QDialog>

class QLineEdit;

// The default area for new customers (DefaultArea.xml): shows what the file holds, saving rewrites it.
// Enter moves to the next box, as in the customer editor, except inside a memo.
class TFDefaultArea : public QDialog
{
    Q_OBJECT
public:
    explicit TFDefaultArea(QWidget *parent = nullptr);

    // CustomCity, CustomProvince, userDefField3 (area code), postCode, CompanyAddress, as in the editor.
    QLineEdit *edit(const QString &name) const;

public slots:
    void BB_saveClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_city;
    QLineEdit *m_province;
    QLineEdit *m_areaCode;
    QLineEdit *m_postcode;
    QLineEdit *m_address;
};
