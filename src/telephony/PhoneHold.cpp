/*
 * A move-only token for a channel hold: release hands the id back through the channel once and
 * clears both fields, so a moved-from or released hold does nothing when destroyed.
 */
#include "PhoneHold.h"

#include "AtChannel.h"

PhoneHold::~PhoneHold()
{
    release();
}

PhoneHold::PhoneHold(PhoneHold &&other) noexcept
    : m_channel(std::exchange(other.m_channel, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{
}

PhoneHold &PhoneHold::operator=(PhoneHold &&other) noexcept
{
    if (this != &other) {
        release();
        m_channel = std::exchange(other.m_channel, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void PhoneHold::release()
{
    if (m_channel)
        m_channel->releaseHold(m_id);
    m_channel = nullptr;
    m_id = 0;
}
