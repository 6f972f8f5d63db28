#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <optional>

// The phonebooks of a simulated phone: sparse storages "SM" (the SIM card) and "ME" (the phone) answering
// AT+CPBS, AT+CPBS?, AT+CPBR=?, AT+CPBR=<index>[,<last>] and AT+CPBW as 27.007 has them. Names go out as UCS2
// hex while the character set is UCS2; an entry can carry raw name bytes instead (a phone that reports UTF-8
// whatever it was told). Writes are checked like a SIM does: quoted strings, a number of [0-9+*#] whose type
// matches its plus sign, a name no longer than the SIM takes.
class SimPhonebook
{
public:
    struct Entry {
        QString number;
        QString name;
        QByteArray rawName; // sent as it is when not empty
        int type = 129;
    };

    // Fills a position (tests and tangyue-devsim); the type follows the plus sign.
    void set(const QByteArray &storage, int index, const QString &number, const QString &name);
    void setRawName(const QByteArray &storage, int index, const QString &number, const QByteArray &rawName);
    QMap<int, Entry> &storage(const QByteArray &name) { return m_books[name]; }
    QByteArray selected() const { return m_selected; }

    void setPositions(int count) { m_positions = count; }
    void setMaxNameLength(int chars) { m_maxName = chars; }
    // Numbers reported as UCS2 hex too while the character set is UCS2 (some phones do).
    void setUcs2Numbers(bool on) { m_ucs2Numbers = on; }
    // A phone that answers only one position per AT+CPBR.
    void setRangeReads(bool on) { m_rangeReads = on; }
    // The positions asked for by AT+CPBR, first and last of each command.
    QList<QPair<int, int>> reads() const { return m_reads; }
    int writes() const { return m_writes; }

    struct Reply {
        QByteArrayList lines;
        QByteArray final = "OK";
    };
    // The answer to a phonebook command; nothing when command is not one.
    std::optional<Reply> answer(const QByteArray &command, const QByteArray &charset);

    static QByteArray toUcs2Hex(const QString &text);
    static QString fromUcs2Hex(const QByteArray &hex, bool *ok);

private:
    QByteArray line(int index, const Entry &e, bool ucs2) const;
    void read(const QByteArray &args, bool ucs2, QByteArrayList *lines, QByteArray *final);
    void write(const QByteArray &args, bool ucs2, QByteArray *final);

    QMap<QByteArray, QMap<int, Entry>> m_books;
    QByteArray m_selected = "SM";
    int m_positions = 250;
    int m_maxName = 14;
    bool m_ucs2Numbers = false;
    bool m_rangeReads = true;
    QList<QPair<int, int>> m_reads;
    int m_writes = 0;
};
