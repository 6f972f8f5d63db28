#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// A Windows-style ini file: [section] and key=value lines, written in GBK, read as GBK or UTF-8.
// Like the Windows API it forgives: a missing file, section or key gives the default, and section and
// key names compare without regard to case.
class IniFile
{
public:
    explicit IniFile(QString path);

    QString path() const { return m_path; }
    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    int readInteger(const QString &section, const QString &key, int defaultValue = 0) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue = false) const;

    // Each write saves the file at once, as the Windows calls do. Returns false when it cannot be written.
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);
    bool eraseSection(const QString &section);

    QStringList sections() const;
    QStringList keys(const QString &section) const;
    bool hasKey(const QString &section, const QString &key) const;

private:
    struct Section {
        QString name;
        QList<QPair<QString, QString>> entries;
    };

    void load();
    bool save() const;
    Section *findSection(const QString &name);
    const Section *findSection(const QString &name) const;

    QString m_path;
    QList<Section> m_sections;
};
