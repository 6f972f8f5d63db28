#pragma once

#include "TestHome.h"

#include "data/Db.h"
#include "data/Sql.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

// Zip files are written and read back by Python's zipfile, a writer and reader independent of ours.
namespace BackupFixtures {

struct ZipEntry {
    QString name;
    QByteArray data;
    bool link = false; // a Unix symbolic link whose target is data
};

inline QByteArray python(const QByteArray &script, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    if (!p.waitForStarted(30000))
        return "python3 did not start";
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        qWarning("python3: %s", p.readAllStandardError().constData());
    return p.readAllStandardOutput();
}

// Writes a zip holding the entries, in order (names are taken as given, "../x" included).
inline bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    static const QByteArray script = R"(
import base64, json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for e in json.load(sys.stdin):
        info = zipfile.ZipInfo(e['name'])
        info.compress_type = zipfile.ZIP_DEFLATED
        if e['link']:
            info.create_system = 3
            info.external_attr = 0o120777 << 16
        z.writestr(info, base64.b64decode(e['data']))
print('ok')
)";
    QJsonArray list;
    for (const ZipEntry &e : entries)
        list.append(QJsonObject{{QStringLiteral("name"), e.name},
                                {QStringLiteral("data"), QString::fromLatin1(e.data.toBase64())},
                                {QStringLiteral("link"), e.link}});
    return python(script, {path}, QJsonDocument(list).toJson()).trimmed() == "ok";
}

struct ZipListing {
    bool sound = false;               // zipfile's testzip found no bad entry
    QMap<QString, QByteArray> sha256; // entry name -> hex sum of its content (files only)
    QMap<QString, bool> stored;       // entry name -> stored without compression
    QStringList folders;
    QJsonObject manifest;
};

// Reads a zip with Python: every entry's content checked against its CRC, summed and listed.
inline ZipListing readZip(const QString &path)
{
    static const QByteArray script = R"(
import hashlib, json, sys, zipfile
out = {'entries': [], 'bad': 'unopened'}
with zipfile.ZipFile(sys.argv[1]) as z:
    out['bad'] = z.testzip()
    for i in z.infolist():
        data = z.read(i)
        out['entries'].append({'name': i.filename, 'dir': i.is_dir(), 'stored': i.compress_type == zipfile.ZIP_STORED,
                               'utf8': bool(i.flag_bits & 0x800) or all(ord(c) < 128 for c in i.filename),
                               'sha256': hashlib.sha256(data).hexdigest(),
                               'text': data.decode('utf-8') if i.filename == 'manifest.json' else ''})
print(json.dumps(out))
)";
    ZipListing l;
    const QJsonObject out = QJsonDocument::fromJson(python(script, {path})).object();
    l.sound = out.contains(QStringLiteral("bad")) && out.value(QStringLiteral("bad")).isNull();
    for (const QJsonValue &v : out.value(QStringLiteral("entries")).toArray()) {
        const QJsonObject e = v.toObject();
        const QString name = e.value(QStringLiteral("name")).toString();
        if (!e.value(QStringLiteral("utf8")).toBool())
            l.sound = false; // Chinese names must be marked as UTF-8 for other tools
        if (e.value(QStringLiteral("dir")).toBool()) {
            l.folders << name;
            continue;
        }
        l.sha256.insert(name, e.value(QStringLiteral("sha256")).toString().toLatin1());
        l.stored.insert(name, e.value(QStringLiteral("stored")).toBool());
        if (name == QLatin1String("manifest.json"))
            l.manifest = QJsonDocument::fromJson(e.value(QStringLiteral("text")).toString().toUtf8()).object();
    }
    return l;
}

inline QByteArray sha256(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

inline QByteArray randomBytes(qsizetype n, quint32 seed)
{
    QByteArray b(n, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    rng.fillRange(reinterpret_cast<quint32 *>(b.data()), n / 4);
    return b;
}

inline void writeFile(const QString &path, const QByteArray &data)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(data), data.size());
}

// Every file of the home's Data and Record folders, by path relative to the home.
inline QMap<QString, QByteArray> dataTree(const QString &home)
{
    QMap<QString, QByteArray> files;
    for (const char *folder : {"Data", "Record"}) {
        QDirIterator it(QDir(home).filePath(QLatin1String(folder)), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            files.insert(QDir(home).relativeFilePath(path), f.open(QIODevice::ReadOnly) ? f.readAll() : "?");
        }
    }
    return files;
}

inline QStringList customers()
{
    QStringList names;
    QSqlQuery q = Sql::exec(QStringLiteral("SELECT CustomName FROM S_CustomInfo ORDER BY CustomName"));
    while (q.next())
        names << q.value(0).toString();
    return names;
}

inline void setCustomers(const QStringList &names)
{
    Sql::run(QStringLiteral("DELETE FROM S_CustomInfo"));
    for (const QString &n : names)
        Sql::run(QStringLiteral("INSERT INTO S_CustomInfo(CustomName) VALUES(?)"), {n});
}

// Replaces the home's Data and Record folders with the given files.
inline void setDataTree(const QString &home, const QMap<QString, QByteArray> &files)
{
    for (const char *folder : {"Data", "Record"})
        QVERIFY(QDir(QDir(home).filePath(QLatin1String(folder))).removeRecursively());
    for (auto it = files.cbegin(); it != files.cend(); ++it)
        writeFile(QDir(home).filePath(it.key()), it.value());
}

} // namespace BackupFixtures
