#pragma once

#include "customers/FollowUps.h"

#include <QDialog>
#include <QVariantMap>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "备忘记事": one memo of a customer, with a file it refers to. Arguments: customId (a new memo of that
// customer) or historyId (an existing one). The window stays open after a save, for "新增"; it closes
// Accepted when something was saved. Memos have no reminder.
class TFEditSRemark : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditSRemark(const QVariantMap &args = {}, QWidget *parent = nullptr);

    qint64 historyId() const { return m_note.id; }
    qint64 customId() const { return m_note.customId; }

    QLineEdit *customerEdit() const { return m_customer; }
    QLineEdit *dateEdit() const { return m_date; }
    QLineEdit *subjectEdit() const { return m_subject; }
    QPlainTextEdit *contentEdit() const { return m_content; }
    QLineEdit *fileEdit() const { return m_file; }
    QPushButton *button(const QString &objectName) const;

    void done(int result) override;

public slots:
    void BB_appendClick();
    bool BB_saveClick();
    void BB_browseClick();
    void BB_fileClick();

private:
    void showNote(const FollowUps::Note &note);

    FollowUps::Note m_note;
    bool m_saved = false;
    QLineEdit *m_customer;
    QLineEdit *m_date;
    QLineEdit *m_subject;
    QPlainTextEdit *m_content;
    QLineEdit *m_file;
};
