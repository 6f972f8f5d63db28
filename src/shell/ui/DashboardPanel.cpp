/*
 * Builds the counter grid from the row tables, recording each label with its counter key and kind.
 * refresh walks those bindings, asks the registry for each counter and sets the caption with the
 * count for the period holding today's date, then refreshTotals rebuilds the two total lines. The
 * sales month count also drives the reward strip of diamond and purse images. Labels bound from
 * outside the panel join the same refresh but neither emit counterClicked nor are found by
 * counter.
 */
#include "shell/ui/DashboardPanel.h"
#include "common/Clock.h"

#include "app/ui/IconPainter.h"
#include "data/DbError.h"
#include "shell/ui/ClickLabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using DashboardCounters::Kind;

namespace {
// The rows of today / this week / this month, under their design names.
const struct {
    const char *key;
    // Object names in column order today, week, month, matching periods[] in the constructor.
    const char *names[3];
} kPeriodRows[] = {
    {"customers", {"lblTodayCustom", "lblWeekCustom", "lblMonthCustom"}},
    {"history", {"lblTodayHis", "lblWeekHis", "lblMonthHis"}},
    {"sales", {"lblTodaySale", "lblWeekSale", "lblMonthSale"}},
    {"sms", {"lblTodaySms", "lblWeekSms", "lblMonthSms"}},
    {"mail", {"lblTodayEmail", "lblWeekEmail", "lblMonthEmail"}},
};
// Today-only counters that share the last grid row with the waiting SMS counter.
const struct {
    const char *key;
    const char *name;
} kTodayRow[] = {{"calls.in", "lblTodayTel"}, {"calls.out", "lblTodayCall"}};
// The totals, in the order of the two lines "到目前总共：客户…，交流…，销售…，" and "发送邮件…，发送短信…。".
const char *const kTotalLine1[] = {"customers", "history", "sales"};
const char *const kTotalLine2[] = {"mail", "sms"};
} // namespace

DashboardPanel::DashboardPanel(QWidget *parent)
    : QFrame(parent)
    , m_now([] { return Clock::current().now(); })
{
    setObjectName(QStringLiteral("dashboard"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(14, 10, 14, 10);
    auto *heading = new QLabel(QStringLiteral("业务概况"), this);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.1);
    heading->setFont(hf);
    heading->setStyleSheet(QStringLiteral("color: #1f5f99;"));
    box->addWidget(heading);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(18);
    grid->setVerticalSpacing(6);
    // Column c of every period row shows periods[c]: five rows of three, then the row of today's
    // calls and waiting SMS at r = 5.
    const Kind periods[] = {Kind::Today, Kind::Week, Kind::Month};
    int r = 0;
    for (const auto &row : kPeriodRows) {
        for (int c = 0; c < 3; ++c)
            grid->addWidget(makeCounter(row.names[c], QLatin1String(row.key), periods[c]), r, c);
        ++r;
    }
    int c = 0;
    for (const auto &t : kTodayRow)
        grid->addWidget(makeCounter(t.name, QLatin1String(t.key), Kind::Today), r, c++);
    // Third column of that last row, after the two call counters.
    grid->addWidget(makeCounter("lblUnreadSms", QStringLiteral("sms.received"), Kind::Waiting), r, c);
    box->addLayout(grid);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #d6dee8;"));
    box->addWidget(line);
    // Filled only by refreshTotals, so empty until a refresh asks for a group of some Total
    // counter.
    m_total1 = new QLabel(this);
    m_total1->setObjectName(QStringLiteral("lblTotal1"));
    m_total2 = new QLabel(this);
    m_total2->setObjectName(QStringLiteral("lblTotal2"));
    box->addWidget(m_total1);
    box->addWidget(m_total2);

    auto *rewardRow = new QHBoxLayout;
    rewardRow->setSpacing(2);
    m_guerdon = new QLabel(QStringLiteral("奖励："), this);
    m_guerdon->setObjectName(QStringLiteral("lblGuerdon"));
    m_guerdon->setToolTip(QStringLiteral("月奖励，销售一笔奖励一钱包，五钱包换一钻石"));
    // Hidden until the month has at least one sale.
    m_guerdon->setVisible(false);
    rewardRow->addWidget(m_guerdon);
    // Eighteen fixed slots; showReward fills them from the left, diamonds first.
    for (int i = 1; i <= 18; ++i) {
        auto *img = new QLabel(this);
        img->setObjectName(QStringLiteral("Image%1").arg(i));
        img->setFixedSize(18, 18);
        m_rewardImages << img;
        rewardRow->addWidget(img);
    }
    rewardRow->addStretch();
    box->addLayout(rewardRow);
    box->addStretch();
}

QLabel *DashboardPanel::makeCounter(const char *name, const QString &key, Kind kind)
{
    auto *l = new ClickLabel(QString(), this, false);
    l->setObjectName(QLatin1String(name));
    // Key and kind are copied into the handler, so the signal carries them; kind goes out as int.
    l->onClick = [this, key, kind] { emit counterClicked(key, int(kind)); };
    m_counters.insert(QLatin1String(name), l);
    m_bindings.append({l, key, kind});
    return l;
}

void DashboardPanel::bind(QLabel *label, const QString &key, Kind kind)
{
    m_bindings.append({label, key, kind});
}

QLabel *DashboardPanel::counter(const QString &objectName) const
{
    // Null for a name that is not one of the grid's counters.
    return m_counters.value(objectName);
}

void DashboardPanel::setSalesAllowed(bool allowed)
{
    for (const Binding &b : std::as_const(m_bindings))
        if (b.key == QLatin1String("sales"))
            b.label->setEnabled(allowed);
}

void DashboardPanel::refresh(int groups)
{
    const DashboardCounters::Registry &registry = DashboardCounters::Registry::instance();
    // Read once, so all labels of one refresh use the same day.
    const QDate day = m_now().date();
    for (const Binding &b : std::as_const(m_bindings)) {
        const DashboardCounters::Counter *c = registry.find(b.key, b.kind);
        // Skipped when no counter is registered for this key and kind, or when none of its group
        // bits is set in groups.
        if (!c || !(c->groups & groups))
            continue;
        try {
            const qint64 n = c->count(DashboardCounters::periodOf(b.kind, day));
            b.label->setText(c->caption.arg(n));
            // The reward strip follows the month's sales only when that count was read without
            // error.
            if (b.key == QLatin1String("sales") && b.kind == Kind::Month)
                showReward(n);
        } catch (const DbError &e) {
            qWarning("counter %s: %s", qPrintable(b.label->objectName()), qPrintable(e.message()));
        }
    }
    refreshTotals(groups);
}

void DashboardPanel::refreshTotals(int groups)
{
    const DashboardCounters::Registry &registry = DashboardCounters::Registry::instance();
    bool wanted = false;
    // Totals are recomputed only when some Total counter belongs to an asked-for group; then every
    // total is read, not just that group's.
    for (const DashboardCounters::Counter &c : registry.counters())
        wanted = wanted || (c.kind == Kind::Total && (c.groups & groups));
    if (!wanted)
        return;
    const auto join = [&](const auto &keys) {
        QStringList parts;
        for (const char *key : keys)
            if (const DashboardCounters::Counter *c = registry.find(QLatin1String(key), Kind::Total))
                parts << c->caption.arg(c->count({}));
        return parts.join(QStringLiteral("，"));
    };
    try {
        // Both lines or neither, so that they never disagree.
        const QString line1 = QStringLiteral("到目前总共：") + join(kTotalLine1) + QStringLiteral("，");
        const QString line2 = join(kTotalLine2) + QStringLiteral("。");
        m_total1->setText(line1);
        m_total2->setText(line2);
    } catch (const DbError &e) {
        qWarning("totals: %s", qPrintable(e.message()));
    }
}

void DashboardPanel::showReward(qint64 salesThisMonth)
{
    m_guerdon->setVisible(salesThisMonth > 0);
    // Diamonds come first, then purses, then cleared slots; counts beyond eighteen images are not
    // shown. For example 2 diamonds and 3 purses put diamonds in Image1-2, purses in Image3-5 and
    // clear Image6-18.
    const DashboardCounters::Reward r = DashboardCounters::reward(salesThisMonth);
    for (int i = 0; i < m_rewardImages.size(); ++i) {
        QLabel *img = m_rewardImages[i];
        if (i < r.diamonds) {
            img->setPixmap(IconPainter::diamond(18));
            // The picture property names the image shown, and is empty when the slot is cleared.
            img->setProperty("picture", QStringLiteral("diamond"));
        } else if (i < r.diamonds + r.purses) {
            img->setPixmap(IconPainter::purse(18));
            img->setProperty("picture", QStringLiteral("purse"));
        } else {
            img->clear();
            img->setProperty("picture", QString());
        }
    }
}
