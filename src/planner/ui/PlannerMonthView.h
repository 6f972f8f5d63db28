#pragma once

#include "planner/PlannerLayout.h"

#include <QWidget>
#include <optional>

// The month view: six Monday-first weeks, each day listing as many occurrences as fit and "+N" for the rest.
class PlannerMonthView : public QWidget
{
    Q_OBJECT
public:
    explicit PlannerMonthView(QWidget *parent = nullptr);

    // Shows the month holding date.
    void setMonth(const QDate &date);
    QDate month() const { return m_month; }
    QList<QDate> days() const { return m_days; }
    // Every occurrence of the shown days; the view picks what its cells list.
    void setOccurrences(const QList<PlannerOccurrence> &occurrences);
    // Only what the cells list: per day the count and the first perDay occurrences in the cells' order.
    void setSummaries(const QList<PlannerDaySummary> &summaries, int perDay);
    // How many occurrences a cell can list at the current size.
    int linesPerCell() const;
    QList<PlannerLayout::MonthCell> cells() const { return m_cells; }

    // The rectangle of a day's cell and of the line of a listed occurrence in it (empty when not listed).
    QRect cellRect(int cell) const;
    QRect lineRect(int cell, int line) const;

signals:
    void createRequested(const QDateTime &start, const QDateTime &end, bool allDay);
    void editRequested(const PlannerOccurrence &occurrence);
    void deleteRequested(const PlannerOccurrence &occurrence);
    // A day's number or its "+N" was double-clicked: show that day.
    void dayRequested(const QDate &date);
    void dateChosen(const QDate &date);
    // The cells grew past the occurrences the summaries hold: they need to be read again.
    void moreLinesNeeded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    static constexpr int WeekdayHeight = 22;
    static constexpr int DayNumberHeight = 18;
    static constexpr int LineHeight = 17;

    void relayout();
    int cellAt(const QPoint &pos) const;
    // The occurrence on the line under pos, or -1; overflow set when it is the "+N" line.
    int occurrenceAt(const QPoint &pos, bool *overflow = nullptr) const;

    QDate m_month;
    QList<QDate> m_days;
    // The summaries' occurrences laid end to end; the cells index into them.
    QList<PlannerOccurrence> m_occurrences;
    QList<PlannerDaySummary> m_summaries;
    // Set when the view was given every occurrence rather than summaries.
    std::optional<QList<PlannerOccurrence>> m_all;
    int m_perDay = 0;
    QList<PlannerLayout::MonthCell> m_cells;
    int m_selected = -1;
};
