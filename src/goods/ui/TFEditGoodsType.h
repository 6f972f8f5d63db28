#pragma once

#include "goods/GoodsTypes.h"

#include <QDialog>

class QLineEdit;

// Edits one goods category ({"typeId": id}, none to add); Accepted after a successful save.
class TFEditGoodsType : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditGoodsType(qint64 typeId = 0, QWidget *parent = nullptr);
    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *remarkEdit() const { return m_remark; }
    qint64 typeId() const { return m_type.id; }

public slots:
    void BB_saveClick();
    // Leaving the name in add mode: a name another category has is refused at once.
    void TypeNameExit();

private:
    GoodsTypes::Type m_type;
    bool m_adding;
    QLineEdit *m_number;
    QLineEdit *m_name;
    QLineEdit *m_remark;
};
