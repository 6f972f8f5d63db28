#pragma once

#include "customers/FollowUps.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

// Adds or edits one follow-up, special reminder or memo of a customer from the customer editor's lower
// pages; Accepted after a successful save, noteId() then holds the row's key.
class CustomerNoteDialog : public QDialog
{
    Q_OBJECT
public:
    // A new row of that kind for the customer.
    CustomerNoteDialog(qint64 customId, FollowUps::Kind kind, QWidget *parent = nullptr);
    // An existing row.
    explicit CustomerNoteDialog(qint64 noteId, QWidget *parent = nullptr);

    qint64 noteId() const { return m_note.id; }
    QLineEdit *timeEdit() const { return m_time; }
    QLineEdit *whoEdit() const { return m_who; }
    QLineEdit *subjectEdit() const { return m_subject; }
    QLineEdit *howEdit() const { return m_how; }
    QPlainTextEdit *contentEdit() const { return m_content; }
    QCheckBox *doneBox() const { return m_done; }
    QLineEdit *nextTimeEdit() const { return m_next; }
    QLineEdit *nextContentEdit() const { return m_nextContent; }

public slots:
    bool BB_saveClick();

private:
    void build();

    FollowUps::Note m_note;
    QLineEdit *m_time = nullptr;
    QLineEdit *m_who = nullptr;
    QLineEdit *m_subject = nullptr;
    QLineEdit *m_how = nullptr;
    QPlainTextEdit *m_content = nullptr;
    QCheckBox *m_done = nullptr;
    QLineEdit *m_next = nullptr;
    QLineEdit *m_nextContent = nullptr;
};
