#pragma once

#include <QtGlobal>

class AtChannel;

// The exclusive use of a channel for a whole exchange sequence (an SMS send run). While one is held, the
// channel refuses commands that do not show it. Released when destroyed.
class PhoneHold
{
public:
    PhoneHold() = default;
    ~PhoneHold();
    PhoneHold(PhoneHold &&other) noexcept;
    PhoneHold &operator=(PhoneHold &&other) noexcept;
    PhoneHold(const PhoneHold &) = delete;
    PhoneHold &operator=(const PhoneHold &) = delete;

    bool isHeld() const { return m_channel != nullptr; }
    quint64 id() const { return m_id; }
    void release();

private:
    friend class AtChannel;
    PhoneHold(AtChannel *channel, quint64 id)
        : m_channel(channel)
        , m_id(id)
    {
    }

    AtChannel *m_channel = nullptr;
    quint64 m_id = 0;
};
