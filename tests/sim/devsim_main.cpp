// Starts the simulated devices on pseudo-terminals and prints their device paths, so the program can be
// tried without hardware: put the paths into the communication settings. Reads simple commands from stdin.
#include "SimCallerIdBox.h"
#include "SimCardReader.h"
#include "SimFskModem.h"
#include "SimSmsPhone.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <unistd.h>

// Builds all four devices after option parsing, prints their paths and runs the event loop until
// the quit command. Standard input is read through a socket notifier, so commands arrive while the
// devices keep answering the program.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tangyue-devsim"));
    // Options are read before any device starts: --help must not leave pseudo-terminals behind.
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Starts a simulated GSM phone, caller-ID box, FSK modem and card reader on pseudo-terminals "
                       "and prints their device paths; put them into the communication settings.\n"
                       "Commands on standard input: ring | clip NUMBER | sms PDU | prompt | box NUMBER | "
                       "fsk NUMBER | card SERIALHEX | quit\n(prompt leaves the phone waiting at its \"> \" prompt, "
                       "as a sender stopped in the middle of a message does)"));
    parser.addHelpOption();
    parser.process(app); // prints the help and exits for --help; refuses unknown options
    // Any positional argument is an error, which makes a mistyped command fail at once instead of
    // running quietly.
    if (!parser.positionalArguments().isEmpty()) {
        QTextStream(stderr) << "tangyue-devsim takes no arguments; see --help\n";
        return 2;
    }
    SimSmsPhone phone;
    SimCallerIdBox box;
    SimFskModem modem;
    SimCardReader reader;
    // If any terminal fails to open, the program stops, because it should not run with only some
    // devices.
    if (!phone.isValid() || !box.isValid() || !modem.isValid() || !reader.isValid()) {
        QTextStream(stderr) << "cannot open pseudo-terminals\n";
        return 1;
    }
    QTextStream out(stdout);
    out << "phone        " << phone.devicePath() << '\n'
        << "caller-id    " << box.devicePath() << '\n'
        << "fsk-modem    " << modem.devicePath() << '\n'
        << "card-reader  " << reader.devicePath() << '\n'
        << "commands: ring | clip NUMBER | sms PDU | prompt | box NUMBER | fsk NUMBER | card SERIALHEX | quit\n";
    out.flush();

    // Standard input is watched by the same event loop as the terminals, so commands and device
    // traffic share one thread.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buf[1024];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf - 1);
        // At end of input or on an error the notifier is turned off so that it does not keep
        // firing; the devices go on running until quit.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        // One read can hold several commands, one per line; empty lines and unknown words do
        // nothing.
        const QByteArrayList lines = QByteArray(buf, int(n)).split('\n');
        for (const QByteArray &raw : lines) {
            const QByteArray line = raw.trimmed();
            const qsizetype space = line.indexOf(' ');
            const QByteArray word = (space < 0 ? line : line.left(space)).toLower();
            const QByteArray arg = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
            if (word == "ring")
                phone.ring();
            else if (word == "clip")
                phone.clip(arg);
            else if (word == "sms")
                phone.deliver(arg);
            else if (word == "prompt")
                phone.leaveAtPrompt();
            else if (word == "box")
                box.ring(), box.number(arg);
            else if (word == "fsk")
                modem.call(arg);
            else if (word == "card")
                reader.placeCard(arg);
            else if (word == "quit")
                app.quit();
        }
    });
    return app.exec();
}
