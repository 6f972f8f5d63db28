#pragma once

#include "telephony/ReceivedSms.h"

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPushButton;

// "接收的短信": the messages downloaded from the phone with their filters; unread ones bold until clicked.
// View, reply to and forward them, delete them, look up or add the sender as a customer, export and print
// (the last two refused under right L5). Arg "title" replaces the caption (the main window's "查询接收到的短信");
// arg "mobileNo" shows only that number's messages (the customer editor's "已收短信").
class TFRecieveSms : public QDialog
{
    Q_OBJECT
public:
    explicit TFRecieveSms(const QVariantMap &args = {}, QWidget *parent = nullptr);

    PagedQueryModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    // What the boxes ask for now.
    ReceivedSms::Filter filter() const;
    // Writes the chosen rows (all when at most one is chosen) to the file; false when refused (right L5) or
    // failed (the reason is shown).
    bool exportTo(const QString &path);
    // Prints the grid; false when refused (right L5).
    bool print();

public slots:
    void BB_queryClick();
    void BB_replyClick();
    void BB_forwardClick();
    void BB_deleteClick();
    void BB_exportClick();
    void BB_printClick();
    void BB_viewCustomerClick();
    void BB_copyCustomerClick();
    void DBG_smsClick(const QModelIndex &index);
    void DBG_smsDblClick(int row);

protected:
    void done(int result) override;

private:
    void reread();
    QList<qint64> chosenIds() const;
    void openSender(const QVariantMap &args);
    void markRead(int row);

    QLineEdit *m_content;
    QCheckBox *m_fromTick;
    QCheckBox *m_toTick;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_name;
    QLineEdit *m_nodeName;
    QLineEdit *m_company;
    QLineEdit *m_mobileNo;
    PagedQueryModel *m_model;
    DataGrid *m_grid;
    QLabel *m_count;
};
