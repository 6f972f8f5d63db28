#pragma once

#include "customers/FollowUps.h"

#include <QDialog>
#include <QVariantMap>

class LunarDateBoxes;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// "特别提醒": one special notice of a customer, a date remembered once or every year on the solar or the
// lunar calendar. Arguments: customId (a new notice of that customer) or historyId (an existing one).
// The window stays open after a save, for "新增"; it closes Accepted when something was saved.
class TFEditSNotice : public QDialog
{
    Q_OBJECT
public:
    explicit TFEditSNotice(const QVariantMap &args = {}, QWidget *parent = nullptr);

    qint64 historyId() const { return m_note.id; }
    qint64 customId() const { return m_note.customId; }

    QLineEdit *customerEdit() const { return m_customer; }
    QLineEdit *subjectEdit() const { return m_subject; }
    QPlainTextEdit *contentEdit() const { return m_content; }
    QLineEdit *dateEdit() const { return m_date; }
    LunarDateBoxes *lunarBoxes() const { return m_lunar; }
    QSpinBox *daysBox() const { return m_days; }
    QComboBox *typeBox() const { return m_type; }
    QPushButton *button(const QString &objectName) const;

    void done(int result) override;

public slots:
    void BB_appendClick();
    bool BB_saveClick();
    void BB_cnCalClick();

private:
    void showNote(const FollowUps::Note &note);

    FollowUps::Note m_note;
    bool m_saved = false;
    QLineEdit *m_customer;
    QLineEdit *m_subject;
    QPlainTextEdit *m_content;
    QLineEdit *m_date;
    LunarDateBoxes *m_lunar;
    QSpinBox *m_days;
    QComboBox *m_type;
};
