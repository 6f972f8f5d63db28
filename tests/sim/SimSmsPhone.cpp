/*
 * Simulates an SMS phone on top of SimPhone: bytes from the program pass through onBytes, commands
 * through onCommand, and the text after a send prompt through onRawBlock. m_inRaw tracks whether
 * the program is typing a message, and the fault settings act between the prompt and the answer.
 * decodeSubmit and decodeDeliver read PDUs on their own, so tests can check what the program sent
 * and list stored messages in text mode. Message stores are maps keyed by index, and listings,
 * reads and deletes pass through place and handleMessageStore.
 */
#include "SimSmsPhone.h"

#include "telephony/Gsm7Alphabet.h"

namespace {

// Swaps each pair of semi-octet digits and drops the F padding, for example "21436587F9" gives
// "123456789". A trailing odd character is ignored.
QString unswap(const QByteArray &digits)
{
    QString out;
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        out += QLatin1Char(digits[i + 1]);
        out += QLatin1Char(digits[i]);
    }
    out.remove(QLatin1Char('F'), Qt::CaseInsensitive);
    return out;
}

// Reads big-endian 16-bit units; an odd last octet is dropped.
QString fromUcs2(const QByteArray &octets)
{
    QString s;
    for (qsizetype i = 0; i + 1 < octets.size(); i += 2)
        s += QChar(char16_t((quint8(octets[i]) << 8) | quint8(octets[i + 1])));
    return s;
}

} // namespace

SimSmsPhone::Sent SimSmsPhone::decodeSubmit(const QByteArray &pduHex, bool *ok)
{
    *ok = false;
    Sent s;
    const QByteArray pdu = QByteArray::fromHex(pduHex);
    qsizetype p = 0;
    auto need = [&](qsizetype n) { return p + n <= pdu.size(); };
    if (!need(1))
        return s;
    // The first octet is the length of the centre address that follows, so the TPDU starts after 1
    // + that many octets.
    p += 1 + quint8(pdu[0]); // centre block
    // Three octets are needed here: the first octet, the message reference and the digit count.
    if (!need(3))
        return s;
    const quint8 first = quint8(pdu[p++]);
    // The message type is in the two low bits; 01 marks a SUBMIT.
    if ((first & 0x03) != 0x01)
        return s; // not a SUBMIT
    ++p;          // message reference
    const int digits = quint8(pdu[p++]);
    // Address octets hold two digits each, so 11 digits take 6 octets; the type octet makes it 1 +
    // 6.
    if (!need(1 + (digits + 1) / 2))
        return s;
    const quint8 type = quint8(pdu[p++]);
    s.number = unswap(pduHex.mid((p)*2, ((digits + 1) / 2) * 2).toUpper());
    if (type == 0x91)
        s.number.prepend(QLatin1Char('+'));
    p += (digits + 1) / 2;
    if (!need(2))
        return s;
    ++p; // protocol identifier
    const quint8 dcs = quint8(pdu[p++]);
    const int vpf = (first >> 3) & 0x03;
    // The validity-period format is in bits 3 and 4: 0 means none, 2 means a relative period of 1
    // octet, and the other two formats take 7 octets. For example, first octet 0x11 gives format
    // 2.
    p += vpf == 2 ? 1 : (vpf == 0 ? 0 : 7);
    if (!need(1))
        return s;
    const int udl = quint8(pdu[p++]);
    const QByteArray ud = pdu.mid(p);
    s.ucs2 = dcs == 0x08;
    int headerOctets = 0;
    // Bit 6 of the first octet means the user data starts with a header whose first octet gives
    // its length.
    if (first & 0x40) {
        if (ud.isEmpty())
            return s;
        headerOctets = 1 + quint8(ud[0]);
        if (ud.size() < headerOctets)
            return s;
        // Only an 8-bit concatenation header (IEI 00, length 3) is read: reference, count of
        // parts, number of this part.
        if (headerOctets >= 6 && ud[1] == 0x00 && ud[2] == 0x03) {
            s.reference = quint8(ud[3]);
            s.count = quint8(ud[4]);
            s.part = quint8(ud[5]);
        }
    }
    if (s.ucs2) {
        // In UCS2, UDL counts octets, header included, so it must match the data exactly.
        if (ud.size() != udl)
            return s;
        s.text = fromUcs2(ud.mid(headerOctets));
    } else if (dcs == 0x00) {
        if (headerOctets != 0)
            return s; // the program sends 7-bit parts without a header
        const auto septets = Gsm7Alphabet::unpack(ud, udl);
        // In 7-bit, UDL counts septets; 160 septets must fill exactly (160*7+7)/8 = 140 octets.
        if (!septets || ud.size() != (udl * 7 + 7) / 8)
            return s;
        s.text = Gsm7Alphabet::fromSeptets(*septets);
    } else {
        return s;
    }
    *ok = true;
    return s;
}

void SimSmsPhone::onBytes(const QByteArray &data)
{
    // While a message is being typed, the bytes go to the base class whole, so it can collect the
    // block.
    if (m_inRaw) {
        // ESC cancels the message being typed: the base class ends the block.
        if (data.contains('\x1b') || data.contains('\x1a'))
            m_inRaw = false;
        SimPhone::onBytes(data);
        return;
    }
    // A real phone ignores a stray ESC in command mode.
    QByteArray rest = data;
    // Stray ESCs are counted so that tests can see the program sent them, then removed before
    // command parsing.
    m_escapes += int(rest.count('\x1b'));
    rest.replace('\x1b', QByteArray());
    if (!rest.isEmpty())
        SimPhone::onBytes(rest);
}

void SimSmsPhone::onCommand(const QByteArray &command)
{
    // Phonebook commands are tried first; answer returns nothing for any other command.
    if (const auto answer = m_phonebook.answer(command, charset()))
        return reply(answer->lines, answer->final);
    const QByteArray up = command.toUpper();
    if (up.startsWith("AT+CSMP=")) {
        const QByteArrayList f = command.mid(8).split(',');
        // The fourth field of AT+CSMP is the data coding, for example AT+CSMP=17,167,0,8 gives 8.
        // A missing field gives 0.
        m_dcs = f.value(3).trimmed().toInt();
        reply({});
        return;
    }
    if (handleMessageStore(command))
        return;
    if (!up.startsWith("AT+CMGS=")) {
        SimPhone::onCommand(command);
        return;
    }
    // The count and signal come before the fault check, so the CMGS that the fault hits is still
    // counted and reported.
    ++m_cmgs;
    emit cmgsReceived(m_cmgs);
    if (faultNow() && m_fault == Fault::NoPrompt)
        return;
    m_textSend = messageMode() == 1;
    // In PDU mode the base class sends the prompt and collects the block, and m_inRaw routes the
    // typed bytes there.
    if (!m_textSend) {
        m_inRaw = true;
        SimPhone::onCommand(command);
        return;
    }
    const QByteArray args = command.mid(8);
    const int comma = args.lastIndexOf(',');
    // Whatever comes before the last comma is the number (the optional type follows it), for
    // example "12345",145 gives 12345 once the quotes are removed.
    m_textNumber = (comma >= 0 ? args.left(comma) : args).trimmed();
    if (m_textNumber.startsWith('"') && m_textNumber.endsWith('"'))
        m_textNumber = m_textNumber.mid(1, m_textNumber.size() - 2);
    m_inRaw = true;
    send("\r\n> ");
    readRawBlock();
}

void SimSmsPhone::onRawBlock(const QByteArray &block, bool cancelled)
{
    // Cleared first so that, whatever happens below, later bytes are read as commands.
    m_inRaw = false;
    if (cancelled)
        ++m_escapes;
    if (faultNow() && m_fault == Fault::SilentAfterPrompt)
        return;
    if (faultNow() && m_fault == Fault::VanishAfterPrompt) {
        // The object is destroyed later and its destructor closes the terminal; until then silence
        // keeps anything from being sent.
        deleteLater();
        setSilent(true);
        return;
    }
    if (!m_textSend || cancelled) {
        if (!cancelled) {
            bool ok = false;
            // Decoded before the base class runs, but recorded only if the base class took the
            // PDU, which shows in sentPdus growing.
            Sent s = decodeSubmit(block.trimmed(), &ok);
            const int before = int(sentPdus().size());
            SimPhone::onRawBlock(block, cancelled);
            if (ok && sentPdus().size() > before)
                m_sent.append(s);
        } else {
            SimPhone::onRawBlock(block, cancelled);
        }
        return;
    }
    Sent s;
    s.textMode = true;
    s.ucs2 = charset() == "UCS2";
    if (s.ucs2) {
        const QByteArray text = QByteArray::fromHex(block.trimmed());
        const QByteArray number = QByteArray::fromHex(m_textNumber);
        // The data coding must match the character set, or the network gets hex digits as the text.
        if (m_dcs != 8 || block.trimmed().size() % 4 != 0) {
            reply({}, "+CMS ERROR: 304");
            return;
        }
        s.text = fromUcs2(text);
        s.number = fromUcs2(number);
    } else {
        s.text = QString::fromLatin1(block);
        s.number = QString::fromLatin1(m_textNumber);
    }
    m_sent.append(s);
    // Text-mode references are handed out in order, starting at 100.
    reply({"+CMGS: " + QByteArray::number(m_textReference++)});
}

namespace {

// Sizes of the SIM and phone stores; in "MT" the phone store's indexes begin after the SIM's.
constexpr int kSimPlaces = 50;
constexpr int kPhonePlaces = 100;

QByteArray unquoted(QByteArray s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith('"') && s.endsWith('"'))
        return s.mid(1, s.size() - 2);
    return s;
}

QByteArray ucs2HexOf(const QString &text)
{
    QByteArray out;
    for (const QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out;
}

} // namespace

SimSmsPhone::Received SimSmsPhone::decodeDeliver(const QByteArray &pduHex, bool *ok)
{
    *ok = false;
    Received r;
    const QByteArray pdu = QByteArray::fromHex(pduHex);
    qsizetype p = 0;
    auto need = [&](qsizetype n) { return p + n <= pdu.size(); };
    if (!need(1))
        return r;
    p += 1 + quint8(pdu[0]); // centre block
    if (!need(3))
        return r;
    const quint8 first = quint8(pdu[p++]);
    // Both type bits are 0 for a DELIVER.
    if ((first & 0x03) != 0x00)
        return r; // not a DELIVER
    const int digits = quint8(pdu[p++]);
    const quint8 type = quint8(pdu[p++]);
    // After the address come protocol identifier, data coding, a 7-octet timestamp and UDL: 10
    // octets.
    if (!need((digits + 1) / 2 + 10))
        return r;
    // Type bits 101 mean an alphanumeric sender packed in 7-bit. Its length counts semi-octets, so
    // 14 gives 7 octets and 14*4/7 = 8 septets.
    if ((type & 0x70) == 0x50) {
        const auto septets = Gsm7Alphabet::unpack(QByteArrayView(pdu).sliced(p, (digits + 1) / 2), digits * 4 / 7);
        if (!septets)
            return r;
        r.number = Gsm7Alphabet::fromSeptets(*septets);
    } else {
        r.number = unswap(pduHex.mid(p * 2, ((digits + 1) / 2) * 2).toUpper());
        // Type bits 001 mark an international number.
        if ((type & 0x70) == 0x10)
            r.number.prepend(QLatin1Char('+'));
    }
    p += (digits + 1) / 2;
    ++p; // protocol identifier
    const quint8 dcs = quint8(pdu[p++]);
    const QByteArray ts = pduHex.mid(p * 2, 14);
    QByteArray swapped;
    // Each timestamp octet stores its two digits swapped, like the address digits.
    for (int i = 0; i < 14; i += 2) {
        swapped += ts[i + 1];
        swapped += ts[i];
    }
    // yy/MM/dd,hh:mm:ss and the zone in quarter hours.
    r.stamp = swapped.mid(0, 2) + '/' + swapped.mid(2, 2) + '/' + swapped.mid(4, 2) + ',' + swapped.mid(6, 2) + ':' +
              swapped.mid(8, 2) + ':' + swapped.mid(10, 2) + '+' + swapped.mid(12, 2);
    p += 7;
    const int udl = quint8(pdu[p++]);
    const QByteArray ud = pdu.mid(p);
    int headerOctets = 0;
    if (first & 0x40) {
        if (ud.isEmpty())
            return r;
        headerOctets = 1 + quint8(ud[0]);
    }
    if ((dcs & 0x0C) == 0x08) {
        if (ud.size() != udl || headerOctets > udl)
            return r;
        r.text = fromUcs2(ud.mid(headerOctets));
    } else if ((dcs & 0x0C) == 0x00) {
        // The header fills whole septets: 6 octets are 48 bits, which take 7 septets, leaving
        // 7*7-48 = 1 fill bit before the text, and UDL also counts those header septets.
        const int headerSeptets = (headerOctets * 8 + 6) / 7;
        const auto septets = Gsm7Alphabet::unpack(QByteArrayView(ud).sliced(qMin<qsizetype>(headerOctets, ud.size())),
                                                  udl - headerSeptets, headerSeptets * 7 - headerOctets * 8);
        if (!septets)
            return r;
        r.text = Gsm7Alphabet::fromSeptets(*septets);
    } else {
        return r;
    }
    *ok = true;
    return r;
}

void SimSmsPhone::putMessage(const QByteArray &storeName, int index, const QByteArray &pdu, int status)
{
    store(storeName).insert(index, {status, pdu});
}

int SimSmsPhone::storedCount()
{
    // Used by "MT" for its count of used places.
    return int(store("SM").size() + store("ME").size());
}

std::pair<QByteArray, int> SimSmsPhone::place(int index) const
{
    if (m_readStore != "MT")
        return {m_readStore, index};
    // Above 50 an index belongs to the phone store, for example 57 is ME 7; 50 and below are the
    // SIM's own indexes.
    return index > kSimPlaces ? std::pair<QByteArray, int>{"ME", index - kSimPlaces}
                              : std::pair<QByteArray, int>{"SM", index};
}

bool SimSmsPhone::handleMessageStore(const QByteArray &command)
{
    const QByteArray up = command.toUpper();
    if (up == "AT+CMGF?") {
        reply({"+CMGF: " + QByteArray::number(messageMode())});
        return true;
    }
    if (up.startsWith("AT+CPMS=")) {
        const QByteArray name = unquoted(command.mid(8).split(',').value(0)).toUpper();
        // Only SM, ME and MT are known; a known store can also be refused with refuseStore.
        if ((name != "SM" && name != "ME" && name != "MT") || m_refusedStores.contains(name)) {
            reply({}, "+CMS ERROR: 302");
            return true;
        }
        m_readStore = name;
        const int used = name == "MT" ? storedCount() : int(store(name).size());
        const int total = name == "MT" ? kSimPlaces + kPhonePlaces : (name == "SM" ? kSimPlaces : kPhonePlaces);
        const QByteArray u = QByteArray::number(used) + ',' + QByteArray::number(total);
        // The same used and total pair is given for all three stores, for example "+CPMS:
        // 3,50,3,50,3,50".
        reply({"+CPMS: " + u + ',' + u + ',' + u});
        return true;
    }
    if (up.startsWith("AT+CMGL")) {
        listStored(command.mid(7).startsWith('=') ? command.mid(8) : QByteArray());
        return true;
    }
    if (up.startsWith("AT+CMGD=")) {
        const auto [name, index] = place(command.mid(8).split(',').value(0).trimmed().toInt());
        // remove returns how many entries it took out, so an empty index gives the error just like
        // setDeleteFails does.
        if (!m_deleteFails && store(name).remove(index)) {
            ++m_deletes;
            reply({});
        } else {
            reply({}, "+CMS ERROR: 321");
        }
        return true;
    }
    return false;
}

void SimSmsPhone::listStored(const QByteArray &args)
{
    static const QByteArrayList statusNames = {"REC UNREAD", "REC READ", "STO UNSENT", "STO SENT", "ALL"};
    const bool text = messageMode() == 1;
    int wanted = -1;
    if (text) {
        // Text mode takes status names, and a name's position in the list is its number; with no
        // argument it means REC UNREAD.
        wanted = int(statusNames.indexOf(args.isEmpty() ? QByteArray("REC UNREAD") : unquoted(args).toUpper()));
    } else {
        bool ok = false;
        // PDU mode takes the number itself, with 0 (unread) when none is given; anything that is
        // not a number fails.
        wanted = args.isEmpty() ? 0 : args.trimmed().toInt(&ok);
        if (!args.isEmpty() && !ok)
            wanted = -1;
    }
    if (wanted < 0 || wanted > 4) {
        reply({}, "+CMS ERROR: 302");
        return;
    }
    const bool ucs2 = charset() == "UCS2";
    QByteArrayList lines;
    const QByteArrayList names = m_readStore == "MT" ? QByteArrayList{"SM", "ME"} : QByteArrayList{m_readStore};
    for (const QByteArray &name : names) {
        const int offset = (m_readStore == "MT" && name == "ME") ? kSimPlaces : 0;
        for (auto it = store(name).begin(); it != store(name).end(); ++it) {
            if (wanted != 4 && it->status != wanted)
                continue;
            const QByteArray index = QByteArray::number(it.key() + offset);
            if (!text) {
                const int centreOctets = it->pdu.left(2).toInt(nullptr, 16);
                // The listed length leaves out the centre block: a 30-octet PDU whose first octet
                // is 07 gives 30 - 1 - 7 = 22.
                const int tpdu = int(it->pdu.size() / 2) - 1 - centreOctets;
                lines.append("+CMGL: " + index + ',' + QByteArray::number(it->status) + ",," +
                             QByteArray::number(tpdu));
                lines.append(it->pdu);
            } else {
                bool ok = false;
                const Received r = decodeDeliver(it->pdu, &ok);
                // A PDU that is not a DELIVER cannot be shown in text mode; it is skipped and
                // keeps its status.
                if (!ok)
                    continue; // sent messages are not kept in text form here
                const QByteArray number = ucs2 ? ucs2HexOf(r.number) : r.number.toUtf8();
                lines.append("+CMGL: " + index + ",\"" + statusNames[it->status] + "\",\"" + number + "\",,\"" +
                             r.stamp + '"');
                lines.append(ucs2 ? ucs2HexOf(r.text) : r.text.toUtf8());
            }
            // Listing an unread message marks it read.
            if (it->status == 0)
                it->status = 1;
        }
    }
    // A long listing goes out in pieces, as over a serial line: written at once it would overflow the terminal's
    // buffer and lose its end.
    const int chunk = chunkSize();
    if (chunk <= 0)
        setChunkSize(1024);
    // Sent without reply, so the lines go out with no final result.
    if (m_listingUnfinished) {
        QByteArray out;
        for (const QByteArray &l : lines)
            out += "\r\n" + l + "\r\n";
        send(out);
    } else {
        reply(lines);
    }
    // The caller's chunk size is restored, so the forced pieces apply only to this listing.
    setChunkSize(chunk);
}
