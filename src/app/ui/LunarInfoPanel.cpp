/*
 * Builds four caption-prefixed labels that describe one solar date, and refills them from the
 * lunar and festival calendars on each setDate call. The constructor stacks the labels with no
 * margins. It then calls setDate once with a null date, so the captions are in place before any
 * real date arrives.
 */
#include "app/ui/LunarInfoPanel.h"

#include "common/LunarCalendar.h"

#include <QLabel>
#include <QVBoxLayout>

LunarInfoPanel::LunarInfoPanel(QWidget *parent)
    : QWidget(parent)
    , m_constellation(new QLabel(this))
    , m_lunar(new QLabel(this))
    , m_stemBranch(new QLabel(this))
    , m_festival(new QLabel(this))
{
    setObjectName(QStringLiteral("LunarInfoPanel"));
    m_constellation->setObjectName(QStringLiteral("lblStar"));
    m_lunar->setObjectName(QStringLiteral("lblLunar"));
    m_stemBranch->setObjectName(QStringLiteral("lblGanZhi"));
    m_festival->setObjectName(QStringLiteral("lblFestival"));
    m_festival->setStyleSheet(QStringLiteral("color: red"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QLabel *l : {m_constellation, m_lunar, m_stemBranch, m_festival}) {
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true); // narrow beside the planner; a day may have several long festival names
        layout->addWidget(l);
    }
    setDate({});
}

void LunarInfoPanel::setDate(const QDate &date)
{
    m_date = date;
    const LunarDate lunar = LunarCalendar::fromSolar(date);
    QString constellation, lunarText, stemBranch, festivals;
    // All four parts start as empty strings and are filled only when the conversion succeeds, so a
    // failed conversion leaves each label with its caption alone.
    if (lunar.isValid()) {
        constellation = LunarCalendar::constellation(date);
        lunarText = LunarCalendar::yearName(lunar.year) + LunarCalendar::monthName(lunar.month, lunar.leap) +
                    LunarCalendar::dayName(lunar.day);
        // The year pair comes from the lunar year, while the month and day pairs are computed from
        // the solar date itself; the text has the shape "<year pair>(<zodiac>)年 <month pair>月 <day
        // pair>日".
        stemBranch = LunarCalendar::stemBranchName(LunarCalendar::yearStemBranch(lunar.year)) + QStringLiteral("(") +
                     LunarCalendar::zodiac(lunar.year) + QStringLiteral(")年 ") +
                     LunarCalendar::stemBranchName(LunarCalendar::monthStemBranch(date)) + QStringLiteral("月 ") +
                     LunarCalendar::stemBranchName(LunarCalendar::dayStemBranch(date)) + QStringLiteral("日");
        // Several festivals on one day are joined by single spaces; a day with none leaves only
        // the caption.
        festivals = m_festivals.festivals(date).join(QLatin1Char(' '));
    }
    m_constellation->setText(QStringLiteral("星座：") + constellation);
    m_lunar->setText(QStringLiteral("农历：") + lunarText);
    m_stemBranch->setText(QStringLiteral("干支：") + stemBranch);
    m_festival->setText(QStringLiteral("节日或者纪念日：") + festivals);
}
