#pragma once

#include "telephony/ReceivedSms.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class AtChannel;
class DeviceHub;
class PhoneHold;

// Downloading the messages stored in the phone and on its SIM into Receive_sms: the message format asked
// with AT+CMGF?, then the stores "MT", "ME" and "SM" listed in PDU or text mode, each message matched to a
// customer by mobile number and stored once, the parts of a long message joined when all are there. A
// message is deleted from the phone only after its row is committed or a stored copy is confirmed. The
// download holds the phone like the SMS sender and never runs while the sender holds it.
class SmsInbox
{
public:
    struct Result {
        bool linked = true; // false: the phone could not be used (error says why)
        QString error;
        int read = 0;                    // messages read, summed over the stores
        int duplicates = 0;              // already stored
        int stored = 0;                  // new rows
        int kept = 0;                    // incomplete parts kept waiting for the rest
        QList<qint64> newIds;            // rows added or changed (a part joined), in the order last touched
        QList<ReceivedSms::Row> newRows; // those rows as they were left
        QStringList problems;            // "下载短信没有添加到数据库：<number>" and the like
    };
    // Reports the messages handled so far of those listed in the current store.
    using Progress = std::function<void(int done, int total)>;

    // Blocking (worker thread, own database connection): the whole download over a channel this caller
    // holds. deleteAfter deletes each message from the phone once it is safely stored.
    static Result download(AtChannel &phone, const PhoneHold &hold, bool deleteAfter, const Progress &progress = {});

    // Blocking (worker thread or the command line): takes the hold ("下载短信"), links the phone (LinkCom) and
    // downloads. Refused with the busy message while the SMS sender holds the phone.
    static Result fetch(DeviceHub &hub, bool deleteAfter, const Progress &progress = {});

    // From the user-interface thread: links the phone, takes the hold, runs download() on a worker and
    // hands progress and the result back on context's thread.
    static void start(QObject *context, bool deleteAfter, Progress progress, std::function<void(const Result &)> done);

    // The main window's report: "没有短消息", "已下载短消息：<n>条，已从手机中删除。" and the like.
    static QString resultText(const Result &result, bool deleteAfter);
};
