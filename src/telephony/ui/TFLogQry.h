#pragma once

#include "telephony/SmsLog.h"

#include <QDialog>
#include <QVariantMap>

class DataGrid;
class PagedQueryModel;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "查询已发短信": the log of sending attempts with its filters; view, reply to, forward and resend messages,
// delete log rows, export and print (the last two refused under right L5). Arg "mobileNo" shows only that
// number's attempts (the customer editor's "已发短信").
class TFLogQry : public QDialog
{
    Q_OBJECT
public:
    explicit TFLogQry(const QVariantMap &args = {}, QWidget *parent = nullptr);

    PagedQueryModel *model() const { return m_model; }
    DataGrid *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    // What the boxes ask for now.
    SmsLog::Filter filter() const;
    // Writes the chosen rows (all when at most one is chosen) to the file; false when refused (right L5) or
    // failed (the reason is shown).
    bool exportTo(const QString &path);
    // Prints the grid; false when refused (right L5) or cancelled.
    bool print();

public slots:
    void BB_queryClick();
    void BB_replyClick();
    void BB_forwardClick();
    void BB_resendClick();
    void BB_deleteClick();
    void BB_clearAllClick();
    void BB_exportClick();
    void BB_printClick();
    void DBG_logDblClick(int row);

protected:
    void done(int result) override;

private:
    void reread();
    void showCount();
    QList<qint64> chosenIds() const;
    void openSender(const QVariantMap &args);

    QLineEdit *m_mobileNo;
    QComboBox *m_success;
    QCheckBox *m_fromTick;
    QCheckBox *m_toTick;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLineEdit *m_name;
    QLineEdit *m_nodeName;
    QLineEdit *m_smsInfo;
    PagedQueryModel *m_model;
    DataGrid *m_grid;
    QLabel *m_count;
    SmsLog::Filter m_shown; // the filter of the rows on the grid
};
