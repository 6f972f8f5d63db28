#pragma once

#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class QPushButton;

// "编辑电话本": changes one phonebook entry on the phone. Arguments: storage ("SM" or "ME"), position, name,
// number. "确定(&S)" writes the entry (off the user-interface thread) and closes with Accepted once the phone
// took it; the properties "name" and "number" then hold what was written. Signals written() when done.
class TfrmEditPb : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmEditPb(const QVariantMap &args = {}, QWidget *parent = nullptr);

    QLineEdit *E_index;
    QLineEdit *E_name;
    QLineEdit *E_num;
    QPushButton *BB_ok;
    QPushButton *BB_cancel;

public slots:
    void BB_okClick();

signals:
    void written(bool ok);

protected:
    void reject() override; // not while the phone is being written

private:
    void finished(bool ok, const QString &error);

    QString m_storage;
    int m_position = 0;
    bool m_writing = false;
};
