/*
 * Draws a month as day cells in a grid of seven columns and six rows, and turns clicks, double
 * clicks, keys and its context menu into signals. It is fed in one of two ways: setOccurrences
 * hands it every occurrence, and relayout cuts per-day summaries to the lines that fit;
 * setSummaries hands it summaries already cut to m_perDay lines. Either way m_occurrences holds
 * the summaries' occurrence lists laid end to end, and the cells' shown entries and m_selected
 * index into that list. relayout turns summaries into cells and must follow any change of days,
 * data or size.
 */
#include "planner/ui/PlannerMonthView.h"

#include "common/Clock.h"
#include "planner/ui/PlannerStyle.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

PlannerMonthView::PlannerMonthView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("monthView"));
    setFocusPolicy(Qt::StrongFocus);
    setMonth(Clock::current().today());
}

void PlannerMonthView::setMonth(const QDate &date)
{
    // Any date is normalised to the first of its month, so 5 March and 31 March give the same
    // grid.
    m_month = QDate(date.year(), date.month(), 1);
    const QList<QDate> days = PlannerLayout::monthDays(m_month);
    // A change of days drops only summary-fed data; with m_all set, relayout rebuilds the
    // summaries for the new days from it.
    if (days != m_days && !m_all) {
        // Summaries belong to their days: other days show nothing until theirs are read.
        m_summaries.clear();
        m_occurrences.clear();
        m_selected = -1;
    }
    m_days = days;
    relayout();
}

void PlannerMonthView::setOccurrences(const QList<PlannerOccurrence> &occurrences)
{
    m_all = occurrences;
    m_selected = -1;
    relayout();
}

void PlannerMonthView::setSummaries(const QList<PlannerDaySummary> &summaries, int perDay)
{
    // Clearing m_all switches to summary mode, so relayout keeps these summaries rather than
    // rebuilding them, and resizeEvent may ask for more lines.
    m_all.reset();
    m_summaries = summaries;
    m_perDay = perDay;
    m_occurrences.clear();
    for (const PlannerDaySummary &d : summaries)
        m_occurrences += d.first;
    m_selected = -1;
    relayout();
}

int PlannerMonthView::linesPerCell() const
{
    // Cell height less the day-number band, divided by the line height and rounded down, never
    // below one; a cell 100 pixels high gives (100 - 18) / 17 = 4 lines.
    return std::max(1, (cellRect(0).height() - DayNumberHeight) / LineHeight);
}

void PlannerMonthView::relayout()
{
    const int lines = linesPerCell();
    // In every-occurrence mode the summaries are re-cut to the lines that fit now, so a resize
    // changes how many each day lists.
    if (m_all) {
        m_summaries = PlannerLayout::daySummaries(*m_all, m_days, lines);
        m_occurrences.clear();
        for (const PlannerDaySummary &d : std::as_const(m_summaries))
            m_occurrences += d.first;
    }
    // Summaries that do not match the days one to one, as after setMonth cleared them, give bare
    // cells with no lines and no "+N".
    if (m_summaries.size() == m_days.size()) {
        m_cells = PlannerLayout::layoutMonth(m_summaries, lines);
    } else {
        m_cells.clear();
        for (const QDate &d : std::as_const(m_days))
            m_cells.append({d, {}, 0});
    }
    update();
}

void PlannerMonthView::resizeEvent(QResizeEvent *)
{
    relayout();
    // Summaries hold only m_perDay occurrences per day; when the cells now fit more, say 4 lines
    // against a perDay of 3, the owner is asked to read them again.
    if (!m_all && !m_summaries.isEmpty() && linesPerCell() > m_perDay)
        emit moreLinesNeeded();
}

QRect PlannerMonthView::cellRect(int cell) const
{
    // Integer division leaves the remainder pixels at the right and bottom outside every cell; a
    // width of 700 gives 100-pixel columns, and cell 9 lands in column 2 of row 1, at x = 200.
    const int w = width() / 7;
    const int h = (height() - WeekdayHeight) / 6;
    return QRect((cell % 7) * w, WeekdayHeight + (cell / 7) * h, w, h);
}

QRect PlannerMonthView::lineRect(int cell, int line) const
{
    const QRect c = cellRect(cell);
    // Lines stack below the day number, inset two pixels on each side, one pixel shorter than
    // LineHeight to leave a gap between neighbours.
    return QRect(c.left() + 2, c.top() + DayNumberHeight + line * LineHeight, c.width() - 4, LineHeight - 1);
}

int PlannerMonthView::cellAt(const QPoint &pos) const
{
    for (int c = 0; c < m_cells.size(); ++c)
        if (cellRect(c).contains(pos))
            return c;
    return -1;
}

int PlannerMonthView::occurrenceAt(const QPoint &pos, bool *overflow) const
{
    if (overflow)
        *overflow = false;
    const int c = cellAt(pos);
    if (c < 0)
        return -1;
    const auto &cell = m_cells[c];
    for (int line = 0; line < cell.shown.size(); ++line)
        if (lineRect(c, line).contains(pos))
            return cell.shown[line];
    // The "+N" text is drawn on the line right after the last shown one, so that is the rectangle
    // tested.
    if (overflow && cell.hidden > 0 && lineRect(c, int(cell.shown.size())).contains(pos))
        *overflow = true;
    return -1;
}

void PlannerMonthView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const int w = width() / 7;
    for (int d = 0; d < 7; ++d) {
        const QRect r(d * w, 0, w, WeekdayHeight);
        p.fillRect(r, palette().window());
        p.setPen(d >= 5 ? QColor(Qt::red) : QColor(Qt::black));
        p.drawText(r, Qt::AlignCenter, PlannerStyle::weekdayName(m_days.value(d)));
    }
    const QDate today = Clock::current().today();
    for (int c = 0; c < m_cells.size(); ++c) {
        const QRect r = cellRect(c);
        const QDate date = m_cells[c].date;
        const bool inMonth = date.month() == m_month.month();
        if (!inMonth)
            p.fillRect(r, QColor(0xf0, 0xf0, 0xf0));
        if (date == today)
            p.fillRect(QRect(r.left(), r.top(), r.width(), DayNumberHeight), QColor(0xff, 0xe8, 0xa0));
        p.setPen(QColor(0xc8, 0xc8, 0xc8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        const bool weekend = date.dayOfWeek() >= 6;
        if (inMonth)
            p.setPen(weekend ? QColor(Qt::red) : QColor(Qt::black));
        else
            p.setPen(weekend ? QColor(0xf0, 0xa0, 0xa0) : QColor(0xa0, 0xa0, 0xa0));
        // The first day of each month also names the month, e.g. "4月1日", marking where a month
        // starts among the greyed neighbours.
        const QString number = date.day() == 1 ? QStringLiteral("%1月%2日").arg(date.month()).arg(date.day())
                                               : QString::number(date.day());
        p.drawText(QRect(r.left() + 3, r.top(), r.width() - 6, DayNumberHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   number);
        const auto &cell = m_cells[c];
        for (int line = 0; line < cell.shown.size(); ++line) {
            const PlannerOccurrence &o = m_occurrences[cell.shown[line]];
            const QRect lr = lineRect(c, line);
            p.setPen(cell.shown[line] == m_selected ? QPen(palette().highlight().color(), 2) : QPen(Qt::NoPen));
            p.setBrush(PlannerStyle::categoryColor(o.event.category));
            p.drawRect(lr);
            p.setPen(Qt::black);
            QString text = o.event.description;
            // The start time is shown only on the day a timed occurrence starts; a day it merely
            // continues into shows the bare description.
            if (!PlannerLayout::inAllDayStrip(o) && o.start.date() == date)
                text = o.start.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + text;
            p.drawText(lr.adjusted(3, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, lr.width() - 5));
        }
        if (cell.hidden > 0) {
            p.setPen(QColor(0x20, 0x50, 0xa0));
            p.drawText(lineRect(c, int(cell.shown.size())), Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("+%1").arg(cell.hidden));
        }
    }
}

void PlannerMonthView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    // Any button moves the selection, a right press included, and a press on empty space clears it
    // to -1.
    const int index = occurrenceAt(event->position().toPoint());
    if (index != m_selected) {
        m_selected = index;
        update();
    }
    const int c = cellAt(event->position().toPoint());
    // The left button reports the day even when the press landed on an occurrence.
    if (event->button() == Qt::LeftButton && c >= 0)
        emit dateChosen(m_cells[c].date);
}

void PlannerMonthView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    bool overflow = false;
    const int index = occurrenceAt(pos, &overflow);
    if (index >= 0) {
        emit editRequested(m_occurrences[index]);
        return;
    }
    const int c = cellAt(pos);
    if (c < 0)
        return;
    const QDate date = m_cells[c].date;
    // Both the day-number band and the "+N" line open the day instead of creating an event.
    if (overflow || pos.y() < cellRect(c).top() + DayNumberHeight) {
        emit dayRequested(date);
        return;
    }
    // An empty place of a day: a new event in the morning of that day.
    const QDateTime start(date, QTime(9, 0));
    emit createRequested(start, start.addSecs(PlannerLayout::SlotMinutes * 60), false);
}

void PlannerMonthView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && m_selected >= 0) {
        emit deleteRequested(m_occurrences[m_selected]);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_selected >= 0) {
        emit editRequested(m_occurrences[m_selected]);
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlannerMonthView::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = occurrenceAt(event->pos());
    // A right click moves or clears the selection before the menu opens, even outside any cell.
    m_selected = index;
    update();
    const int c = cellAt(event->pos());
    if (c < 0)
        return;
    QMenu menu(this);
    QAction *create = menu.addAction(QStringLiteral("新建日程(&N)"));
    QAction *edit = menu.addAction(QStringLiteral("编辑(&E)"));
    QAction *remove = menu.addAction(QStringLiteral("删除(&D)"));
    edit->setEnabled(index >= 0);
    remove->setEnabled(index >= 0);
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == create) {
        const QDateTime start(m_cells[c].date, QTime(9, 0));
        emit createRequested(start, start.addSecs(PlannerLayout::SlotMinutes * 60), false);
    } else if (chosen == edit) {
        emit editRequested(m_occurrences[index]);
    } else if (chosen == remove) {
        emit deleteRequested(m_occurrences[index]);
    }
}
