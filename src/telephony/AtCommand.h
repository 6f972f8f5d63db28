#pragma once

#include <QByteArray>

// One exchange with a modem: the command line (sent with a trailing CR, which callers may leave out) and its
// time limit. When the command asks for the "> " prompt (AT+CMGS=), afterPrompt is written once the prompt
// has come, followed by Ctrl-Z, and the reply is collected from there.
struct AtCommand {
    QByteArray text;
    int timeoutMs = 6000;
    QByteArray afterPrompt;

    AtCommand() = default;
    AtCommand(QByteArray command, int timeout, QByteArray data = {})
        : text(std::move(command))
        , timeoutMs(timeout)
        , afterPrompt(std::move(data))
    {
        while (text.endsWith('\r') || text.endsWith('\n'))
            text.chop(1);
    }
};
