#pragma once

#include "telephony/SmsQueue.h"

#include <QString>
#include <functional>

// Queues an operator's staged group send: rows without a number are dropped and counted, each row gets the
// text (with its own salutation when a type is chosen), and the rows go to Ready_sms through
// SmsQueue::enqueueStaged, all in one transaction, so a cancelled or failed run queues nothing and leaves the
// staged list as it was. Runs on any thread on that thread's connection; throws DbError.
namespace GroupSendQueuing {

struct Request {
    QString owner;
    QString text;
    int salutationType = 0;
    bool useNickname = false; // "有昵称的客户自动忽略其它称呼类型"
};

struct Result {
    bool cancelled = false;
    int blanks = 0; // staged rows without a number, deleted
    SmsQueue::EnqueueResult queue;
};

// Told how many rows have their text; returns false to cancel. Called on the running thread.
using Progress = std::function<bool(int done, int total)>;

Result run(const Request &request, const Progress &progress = {});

// "有<n>条待发手机号码为空记录，已删除。"
QString blanksMessage(int blanks);
// "短信添加到待发送列表完成，共<n>条记录。\r\n\r\n继续添加吗？"
QString doneQuestion(int queued);

} // namespace GroupSendQueuing
