/*
 * Reads the phonebook of the SIM card or the phone over the serial link and prints it, or saves
 * downloaded entries as customers of a named category. "fetch" takes the port and rate from its
 * options, else from the communications settings, and writes them into DeviceHub's state. It then
 * takes a hold on the phone, links the port and downloads through PhonebookLink. "save" refuses to
 * run while MobilePhonebook::entries() is empty, then hands the category's node id to
 * MobilePhonebook::saveAllAsCustomers. Both open the database only after their arguments pass, and
 * both turn a DbError into exit code 1.
 */
#include "cli/CliCommands.h"

#include "app/ComSettings.h"
#include "customers/CategoryTree.h"
#include "data/DbError.h"
#include "telephony/AtChannel.h"
#include "telephony/DeviceHub.h"
#include "telephony/MobilePhonebook.h"
#include "telephony/PhoneHold.h"
#include "telephony/PhonebookLink.h"
#include "telephony/SerialPortNames.h"

namespace CliCommands {
namespace {

const char *const Usage = "用法：tangyue-cli phonebook fetch [--port PORT] [--rate N] [--storage SM|ME] | "
                          "phonebook save --category 目录名";

// Reads the phonebook of the SIM card (SM) or of the phone (ME) into S_MobilePB and prints its entries:
// "SIM卡  <position>  <number>  <name>  <carrier>".
int fetch(Context &c)
{
    // Storage defaults to SM, the SIM card; an empty port and a rate of 0 mean "not given" and are
    // filled from the settings later.
    QString port, storage = QStringLiteral("SM");
    int rate = 0;
    // Scanning starts at 1 because args[0] is the word "fetch". An option takes the next argument
    // only when there is one, so a trailing "--port" with no value falls into the usage branch.
    for (int i = 1; i < c.args.size(); ++i) {
        const QString &a = c.args[i];
        const bool hasValue = i + 1 < c.args.size();
        if (a == QLatin1String("--port") && hasValue) {
            port = c.args[++i];
        } else if (a == QLatin1String("--storage") && hasValue) {
            // Upper-cased before the check, so "--storage me" is accepted as ME.
            storage = c.args[++i].toUpper();
            if (!MobilePhonebook::isStorage(storage)) {
                c.err << QStringLiteral("--storage 只能是 SM（SIM卡）或 ME（手机）。") << Qt::endl;
                return 1;
            }
        } else if (a == QLatin1String("--rate") && hasValue) {
            bool ok = false;
            rate = c.args[++i].toInt(&ok);
            if (!ok || rate <= 0) {
                c.err << QStringLiteral("--rate 必须是正整数。") << Qt::endl;
                return 1;
            }
        } else {
            c.err << Usage << Qt::endl;
            return 1;
        }
    }
    if (!c.openDatabase())
        return 1;
    const ComSettings set = ComSettings::fromDataModule();
    if (port.isEmpty())
        port = set.comPort;
    // Rate precedence is --rate, then the saved rate if positive, then 9600; with no --rate and a
    // saved comRate of 0 the link runs at 9600.
    if (rate <= 0)
        rate = set.comRate > 0 ? set.comRate : 9600;
    // This also catches the case where neither --port nor the settings gave a port.
    if (!SerialPortNames::isPort(port)) {
        c.err << QStringLiteral("手机端口没有设置：请在通讯设置中设置手机端口，或者用 --port 指定。") << Qt::endl;
        return 1;
    }
    DeviceHub &hub = DeviceHub::instance();
    // The chosen port and rate go into the hub's shared state before linkCom is called.
    hub.updateState([&](CommState &s) {
        s.phonePort = port;
        s.phoneRate = rate;
    });
    // Stays 1 unless the download succeeds; the link-failure, download-error and DbError paths
    // only print.
    int status = 1;
    {
        PhoneHold hold = hub.phone()->tryHold(QStringLiteral("读取电话簿"));
        const DeviceHub::LinkResult link = hub.linkCom(&hold);
        if (!link.ok) {
            c.err << link.detail() << Qt::endl;
        } else {
            // The charset is read from the hub's state only after a successful link.
            const PhonebookLink::Options options{hub.state().ucs2Charset, MobilePhonebook::garbledNames()};
            try {
                const PhonebookLink::Download d = PhonebookLink::download(*hub.phone(), hold, storage, options);
                if (!d.ok) {
                    c.err << QStringLiteral("下载电话簿出错！") << d.error << Qt::endl;
                } else {
                    for (const MobilePhonebook::Entry &e : d.entries)
                        c.out << MobilePhonebook::storageWord(e.storage) << "  " << e.position << "  " << e.mobileNo
                              << "  " << e.customName << "  " << e.mobileType << '\n';
                    // Counts are "read / used", e.g. "读取 48 / 50 条。". A shortfall goes to stderr,
                    // but the fetch still exits 0.
                    c.out << QStringLiteral("读取 %1 / %2 条。").arg(d.read).arg(d.used) << Qt::endl;
                    if (!d.shortfall().isEmpty())
                        c.err << d.shortfall() << Qt::endl;
                    status = 0;
                }
            } catch (const DbError &e) {
                c.err << e.message() << Qt::endl;
            }
        }
    }
    // Reached on every path once the hub was configured, including a failed link and a DbError.
    DeviceHub::shutdown();
    return status;
}

// Saves every downloaded entry whose number no customer has as a customer of the category.
int save(Context &c)
{
    // Exactly three arguments: "save", "--category" and the name.
    if (c.args.size() != 3 || c.args[1] != QLatin1String("--category")) {
        c.err << Usage << Qt::endl;
        return 1;
    }
    const QString category = c.args[2];
    if (!c.openDatabase())
        return 1;
    try {
        const CategoryTree tree;
        qint64 nodeId = 0;
        // Matched by exact name and the first match wins, so duplicate category names resolve to
        // the earliest node in tree.nodes(). nodeId stays 0 when no name matches.
        for (const CategoryTree::Node &n : tree.nodes())
            if (n.name == category) {
                nodeId = n.id;
                break;
            }
        if (nodeId == 0) {
            c.err << QStringLiteral("客户目录不存在：%1").arg(category) << Qt::endl;
            return 1;
        }
        if (MobilePhonebook::entries().isEmpty()) {
            c.err << QStringLiteral("没有手机卡电话簿记录。") << Qt::endl;
            return 1;
        }
        const MobilePhonebook::SaveResult r = MobilePhonebook::saveAllAsCustomers(nodeId);
        // Removing '\r' turns "\r\n" line breaks in the message into plain '\n'.
        c.out << QString(r.message()).remove(QLatin1Char('\r')) << Qt::endl;
    } catch (const DbError &e) {
        c.err << e.message() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace

void registerPhonebookCommands()
{
    add(QStringLiteral("phonebook"),
        QStringLiteral("phonebook fetch [--port PORT] [--rate N] [--storage SM|ME]   read the SIM card's (or the "
                       "phone's) phonebook into the program and print it; phonebook save --category NAME   save "
                       "every entry whose number no customer has as a customer of that category"),
        [](Context &c) {
            // value(0) returns an empty string when no action is given, which falls through to the
            // usage text.
            const QString action = c.args.value(0);
            if (action == QLatin1String("fetch"))
                return fetch(c);
            if (action == QLatin1String("save"))
                return save(c);
            c.err << Usage << Qt::endl;
            return 1;
        });
}

} // namespace CliCommands
