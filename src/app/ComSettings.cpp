/*
 * Loads and stores the single S_ComSetup row of communication settings, plus the web search site,
 * which is kept in ComSetup.ini under the application path. load and fromDataModule differ only in
 * where column values come from: a fresh query or the data module's cached row. Both go through
 * fromColumns, which trims text, turns a bad day count into 0 and sets every line to closed when
 * there is no row. save writes all fifteen columns in one UPDATE or INSERT, touches the ini only
 * when the site changed, and reloads the cache.
 */
#include "ComSettings.h"

#include "common/IniFile.h"
#include "data/DataModule.h"
#include "data/Sql.h"

#include <QDir>
#include <QUrl>
#include <functional>

namespace {

const QString kClosed = QStringLiteral("关闭");

QString iniPath()
{
    return QDir(DataModule::instance().getApplicationPath()).filePath(QStringLiteral("ComSetup.ini"));
}

QString storedWebSite()
{
    return IniFile(iniPath()).readString(QStringLiteral("WEB"), QStringLiteral("SearchSite"));
}

ComSettings fromColumns(bool hasRow, const std::function<QVariant(const char *)> &value)
{
    ComSettings s;
    // The site is read before the row check, so a database without the row still gets a usable
    // site; an invalid stored address falls back to the default.
    s.webSearchSite = ComSettings::normalisedWebSite(storedWebSite());
    if (s.webSearchSite.isEmpty())
        s.webSearchSite = ComSettings::defaultWebSearchSite();
    s.hasRow = hasRow;
    if (!hasRow) {
        s.comPort = s.telPort = s.cardPort = kClosed;
        return s;
    }
    auto text = [&](const char *column) { return value(column).toString().trimmed(); };
    s.comPort = text("comPort");
    s.comRate = value("ComRate").toInt();
    s.isAutoRecieve = value("isAutoRecieve").toBool();
    s.isBeepError = value("IsBeepError").toBool();
    s.isShowTel = value("IsShowTel").toBool();
    s.telPort = text("TelPort");
    s.telRate = text("TelRate");
    s.portType3 = text("PortType3");
    s.fskCommand = text(ComSettings::kFskCommandColumn);
    s.dropFirstDigit = text(ComSettings::kDropFirstDigitColumn);
    s.recordLandline = text(ComSettings::kRecordLandlineColumn);
    // Unlike the other text columns this one is not trimmed, so the single blank that save stores
    // for an empty folder comes back as a blank.
    s.recordFolder = value(ComSettings::kRecordFolderColumn).toString();
    s.cardPort = text("Comport2");
    s.customerPage = value(ComSettings::kCustomerPageColumn).toInt();
    bool ok = false;
    // Example: "7" gives 7; "", "abc" or "-2" give 0.
    s.uncontactedDays = text(ComSettings::kUncontactedDaysColumn).toInt(&ok);
    if (!ok || s.uncontactedDays < 0)
        s.uncontactedDays = 0;
    return s;
}

void updateColumn(const char *column, const QVariant &value)
{
    // The UPDATE has no WHERE clause, so it sets the column on every row of the table and changes
    // nothing when there is no row.
    Sql::run(QStringLiteral("UPDATE S_ComSetup SET %1 = ?").arg(QLatin1String(column)), {value});
    DataModule::instance().reloadComSetup();
}

} // namespace

ComSettings ComSettings::load()
{
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT * FROM S_ComSetup"));
    const bool hasRow = q.next();
    // The query has already been moved to its first row by next() before the lambda reads it, so
    // every value comes from that row.
    return fromColumns(hasRow, [&q](const char *column) { return q.value(QLatin1String(column)); });
}

ComSettings ComSettings::fromDataModule()
{
    const DataModule &dm = DataModule::instance();
    return fromColumns(dm.hasComSetup(), [&dm](const char *column) { return dm.comSetup(QLatin1String(column)); });
}

void ComSettings::save()
{
    // An empty folder is stored as one blank, as the settings always were.
    const QString folder = recordFolder.isEmpty() ? QStringLiteral(" ") : recordFolder;
    const QStringList columns{QStringLiteral("comPort"),
                              QStringLiteral("ComRate"),
                              QStringLiteral("isAutoRecieve"),
                              QStringLiteral("IsBeepError"),
                              QStringLiteral("IsShowTel"),
                              QStringLiteral("TelPort"),
                              QStringLiteral("TelRate"),
                              QStringLiteral("PortType3"),
                              QLatin1String(kDropFirstDigitColumn),
                              QLatin1String(kRecordLandlineColumn),
                              QLatin1String(kRecordFolderColumn),
                              QStringLiteral("Comport2"),
                              QLatin1String(kFskCommandColumn),
                              QLatin1String(kCustomerPageColumn),
                              QLatin1String(kUncontactedDaysColumn)};
    // Values line up one by one with the columns above; reordering one list without the other
    // writes values into the wrong columns.
    const QVariantList values{comPort.trimmed(), comRate,      isAutoRecieve,
                              isBeepError,       isShowTel,    telPort.trimmed(),
                              telRate.trimmed(), portType3,    dropFirstDigit,
                              recordLandline,    folder,       cardPort.trimmed(),
                              fskCommand,        customerPage, QString::number(uncontactedDays)};
    if (hasRow) {
        QStringList sets;
        for (const QString &c : columns)
            sets << c + QStringLiteral(" = ?");
        Sql::run(QStringLiteral("UPDATE S_ComSetup SET ") + sets.join(QStringLiteral(", ")), values);
    } else {
        const QStringList marks(columns.size(), QStringLiteral("?"));
        Sql::run(QStringLiteral("INSERT INTO S_ComSetup (%1) VALUES (%2)")
                     .arg(columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                 values);
        // Marks the row as present, so a second save of this value updates it instead of inserting
        // another row.
        hasRow = true;
    }
    const QString site = normalisedWebSite(webSearchSite);
    // Normalised forms are compared, so spaces or a trailing slash alone do not rewrite the ini;
    // an empty or invalid site is stored as the default.
    if (site != normalisedWebSite(storedWebSite()))
        IniFile(iniPath()).writeString(QStringLiteral("WEB"), QStringLiteral("SearchSite"),
                                       site.isEmpty() ? defaultWebSearchSite() : site);
    DataModule::instance().reloadComSetup();
}

void ComSettings::saveCustomerPage(int page)
{
    updateColumn(kCustomerPageColumn, page);
}

void ComSettings::saveUncontactedDays(int days)
{
    updateColumn(kUncontactedDaysColumn, QString::number(days));
}

void ComSettings::storeFskCommand(const QString &command)
{
    Sql::run(QStringLiteral("UPDATE S_ComSetup SET %1 = ?").arg(QLatin1String(kFskCommandColumn)), {command});
}

QString ComSettings::webSearchSiteSetting()
{
    const QString site = normalisedWebSite(storedWebSite());
    return site.isEmpty() ? defaultWebSearchSite() : site;
}

QString ComSettings::normalisedWebSite(const QString &text)
{
    QString site = text.trimmed();
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    const QUrl url(site, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
        return {};
    return site;
}
