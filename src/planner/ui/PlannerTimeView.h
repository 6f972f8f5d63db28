#pragma once

#include "planner/PlannerLayout.h"

#include <QAbstractScrollArea>
#include <QDateTime>
#include <QList>

// The day and week views: a column per day, 30-minute rows, the all-day strip above them. Paints what
// PlannerLayout places; moving and resizing by mouse are reported as changed events for the window to store.
class PlannerTimeView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit PlannerTimeView(QWidget *parent = nullptr);

    // The columns; oneDay labels a single column with the long date.
    void setDays(const QList<QDate> &days);
    QList<QDate> days() const { return m_days; }
    void setOccurrences(const QList<PlannerOccurrence> &occurrences);
    QList<PlannerOccurrence> occurrences() const { return m_occurrences; }

    // The viewport point at the top of the given time's row in its column (its middle across); null when the
    // date has no column. For scripts and tests as much as for scrolling.
    QPoint pointAt(const QDateTime &time) const;
    // Where an occurrence of the grid is drawn, in viewport coordinates (empty when not in the grid).
    QRect occurrenceRect(int index) const;
    void scrollToTime(const QTime &time);
    int selectedIndex() const { return m_selected; }
    QWidget *header() const { return m_header; }

signals:
    void createRequested(const QDateTime &start, const QDateTime &end, bool allDay);
    void editRequested(const PlannerOccurrence &occurrence);
    void deleteRequested(const PlannerOccurrence &occurrence);
    // A drag ended: the occurrence is to start and end at these times.
    void moveRequested(const PlannerOccurrence &occurrence, const QDateTime &start, const QDateTime &end);
    void dateChosen(const QDate &date);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Drag { None, Pending, Move, Resize };
    static constexpr int TimeGutter = 52;
    static constexpr int SlotHeight = 22;
    static constexpr int LabelHeight = 24;
    static constexpr int StripRowHeight = 20;

    PlannerLayout::TimeGeometry geometry() const;
    int gridHeight() const { return SlotHeight * PlannerLayout::MinutesPerDay / PlannerLayout::SlotMinutes; }
    void relayout();
    void updateScrollBar();
    int itemAt(const QPoint &viewportPos, bool *onBottomEdge = nullptr) const;
    int stripItemAt(const QPoint &headerPos) const;
    QRect stripRect(const PlannerLayout::AllDayItem &item) const;
    void paintHeader(QPainter &p);
    void paintItem(QPainter &p, const QRectF &r, const PlannerOccurrence &o, bool selected) const;
    void select(int index);

    QWidget *m_header = nullptr;
    QList<QDate> m_days;
    QList<PlannerOccurrence> m_occurrences;
    PlannerLayout::TimeGrid m_grid;
    int m_selected = -1;

    Drag m_drag = Drag::None;
    int m_dragIndex = -1;
    QPoint m_pressPos;
    QDateTime m_previewStart;
    QDateTime m_previewEnd;
};
