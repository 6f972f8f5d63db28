#pragma once

#include "telephony/MobilePhonebook.h"

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;

// "手机电话簿管理": the downloaded phonebook (S_MobilePB). Entries are found by name or number, changed or
// deleted on the phone, sent an SMS, copied into a new customer record or all saved as customers. Argument:
// title (the main window's "管理手机电话簿").
class TFManPB : public QDialog
{
    Q_OBJECT
public:
    enum Column { StorageColumn, PositionColumn, NumberColumn, NameColumn, CarrierColumn };

    explicit TFManPB(const QVariantMap &args = {}, QWidget *parent = nullptr);
    ~TFManPB() override;

    DataGrid *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QLabel *countLabel() const { return m_count; }
    QComboBox *findField() const { return m_findField; }
    QLineEdit *findText() const { return m_findText; }
    QPushButton *button(const char *name) const;
    // The entry shown in a model row.
    MobilePhonebook::Entry entryAt(int row) const;
    // Rereads S_MobilePB.
    void reload();

public slots:
    void BB_findClick();
    void BB_editClick();
    void BB_deleteClick();
    void BB_smsClick();
    void BB_copyClick();
    void BB_saveAllClick();
    void BB_exportClick();

signals:
    // The deletion's writes are done (tests wait for it).
    void deleted(int count);

private:
    void setRow(int row, const MobilePhonebook::Entry &entry);
    void showCount();

    DataGrid *m_grid;
    QStandardItemModel *m_model;
    QLabel *m_count;
    QComboBox *m_findField;
    QLineEdit *m_findText;
    bool m_busy = false;
};
