#pragma once

#include <QDialog>

class QLineEdit;

// "编辑短信类别": the name of a new (id 0) or existing message category; Accepted after a save. The name must
// not be another category's.
class TFEditSMSType : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditSMSType(qint64 classId = 0, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }
    qint64 classId() const { return m_id; }

public slots:
    void BB_saveClick();

private:
    qint64 m_id;
    QLineEdit *m_name;
};
