#pragma once

#include "SimPty.h"

#include <QByteArrayList>

// A simulated device that takes command lines ended by CR (AT modems, caller-ID boxes). Keeps the list of
// commands it got and echoes them while echo is on (ATE0/ATE1).
class SimLineDevice : public SimPty
{
    Q_OBJECT
public:
    explicit SimLineDevice(QObject *parent = nullptr)
        : SimPty(parent)
    {
    }

    QByteArrayList commands() const { return m_commands; }
    void clearCommands() { m_commands.clear(); }
    bool echo() const { return m_echo; }
    // Waiting for raw input after readRawBlock() (a phone at its "> " prompt).
    bool readingRawBlock() const { return m_raw; }
    void setEcho(bool on) { m_echo = on; }

    // "\r\n<line>\r\n" for each line, then "\r\n<final>\r\n".
    void reply(const QByteArrayList &lines, const QByteArray &final = "OK");
    void sendLine(const QByteArray &line) { send("\r\n" + line + "\r\n"); }

signals:
    void commandReceived(const QByteArray &command);

protected:
    void onBytes(const QByteArray &data) override;
    virtual void onCommand(const QByteArray &command) = 0;
    // Raw input up to Ctrl-Z (or ESC: cancelled), after readRawBlock() was asked for (SMS text after "> ").
    virtual void onRawBlock(const QByteArray &block, bool cancelled) {}
    void readRawBlock() { m_raw = true; }

private:
    QByteArray m_line;
    QByteArrayList m_commands;
    bool m_echo = true;
    bool m_raw = false;
};
