#pragma once

#include "planner/NoticeTexts.h"

#include <QWidget>

class NoticeList;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

// The notices window: the pending reminders of the planner's notice list with how far off they are. From here
// the user opens the record behind a reminder, clears it, snoozes it, or sends the customers an SMS. It has
// its own task-bar button, is destroyed when closed (the list stays with the planner window) and is built
// again at the next alert.
class TFNoticeWin : public QWidget
{
    Q_OBJECT
public:
    // Grid columns; the first four are hidden.
    enum Column { ColId, ColKind, ColKey, ColStart, ColSubject, ColDue, ColumnCount };

    explicit TFNoticeWin(NoticeList *list, QWidget *parent = nullptr);
    ~TFNoticeWin() override;

    // After an alert: lists the notice list, shows the window (unless minimised), selects the first row and
    // flashes; hides when nothing is left.
    void fill();
    // Another window opened: lists the notice list with the quieter texts and steps aside, minimised.
    void rebuildMinimized();
    // The list changed under the window (reminders rewritten): lists it again without drawing attention.
    void relist();

    QTableWidget *grid() const { return m_grid; }
    QPushButton *button(const QString &objectName) const;
    QComboBox *pauseBox() const { return m_pause; }
    QLabel *subjectLabel() const { return m_subject; }
    QLabel *startLabel() const { return m_start; }
    QAction *smsAction() const { return m_sms; }
    // The identifiers of the selected rows, in grid order.
    QList<qint64> selectedIds() const;

public slots:
    void BB_handleClick();
    void BB_openClick();
    void BB_clearClick();
    void BB_clearAllClick();
    void BB_snoozeClick();
    void N_smsClick();
    void gridDblClick();

signals:
    // The store changed (cleared, snoozed or edited events): the planner's views read again.
    void eventsChanged();

private:
    void listRows(NoticeTexts::Mode mode);
    void showCurrent();
    void clearIds(const QList<qint64> &ids);
    int currentRow() const;
    QString cell(int row, int column) const;
    void openGridMenu(const QPoint &pos);

    NoticeList *m_list;
    QTableWidget *m_grid;
    QLabel *m_subject;
    QLabel *m_start;
    QComboBox *m_pause;
    QMenu *m_menu;
    QAction *m_sms;
    QList<QPushButton *> m_buttons;
};
