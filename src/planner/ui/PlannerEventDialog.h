#pragma once

#include "planner/PlannerEvent.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

// "日程": edits one event and, on OK, stores it through the event store (added when it has no identifier yet).
// Accepted only when something was stored; an end not after the start is refused with a message.
class PlannerEventDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PlannerEventDialog(const PlannerEvent &event, QWidget *parent = nullptr);

    // The event as the controls describe it (with the stored identifier after OK).
    PlannerEvent event() const;

    QLineEdit *descriptionEdit() const { return m_description; }
    QDateTimeEdit *startEdit() const { return m_start; }
    QDateTimeEdit *endEdit() const { return m_end; }
    QCheckBox *allDayBox() const { return m_allDay; }
    QComboBox *categoryBox() const { return m_category; }
    QCheckBox *alarmBox() const { return m_alarm; }
    QSpinBox *advanceEdit() const { return m_advance; }
    QComboBox *advanceUnitBox() const { return m_advanceUnit; }
    QComboBox *repeatBox() const { return m_repeat; }
    QSpinBox *intervalEdit() const { return m_interval; }
    QDateEdit *repeatEndEdit() const { return m_repeatEnd; }
    QPlainTextEdit *notesEdit() const { return m_notes; }

public slots:
    void BB_okClick();

private:
    void updateEnabled();

    PlannerEvent m_event;
    QDateTime m_shownStart; // where the end's distance is counted from
    QLineEdit *m_description;
    QDateTimeEdit *m_start;
    QDateTimeEdit *m_end;
    QCheckBox *m_allDay;
    QComboBox *m_category;
    QCheckBox *m_alarm;
    QSpinBox *m_advance;
    QComboBox *m_advanceUnit;
    QComboBox *m_repeat;
    QSpinBox *m_interval;
    QDateEdit *m_repeatEnd;
    QPlainTextEdit *m_notes;
};
