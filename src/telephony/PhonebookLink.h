#pragma once

#include "telephony/MobilePhonebook.h"

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class AtChannel;
class PhoneHold;

// The phonebook of the phone over its AT channel: reading a storage (SM, the SIM card, or ME, the phone) into
// S_MobilePB and changing or deleting SIM entries. Every exchange holds the phone like the SMS sender does and
// is refused while another sequence holds it. The blocking calls run on a worker thread with its own database
// connection; start...() run them so from the user-interface thread.
class PhonebookLink
{
public:
    struct Options {
        bool ucs2Charset = false;  // the phone took AT+CSCS="UCS2": names come as UCS2 hex
        bool garbledNames = false; // try names as UTF-8 first
    };

    struct Download {
        bool ok = false;
        QString error;        // why it failed: the phone refused the storage, its size or range, or the line
        int used = 0;         // entries the phone says the storage holds
        int read = 0;         // entries read
        bool stopped = false; // more than ten positions in a row had no entry before all were read
        QList<MobilePhonebook::Entry> entries;
        // Said to the user when the read stopped early: "...读取 <read> / <used> 条。"; empty otherwise.
        QString shortfall() const;
    };
    using Progress = std::function<void(int read, int used)>;

    struct Write {
        enum class Action { Edit, Delete };
        Action action = Action::Edit;
        MobilePhonebook::Entry entry; // storage, position and, for an edit, the new name and number
    };
    struct WriteResult {
        bool ok = false;
        QString error;
    };

    // One "+CPBR:" line, decoded; nothing when it is not an entry.
    static std::optional<MobilePhonebook::Entry> parseEntry(const QString &line, const Options &options,
                                                            const QString &storage);
    static QString decodeName(const QByteArray &raw, const Options &options);
    static QString decodeNumber(const QString &raw);
    // The number a phone may store ([0-9+*#], "+" only in front); an empty text when it may, else the error.
    static QString numberProblem(const QString &number);
    // "AT+CPBW=<position>,"<number>",<129|145>,"<name>"" (name as UCS2 hex on a UCS2 phone), or
    // "AT+CPBW=<position>" to delete; empty when the number or name cannot be written.
    static QByteArray writeCommand(const Write &write, bool ucs2Charset);
    static QString writeError(); // the window's text for a change the phone refused

    // Blocking: reads the storage over a channel this caller holds; progress is called after every batch.
    static Download fetch(AtChannel &phone, const PhoneHold &hold, const QString &storage, const Options &options,
                          const Progress &progress = {});
    // fetch() and, when it succeeds, the entries replace S_MobilePB; a failed fetch leaves the copy alone.
    static Download download(AtChannel &phone, const PhoneHold &hold, const QString &storage, const Options &options,
                             const Progress &progress = {});
    // Blocking: one change on the phone and, when the phone took it, in S_MobilePB.
    static WriteResult write(AtChannel &phone, const PhoneHold &hold, const Write &write, bool ucs2Charset);

    // From the user-interface thread: takes the phone, downloads on a worker (the phone link must be up) and
    // hands progress and the result back on context's thread. Refused (error set) while the phone is held.
    static void startDownload(QObject *context, const QString &storage, Progress progress,
                              std::function<void(const Download &)> done);
    // The same for a list of changes, done in order; one result each.
    static void startWrites(QObject *context, const QList<Write> &writes,
                            std::function<void(const QList<WriteResult> &)> done);
};

Q_DECLARE_METATYPE(PhonebookLink::Download)
Q_DECLARE_METATYPE(QList<PhonebookLink::WriteResult>)
