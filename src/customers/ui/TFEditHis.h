#pragma once

#include "customers/FollowUps.h"

#include <QDialog>
#include <QVariantMap>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// The follow-up editor. Arguments: customId (a new follow-up of that customer) or historyId (an existing
// row, EditState), title. Accepted after a save; historyId() then names the saved row. A failed save keeps
// the input and the state, so that saving again writes one row.
class TFEditHis : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditHis(const QVariantMap &args = {}, QWidget *parent = nullptr);

    void EditState(qint64 historyId);
    qint64 historyId() const { return m_note.id; }
    qint64 customId() const { return m_note.customId; }
    bool isModified() const { return m_modified; }
    // Another customer for the row (the customer box's choice).
    void setCustomer(qint64 customId);

    QLineEdit *customerEdit() const { return m_customer; }
    QLineEdit *recTimeEdit() const { return m_recTime; }
    QLineEdit *whoDoEdit() const { return m_whoDo; }
    QComboBox *subjectBox() const { return m_subject; }
    QComboBox *howDoBox() const { return m_howDo; }
    QComboBox *nextContentBox() const { return m_nextContent; }
    QPlainTextEdit *contentEdit() const { return m_content; }
    QCheckBox *doneBox() const { return m_done; }
    QLineEdit *nextTimeEdit() const { return m_nextTime; }
    QLabel *alarmLabel() const { return m_alarm; }
    QProgressBar *intervalBar() const { return m_interval; }
    QPushButton *button(const QString &objectName) const;

public slots:
    void BB_appendClick();
    bool BB_saveClick();
    void BB_customerClick();
    // The quick buttons: the registration date (today when empty) plus that many days, at midnight.
    void setNextAfter(int days);
    // Opens the customer editor on the row's customer.
    void customerDoubleClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showNote(const FollowUps::Note &note);
    void nextTimeEdited();
    void editList(QComboBox *box, const QString &title, const QString &fileName);
    void markModified();

    FollowUps::Note m_note;
    bool m_modified = false;
    bool m_loading = false;
    QLineEdit *m_customer;
    QLineEdit *m_recTime;
    QLineEdit *m_whoDo;
    QComboBox *m_subject;
    QComboBox *m_howDo;
    QComboBox *m_nextContent;
    QPlainTextEdit *m_content;
    QCheckBox *m_done;
    QLineEdit *m_nextTime;
    QLabel *m_alarm;
    QProgressBar *m_interval;
};
