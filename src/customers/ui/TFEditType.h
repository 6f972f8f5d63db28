/*
 * Declares the customer-type editor, which copies one CustomerTypes::Type into three line edits
 * and saves it back.
 */
#pragma once

#include "customers/CustomerTypes.h"

#include <QDialog>

class QLineEdit;

// Edits one customer type; Accepted after a successful save.
class TFEditType : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditType(qint64 typeId = 0, QWidget *parent = nullptr);
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *feeEdit() const { return m_fee; }
    QLineEdit *remarkEdit() const { return m_remark; }

public slots:
    void BB_saveClick();

private:
    // Copied from CustomerTypes::all() by id; its id is replaced by the one save returns.
    CustomerTypes::Type m_type;
    QLineEdit *m_name;
    QLineEdit *m_fee;
    QLineEdit *m_remark;
};
