/*
 * Provides three combo boxes whose item data hold the numbers. setSolar fills them from a solar
 * date, and boxChosen turns a user's pick back into one, or shows a warning when the three values
 * make no date. m_shown keeps the last lunar date shown so that a leap month survives a change of
 * day.
 */
#include "app/ui/LunarDateBoxes.h"

#include "common/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QComboBox *numberBox(const QString &objectName, int from, int to, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    for (int i = from; i <= to; ++i)
        box->addItem(QString::number(i), i);
    // Index -1 leaves the box empty until setSolar picks a value.
    box->setCurrentIndex(-1);
    return box;
}

void select(QComboBox *box, int value)
{
    // findData gives -1 for a value that is not in the box, and that empties it.
    box->setCurrentIndex(box->findData(value));
}

} // namespace

LunarDateBoxes::LunarDateBoxes(QWidget *parent)
    : QWidget(parent)
    , m_year(numberBox(QStringLiteral("CB_cnYear"), LunarCalendar::firstDate().year(), LunarCalendar::lastDate().year(),
                       this))
    , m_month(numberBox(QStringLiteral("CB_cnMonth"), 1, 12, this))
    , m_day(numberBox(QStringLiteral("CB_cnDay"), 1, 30, this))
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QList<QPair<QComboBox *, QString>> parts{
        {m_year, QStringLiteral("年")}, {m_month, QStringLiteral("月")}, {m_day, QStringLiteral("日")}};
    for (const auto &[box, unit] : parts) {
        layout->addWidget(box);
        layout->addWidget(new QLabel(unit, this));
        // activated, not currentIndexChanged: only what the user picks is converted, never setSolar's own work.
        connect(box, &QComboBox::activated, this, &LunarDateBoxes::boxChosen);
    }
    layout->addStretch();
}

void LunarDateBoxes::setSolar(const QDate &date)
{
    m_shown = LunarCalendar::fromSolar(date);
    select(m_year, m_shown.year);
    select(m_month, m_shown.month);
    select(m_day, m_shown.day);
}

void LunarDateBoxes::boxChosen()
{
    // Nothing happens while any of the boxes is still empty.
    if (m_year->currentIndex() < 0 || m_month->currentIndex() < 0 || m_day->currentIndex() < 0)
        return;
    const int year = m_year->currentData().toInt();
    const int month = m_month->currentData().toInt();
    const int day = m_day->currentData().toInt();
    // The boxes have no leap marker: a day changed inside a shown leap month stays in that month.
    const bool leap = m_shown.leap && m_shown.year == year && m_shown.month == month;
    QString warning;
    const QDate solar = LunarCalendar::typedToSolar(year, month, day, leap, &warning);
    if (!solar.isValid()) {
        // The warning text comes from typedToSolar.
        Prompt::warning(warning);
        return;
    }
    emit solarChosen(solar);
}
