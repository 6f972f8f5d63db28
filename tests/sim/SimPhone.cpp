/*
 * Simulates the phone's AT commands. onCommand() strips the AT prefix and takes what follows '='
 * as arguments, then answers from state set by the test or earlier commands. AT+CMGS switches to
 * raw input, where onRawBlock() checks the PDU length. Messages live in named stores and entries
 * in named phonebooks, and CPMS and CPBS pick which one later commands use.
 */
#include "SimPhone.h"

namespace {

// Removes one pair of surrounding quotes; an unquoted value comes back only trimmed.
QByteArray unquote(QByteArray s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"'))
        return s.mid(1, s.size() - 2);
    return s;
}

bool isHex(const QByteArray &s)
{
    // Only an even count of hex digits passes, so the text splits into whole octets.
    if (s.isEmpty() || s.size() % 2)
        return false;
    for (const char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

} // namespace

SimPhone::SimPhone(QObject *parent)
    : SimLineDevice(parent)
{
}

void SimPhone::onBytes(const QByteArray &data)
{
    // At the prompt ESC cancels the message; a phone taking commands ignores it.
    if (atPrompt()) {
        SimLineDevice::onBytes(data);
        return;
    }
    // Data made only of ESC bytes never reaches the line parser.
    QByteArray rest = data;
    rest.replace('\x1b', QByteArray());
    if (!rest.isEmpty())
        SimLineDevice::onBytes(rest);
}

void SimPhone::leaveAtPrompt(int length)
{
    // Sets PDU mode and the length as AT+CMGF=0 and AT+CMGS would, then switches to raw input.
    m_cmgf = 0;
    m_pendingLength = length;
    readRawBlock();
}

void SimPhone::ring(int times)
{
    for (int i = 0; i < times; ++i)
        sendLine("RING");
}

void SimPhone::cring(int times)
{
    for (int i = 0; i < times; ++i)
        sendLine("+CRING: VOICE");
}

void SimPhone::clip(const QByteArray &number, int type)
{
    sendLine("+CLIP: \"" + number + "\"," + QByteArray::number(type) + ",\"\",,\"\",0");
}

int SimPhone::deliver(const QByteArray &pdu, const QByteArray &storeName)
{
    QMap<int, StoredSms> &s = m_stores[storeName];
    // Takes the lowest free index: after messages 1 and 3, the next goes to 2.
    int index = 1;
    while (s.contains(index))
        ++index;
    s.insert(index, {0, pdu});
    sendLine("+CMTI: \"" + storeName + "\"," + QByteArray::number(index));
    return index;
}

void SimPhone::onCommand(const QByteArray &command)
{
    const QByteArray up = command.toUpper();
    if (!up.startsWith("AT")) {
        reply({}, "ERROR");
        return;
    }
    const QByteArray body = command.mid(2);
    const QByteArray ubody = up.mid(2);
    // The '=' is found in the original-case body, so args keep their case.
    const int eq = body.indexOf('=');
    const QByteArray args = eq >= 0 ? body.mid(eq + 1) : QByteArray();

    if (ubody.isEmpty()) {
        reply({});
    } else if (ubody == "E0" || ubody == "E1" || ubody == "E") {
        reply({}); // the answer to ATE0 is still echoed; the setting starts after it
        setEcho(ubody == "E1");
    } else if (ubody == "+CGMI" || ubody == "+GMI") {
        // With gmiOnly set only AT+GMI answers; an empty manufacturer fails both.
        if (m_manufacturer.isEmpty() || (m_gmiOnly && ubody == "+CGMI"))
            reply({}, "ERROR");
        else
            reply({m_manufacturer});
    } else if (ubody.startsWith("+CSCS=")) {
        const QByteArray cs = unquote(args).toUpper();
        if (cs == "GSM" || cs == "IRA" || (cs == "UCS2" && m_acceptUcs2)) {
            m_charset = cs;
            reply({});
        } else {
            reply({}, "+CME ERROR: 4");
        }
    } else if (ubody == "+CSCS?") {
        reply({"+CSCS: \"" + m_charset + "\""});
    } else if (ubody == "+CSCA?") {
        if (m_centreLine.isEmpty())
            reply({}, "ERROR");
        else
            reply({m_centreLine});
    } else if (ubody.startsWith("+CSCA=")) {
        // The arguments are kept verbatim and come back as given from AT+CSCA?.
        m_centreLine = "+CSCA: " + args;
        reply({});
    } else if (ubody.startsWith("+CMGF=")) {
        const int mode = args.trimmed().toInt();
        // Only PDU mode can be refused; any other number is stored as given.
        if (mode == 0 && !m_pduSupported) {
            reply({}, "ERROR");
        } else {
            m_cmgf = mode;
            reply({});
        }
    } else if (ubody.startsWith("+CMGS=")) {
        bool ok = false;
        m_pendingLength = args.trimmed().toInt(&ok);
        // Only a positive length in PDU mode opens the prompt, which ends without CR LF.
        if (!ok || m_pendingLength <= 0 || m_cmgf != 0) {
            reply({}, "+CMS ERROR: 304");
            return;
        }
        send("\r\n> ");
        readRawBlock();
    } else if (ubody.startsWith("+CPMS=")) {
        // Only the first store named is used. Its count is given as both used figures, with 50 as
        // capacity.
        m_readStore = unquote(args.split(',').value(0)).toUpper();
        const int n = int(m_stores[m_readStore].size());
        reply({"+CPMS: " + QByteArray::number(n) + ",50," + QByteArray::number(n) + ",50"});
    } else if (ubody.startsWith("+CMGL")) {
        // Without '=' the status is 4, which listMessages treats as all messages.
        listMessages(eq >= 0 ? args.trimmed().toInt() : 4);
    } else if (ubody.startsWith("+CMGR=")) {
        readMessage(args.trimmed().toInt());
    } else if (ubody.startsWith("+CMGD=")) {
        const int index = args.split(',').value(0).trimmed().toInt();
        // remove() returns how many entries it removed, so an absent index gives error 321.
        if (m_stores[m_readStore].remove(index))
            reply({});
        else
            reply({}, "+CMS ERROR: 321");
    } else if (ubody.startsWith("+CPBS=")) {
        m_phonebookStore = unquote(args).toUpper();
        reply({});
    } else if (ubody == "+CPBS?") {
        reply({"+CPBS: \"" + m_phonebookStore + "\"," + QByteArray::number(m_phonebooks[m_phonebookStore].size()) +
               ",250"});
    } else if (ubody.startsWith("+CPBR=")) {
        readPhonebook(args);
    } else if (ubody.startsWith("+CPBW=")) {
        writePhonebook(args);
    } else if (ubody == "+CLCC") {
        if (!m_clccSupported) {
            reply({}, "ERROR");
            return;
        }
        QByteArrayList lines;
        if (!m_activeCall.isEmpty())
            lines.append("+CLCC: 1,1,4,0,0,\"" + m_activeCall + "\",129");
        reply(lines);
    } else if (ubody.startsWith("+CLIP=")) {
        m_clip = args.trimmed() == "1";
        reply({});
    } else if (ubody.startsWith("D")) {
        // Everything after D is kept, including any trailing semicolon.
        m_dialled.append(body.mid(1));
        reply({});
    } else if (ubody == "H" || ubody == "H0") {
        m_activeCall.clear();
        reply({});
    } else {
        reply({}, "ERROR");
    }
}

void SimPhone::onRawBlock(const QByteArray &block, bool cancelled)
{
    if (cancelled) {
        reply({});
        return;
    }
    const QByteArray pdu = block.trimmed();
    // The length counts the TPDU octets: the whole PDU less the centre part (its first octet and what it says).
    bool lengthOk = isHex(pdu);
    if (lengthOk) {
        const int centreOctets = pdu.left(2).toInt(nullptr, 16);
        // A PDU starting 07 has 7 centre octets, so with m_pendingLength 20 it must hold 1 + 7 +
        // 20 = 28 octets, or 56 hex digits.
        lengthOk = pdu.size() / 2 == 1 + centreOctets + m_pendingLength;
    }
    if (!lengthOk) {
        reply({}, "+CMS ERROR: 304");
        return;
    }
    // The length check comes first, so a malformed PDU gets 304 even while a send error is set.
    if (m_sendError != 0) {
        reply({}, "+CMS ERROR: " + QByteArray::number(m_sendError));
        return;
    }
    m_sentPdus.append(pdu);
    reply({"+CMGS: " + QByteArray::number(m_nextReference++)});
}

void SimPhone::listMessages(int status)
{
    // Listing works in PDU mode only.
    if (m_cmgf != 0) {
        reply({}, "+CMS ERROR: 302");
        return;
    }
    QByteArrayList lines;
    for (auto it = m_stores[m_readStore].begin(); it != m_stores[m_readStore].end(); ++it) {
        if (status != 4 && it->status != status)
            continue;
        // The reported TPDU length excludes the centre length octet and the octets it counts.
        const int centreOctets = it->pdu.left(2).toInt(nullptr, 16);
        const int tpdu = int(it->pdu.size() / 2) - 1 - centreOctets;
        lines.append("+CMGL: " + QByteArray::number(it.key()) + ',' + QByteArray::number(it->status) + ",," +
                     QByteArray::number(tpdu));
        lines.append(it->pdu);
        // Unread messages become read once listed, so a second list shows status 1.
        if (it->status == 0)
            it->status = 1;
    }
    reply(lines);
}

void SimPhone::readMessage(int index)
{
    auto &s = m_stores[m_readStore];
    if (!s.contains(index)) {
        reply({}, "+CMS ERROR: 321");
        return;
    }
    StoredSms &sms = s[index];
    const int centreOctets = sms.pdu.left(2).toInt(nullptr, 16);
    const int tpdu = int(sms.pdu.size() / 2) - 1 - centreOctets;
    reply({"+CMGR: " + QByteArray::number(sms.status) + ",," + QByteArray::number(tpdu), sms.pdu});
    if (sms.status == 0)
        sms.status = 1;
}

void SimPhone::readPhonebook(const QByteArray &args)
{
    if (args.trimmed() == "?") {
        reply({"+CPBR: (1-250),40,14"});
        return;
    }
    const QByteArrayList parts = args.split(',');
    const int from = parts.value(0).trimmed().toInt();
    const int to = parts.size() > 1 ? parts.value(1).trimmed().toInt() : from;
    // One number reads one entry. A reversed or non-positive range fails, and an empty range
    // answers only OK.
    if (from <= 0 || to < from) {
        reply({}, "+CME ERROR: 21");
        return;
    }
    QByteArrayList lines;
    const auto &book = m_phonebooks[m_phonebookStore];
    for (auto it = book.lowerBound(from); it != book.end() && it.key() <= to; ++it)
        lines.append("+CPBR: " + QByteArray::number(it.key()) + ",\"" + it->number + "\"," +
                     QByteArray::number(it->type) + ",\"" + it->name + "\"");
    reply(lines);
}

void SimPhone::writePhonebook(const QByteArray &args)
{
    const QByteArrayList parts = args.split(',');
    const int index = parts.value(0).trimmed().toInt();
    if (index <= 0 || index > 250) {
        reply({}, "+CME ERROR: 21");
        return;
    }
    // An index alone deletes the entry; an absent one still answers OK.
    if (parts.size() == 1) {
        m_phonebooks[m_phonebookStore].remove(index);
        reply({});
        return;
    }
    PhonebookEntry e;
    e.number = unquote(parts.value(1));
    e.type = parts.value(2).trimmed().toInt();
    // Fields after the type are joined back with commas, so a name containing commas survives the
    // split.
    e.name = unquote(parts.mid(3).join(','));
    m_phonebooks[m_phonebookStore].insert(index, e);
    reply({});
}
