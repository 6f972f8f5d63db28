#pragma once

#include <QString>
#include <functional>

// The senders that may be running when the program exits (SMS queue, mail queue). Each registers how to
// ask whether it runs and how to stop it and wait for its thread; the exit flow uses both.
namespace BackgroundJobs {

struct Job {
    QString name;
    std::function<bool()> running;
    std::function<void()> stopAndWait;
    bool askBeforeStop = false; // the SMS queue: "系统正在处理数据，确定要退出吗？"
};

void add(const Job &job);
void remove(const QString &name);
bool anyRunning(bool onlyAsking = false);
void stopAll();
void clear(); // tests

} // namespace BackgroundJobs
