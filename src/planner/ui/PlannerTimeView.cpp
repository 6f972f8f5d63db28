/*
 * Shows a run of days as columns of time slots under a header of day labels and all-day strips,
 * and turns mouse and key input into create, edit, delete, move and date signals. relayout runs
 * PlannerLayout::layoutTimeGrid over m_occurrences and m_days into m_grid, whose timed pieces and
 * strip items refer to occurrences by index, then sizes the header and scroll range. The header is
 * a child widget whose paint and mouse events arrive through eventFilter. A drag starts in
 * mousePressEvent, updates the preview times in mouseMoveEvent and ends in mouseReleaseEvent,
 * which may emit moveRequested.
 */
#include "planner/ui/PlannerTimeView.h"

#include "common/Clock.h"
#include "planner/ui/PlannerStyle.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Minutes since midnight, 7:00 to 17:00; slots in this range are filled white, the others tinted.
constexpr int ActiveFrom = 7 * 60; // the working hours shown lighter
constexpr int ActiveTo = 17 * 60;
constexpr int EdgeGrab = 5; // pixels above an item's bottom edge that resize instead of move
} // namespace

PlannerTimeView::PlannerTimeView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_header(new QWidget(this))
{
    setObjectName(QStringLiteral("timeView"));
    m_header->setObjectName(QStringLiteral("timeViewHeader"));
    // The header sits in the top margin relayout reserves above the viewport; its painting and
    // clicks go through eventFilter.
    m_header->installEventFilter(this);
    m_header->setMouseTracking(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One arrow step scrolls exactly one slot.
    verticalScrollBar()->setSingleStep(SlotHeight);
    // Tracking lets mouseMoveEvent run with no button held, to show the resize cursor over an
    // item's bottom edge.
    viewport()->setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    relayout();
}

void PlannerTimeView::setDays(const QList<QDate> &days)
{
    m_days = days;
    relayout();
}

void PlannerTimeView::setOccurrences(const QList<PlannerOccurrence> &occurrences)
{
    // Keep the selection on the same occurrence when it is still shown.
    qint64 selectedId = 0;
    QDateTime selectedStart;
    if (m_selected >= 0 && m_selected < m_occurrences.size()) {
        selectedId = m_occurrences[m_selected].event.id;
        selectedStart = m_occurrences[m_selected].start;
    }
    m_occurrences = occurrences;
    m_selected = -1;
    for (int i = 0; i < m_occurrences.size() && selectedId; ++i)
        if (m_occurrences[i].event.id == selectedId && m_occurrences[i].start == selectedStart)
            m_selected = i;
    // The new list may put other occurrences at the dragged index, so a drag in progress is
    // dropped.
    m_drag = Drag::None;
    relayout();
}

PlannerLayout::TimeGeometry PlannerTimeView::geometry() const
{
    PlannerLayout::TimeGeometry g;
    g.left = TimeGutter;
    // The grid is shifted up by the scroll position, so rectangles from this geometry are in
    // viewport coordinates.
    g.top = -verticalScrollBar()->value();
    // With no days a width of 1.0 keeps divisions by dayWidth finite.
    g.dayWidth = m_days.isEmpty() ? 1.0 : double(viewport()->width() - TimeGutter) / m_days.size();
    g.slotHeight = SlotHeight;
    return g;
}

void PlannerTimeView::relayout()
{
    m_grid = PlannerLayout::layoutTimeGrid(m_occurrences, m_days);
    // At least one strip row is kept so the "全天" label has room even when no all-day item is
    // shown.
    const int rows = std::max(m_grid.allDayRows, 1);
    const int headerHeight = LabelHeight + rows * StripRowHeight + 4;
    // The margin pushes the viewport down; the header is then placed over it with the viewport's
    // left and width, so its columns line up with the grid's.
    setViewportMargins(0, headerHeight, 0, 0);
    const QRect vg = viewport()->geometry();
    m_header->setGeometry(vg.left(), frameWidth(), vg.width(), headerHeight);
    // The viewport's height changed with the margin, so the scroll range and page step are set
    // again.
    updateScrollBar();
    m_header->update();
    viewport()->update();
}

void PlannerTimeView::updateScrollBar()
{
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range covers only the part of the grid that does not fit; a grid shorter than the
    // viewport gives a range of 0.
    verticalScrollBar()->setRange(0, std::max(0, gridHeight() - viewport()->height()));
}

void PlannerTimeView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void PlannerTimeView::scrollContentsBy(int, int)
{
    // dx and dy are ignored: painting reads the scroll value through geometry(), so a full repaint
    // is enough.
    viewport()->update();
}

void PlannerTimeView::scrollToTime(const QTime &time)
{
    // Integer division rounds the time down to the start of its slot before it becomes pixels.
    verticalScrollBar()->setValue((time.hour() * 60 + time.minute()) / PlannerLayout::SlotMinutes * SlotHeight);
}

QPoint PlannerTimeView::pointAt(const QDateTime &time) const
{
    const int day = int(m_days.indexOf(time.date()));
    // A date not among the shown days gives a null point.
    if (day < 0)
        return {};
    const PlannerLayout::TimeGeometry g = geometry();
    const double minute = time.time().hour() * 60 + time.time().minute();
    return QPoint(int(g.left + (day + 0.5) * g.dayWidth),
                  int(g.top + minute * g.slotHeight / PlannerLayout::SlotMinutes));
}

QRect PlannerTimeView::occurrenceRect(int index) const
{
    const PlannerLayout::TimeGeometry g = geometry();
    QRectF r;
    // An occurrence crossing midnight has one piece per day and only the first is kept; an all-day
    // or unshown occurrence gives a null rectangle.
    for (const auto &item : m_grid.timed)
        if (item.index == index)
            r = r.isNull() ? PlannerLayout::timedRect(item, g) : r; // the first piece is the one to grab
    return r.toAlignedRect();
}

QRect PlannerTimeView::stripRect(const PlannerLayout::AllDayItem &item) const
{
    const PlannerLayout::TimeGeometry g = geometry();
    // Strip items are in header coordinates, with no scroll offset: they span from the first to
    // the last day's column, inset two pixels, one row each below the labels.
    const int x1 = int(g.left + item.firstDay * g.dayWidth) + 2;
    const int x2 = int(g.left + (item.lastDay + 1) * g.dayWidth) - 2;
    return QRect(x1, LabelHeight + item.row * StripRowHeight + 1, x2 - x1, StripRowHeight - 2);
}

int PlannerTimeView::itemAt(const QPoint &pos, bool *onBottomEdge) const
{
    const PlannerLayout::TimeGeometry g = geometry();
    // Later items are painted over earlier ones, so look from the top of the pile.
    for (int k = int(m_grid.timed.size()) - 1; k >= 0; --k) {
        const QRectF r = PlannerLayout::timedRect(m_grid.timed[k], g);
        if (r.contains(pos)) {
            if (onBottomEdge)
                *onBottomEdge = !m_grid.timed[k].continuesAfter && pos.y() >= r.bottom() - EdgeGrab;
            return m_grid.timed[k].index;
        }
    }
    return -1;
}

int PlannerTimeView::stripItemAt(const QPoint &pos) const
{
    for (const auto &item : m_grid.allDay)
        if (stripRect(item).contains(pos))
            return item.index;
    return -1;
}

void PlannerTimeView::select(int index)
{
    if (m_selected == index)
        return;
    m_selected = index;
    // The selection may be in the grid or in the strip, so both are repainted.
    viewport()->update();
    m_header->update();
}

void PlannerTimeView::paintItem(QPainter &p, const QRectF &r, const PlannerOccurrence &o, bool selected) const
{
    const QRectF box = r.adjusted(1, 1, -1, -1);
    p.setPen(selected ? QPen(palette().highlight().color(), 2) : QPen(QColor(0x70, 0x70, 0x70)));
    p.setBrush(PlannerStyle::categoryColor(o.event.category));
    p.drawRect(box);
    p.setPen(Qt::black);
    QString text = o.event.description;
    // Strip items show only the description; the others are prefixed with their start time.
    if (!PlannerLayout::inAllDayStrip(o))
        text = o.start.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + text;
    const QRectF textBox = box.adjusted(3, 1, -2, -1);
    // A short item keeps its one line readable to the edge; a taller one wraps.
    if (textBox.height() < 2 * p.fontMetrics().lineSpacing())
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(text, Qt::ElideRight, int(textBox.width())));
    else
        p.drawText(textBox, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void PlannerTimeView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const PlannerLayout::TimeGeometry g = geometry();
    const int w = viewport()->width();
    p.fillRect(viewport()->rect(), QColor(0xf2, 0xf2, 0xf2));
    const QColor line(0xd0, 0xd0, 0xd0);
    const QColor halfLine(0xe6, 0xe6, 0xe6);
    const int slotCount = PlannerLayout::MinutesPerDay / PlannerLayout::SlotMinutes;
    for (int s = 0; s < slotCount; ++s) {
        const int y = int(g.top) + s * SlotHeight;
        // Slots wholly above or below the visible part are skipped.
        if (y + SlotHeight < 0 || y > viewport()->height())
            continue;
        const int minute = s * PlannerLayout::SlotMinutes;
        const bool active = minute >= ActiveFrom && minute < ActiveTo;
        p.fillRect(QRect(TimeGutter, y, w - TimeGutter, SlotHeight),
                   active ? QColor(Qt::white) : QColor(0xee, 0xee, 0xe2));
        // Lines on the hour are darker than those between, and only they get a zero-padded label
        // in the gutter, e.g. "07:00".
        p.setPen(minute % 60 == 0 ? line : halfLine);
        p.drawLine(TimeGutter, y, w, y);
        if (minute % 60 == 0) {
            p.setPen(QColor(0x40, 0x40, 0x40));
            p.drawText(QRect(0, y, TimeGutter - 6, SlotHeight), Qt::AlignRight | Qt::AlignTop,
                       QStringLiteral("%1:00").arg(minute / 60, 2, 10, QLatin1Char('0')));
        }
    }
    p.setPen(line);
    // days + 1 lines, so both sides of every column are drawn.
    for (int d = 0; d <= m_days.size(); ++d) {
        const int x = int(g.left + d * g.dayWidth);
        p.drawLine(x, 0, x, viewport()->height());
    }
    for (const auto &item : m_grid.timed) {
        if (m_drag == Drag::Move && item.index == m_dragIndex)
            continue; // drawn where the mouse takes it instead
        paintItem(p, PlannerLayout::timedRect(item, g), m_occurrences[item.index], item.index == m_selected);
    }
    // During a resize the occurrence stays at its old place with the preview drawn over it; during
    // a move only the preview shows; Pending draws nothing extra.
    if ((m_drag == Drag::Move || m_drag == Drag::Resize) && m_dragIndex >= 0) {
        // The preview: the occurrence at its new place, as one piece per visible day.
        PlannerOccurrence o = m_occurrences[m_dragIndex];
        o.start = m_previewStart;
        o.end = m_previewEnd;
        // Laying out the single changed copy splits it as real data would, so a preview crossing
        // midnight shows a piece on each visible day.
        const auto preview = PlannerLayout::layoutTimeGrid({o}, m_days);
        p.setOpacity(0.75);
        for (const auto &item : preview.timed)
            paintItem(p, PlannerLayout::timedRect(item, g), o, true);
        p.setOpacity(1);
    }
}

void PlannerTimeView::paintHeader(QPainter &p)
{
    const PlannerLayout::TimeGeometry g = geometry();
    const QRect all = m_header->rect();
    p.fillRect(all, palette().window());
    p.fillRect(QRect(TimeGutter, LabelHeight, all.width() - TimeGutter, all.height() - LabelHeight), Qt::white);
    const QDate today = Clock::current().today();
    for (int d = 0; d < m_days.size(); ++d) {
        const QRect label(int(g.left + d * g.dayWidth), 0, int(g.dayWidth), LabelHeight);
        if (m_days[d] == today)
            p.fillRect(label, QColor(0xff, 0xe8, 0xa0));
        p.setPen(m_days[d].dayOfWeek() >= 6 ? QColor(Qt::red) : QColor(Qt::black));
        // A single shown day gets the full date with year; several get the short day label.
        const QString text =
            m_days.size() == 1 ? PlannerStyle::oneDayLabel(m_days[d]) : PlannerStyle::columnLabel(m_days[d]);
        p.drawText(label, Qt::AlignCenter, text);
        p.setPen(QColor(0xc0, 0xc0, 0xc0));
        p.drawLine(label.left(), 0, label.left(), all.height());
    }
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawText(QRect(0, LabelHeight, TimeGutter - 4, StripRowHeight), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("全天"));
    for (const auto &item : m_grid.allDay)
        paintItem(p, stripRect(item), m_occurrences[item.index], item.index == m_selected);
    p.setPen(QColor(0xa0, 0xa0, 0xa0));
    p.drawLine(0, all.height() - 1, all.width(), all.height() - 1);
}

bool PlannerTimeView::eventFilter(QObject *watched, QEvent *event)
{
    // Only the header's events are handled here; the rest go to the base class.
    if (watched != m_header)
        return QAbstractScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter p(m_header);
        paintHeader(p);
        // Returning true keeps these events from the header's own handling.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        setFocus();
        // A press on the header selects the strip item under it or clears the selection; only a
        // left press in the label band reports the date.
        select(stripItemAt(me->position().toPoint()));
        if (me->button() == Qt::LeftButton) {
            const int d = PlannerLayout::dayAt(me->position().x(), int(m_days.size()), geometry());
            if (d >= 0 && me->position().y() < LabelHeight)
                emit dateChosen(m_days[d]);
        }
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        const int index = stripItemAt(me->position().toPoint());
        if (index >= 0) {
            emit editRequested(m_occurrences[index]);
        } else if (me->position().y() >= LabelHeight) {
            const int d = PlannerLayout::dayAt(me->position().x(), int(m_days.size()), geometry());
            if (d >= 0)
                emit createRequested(QDateTime(m_days[d], QTime(0, 0)), QDateTime(m_days[d], QTime(0, 0)).addDays(1),
                                     true);
        }
        return true;
    }
    case QEvent::ContextMenu: {
        auto *ce = static_cast<QContextMenuEvent *>(event);
        const int index = stripItemAt(ce->pos());
        select(index);
        // On the header a menu appears only over an item, and it has no create entry.
        if (index >= 0) {
            QMenu menu(this);
            QAction *edit = menu.addAction(QStringLiteral("编辑(&E)"));
            QAction *remove = menu.addAction(QStringLiteral("删除(&D)"));
            QAction *chosen = menu.exec(ce->globalPos());
            if (chosen == edit)
                emit editRequested(m_occurrences[index]);
            else if (chosen == remove)
                emit deleteRequested(m_occurrences[index]);
        }
        return true;
    }
    default:
        return QAbstractScrollArea::eventFilter(watched, event);
    }
}

void PlannerTimeView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    bool bottom = false;
    const int index = itemAt(event->position().toPoint(), &bottom);
    select(index);
    // Only a left press on an item starts a drag; other presses just change the selection.
    if (event->button() != Qt::LeftButton || index < 0)
        return;
    m_dragIndex = index;
    m_pressPos = event->position().toPoint();
    // A press on the bottom edge resizes at once; elsewhere the drag waits as Pending so a plain
    // click does not move the item.
    m_drag = bottom ? Drag::Resize : Drag::Pending;
    // The preview starts at the occurrence's own times, so comparing against them on release finds
    // no change unless the mouse moved it.
    m_previewStart = m_occurrences[index].start;
    m_previewEnd = m_occurrences[index].end;
}

void PlannerTimeView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None) {
        bool bottom = false;
        viewport()->setCursor(itemAt(pos, &bottom) >= 0 && bottom ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    if (m_drag == Drag::Pending) {
        // Nothing happens until the mouse has travelled the platform's drag distance, measured as
        // Manhattan length, from the press.
        if ((pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
            return;
        m_drag = Drag::Move;
    }
    const PlannerOccurrence &o = m_occurrences[m_dragIndex];
    const PlannerLayout::TimeGeometry g = geometry();
    if (m_drag == Drag::Move) {
        // A move keeps the duration: the start follows how far the mouse went from the press, and
        // the end stays the original distance after it.
        m_previewStart = PlannerLayout::movedStart(o.start, m_pressPos, pos, m_days, g);
        m_previewEnd = m_previewStart.addSecs(o.start.secsTo(o.end));
    } else {
        m_previewStart = o.start;
        // A resize keeps the start and takes the end from the mouse position.
        m_previewEnd = PlannerLayout::resizedEnd(o.start, pos, m_days, g);
    }
    viewport()->update();
}

void PlannerTimeView::mouseReleaseEvent(QMouseEvent *event)
{
    const Drag drag = m_drag;
    m_drag = Drag::None;
    if (drag == Drag::Move || drag == Drag::Resize) {
        mouseMoveEvent(event); // nothing is lost when the release comes without a move before it
        m_drag = Drag::None;
        const PlannerOccurrence o = m_occurrences[m_dragIndex];
        viewport()->update();
        // The request is emitted only when the times changed, and carries the occurrence as it was
        // before the drag.
        if (m_previewStart != o.start || m_previewEnd != o.end)
            emit moveRequested(o, m_previewStart, m_previewEnd);
    }
    m_dragIndex = -1;
}

void PlannerTimeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The first press of the double click may have left a Pending drag; it is cancelled so a later
    // move does not drag.
    m_drag = Drag::None;
    const QPoint pos = event->position().toPoint();
    const int index = itemAt(pos);
    if (index >= 0) {
        select(index);
        emit editRequested(m_occurrences[index]);
        return;
    }
    const QDateTime slot = PlannerLayout::slotAt(pos, m_days, geometry());
    // A point in the gutter or outside the day columns gives an invalid slot and no request.
    if (slot.isValid())
        emit createRequested(slot, slot.addSecs(PlannerLayout::SlotMinutes * 60), false);
}

void PlannerTimeView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Delete && m_selected >= 0) {
        emit deleteRequested(m_occurrences[m_selected]);
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_selected >= 0) {
        emit editRequested(m_occurrences[m_selected]);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void PlannerTimeView::contextMenuEvent(QContextMenuEvent *event)
{
    const int index = itemAt(event->pos());
    select(index);
    QMenu menu(this);
    const QDateTime slot = PlannerLayout::slotAt(event->pos(), m_days, geometry());
    QAction *create = menu.addAction(QStringLiteral("新建日程(&N)"));
    // Create is offered only where slotAt finds a slot; edit and remove need an occurrence under
    // the pointer.
    create->setEnabled(slot.isValid());
    QAction *edit = menu.addAction(QStringLiteral("编辑(&E)"));
    QAction *remove = menu.addAction(QStringLiteral("删除(&D)"));
    edit->setEnabled(index >= 0);
    remove->setEnabled(index >= 0);
    QAction *chosen = menu.exec(event->globalPos());
    if (chosen == create)
        emit createRequested(slot, slot.addSecs(PlannerLayout::SlotMinutes * 60), false);
    else if (chosen == edit)
        emit editRequested(m_occurrences[index]);
    else if (chosen == remove)
        emit deleteRequested(m_occurrences[index]);
}
