#include "SimSmsPhone.h"

#include "telephony/Gsm7Alphabet.h"

namespace {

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
    p += 1 + quint8(pdu[0]); // centre block
    if (!need(3))
        return s;
    const quint8 first = quint8(pdu[p++]);
    if ((first & 0x03) != 0x01)
        return s; // not a SUBMIT
    ++p;          // message reference
    const int digits = quint8(pdu[p++]);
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
    p += vpf == 2 ? 1 : (vpf == 0 ? 0 : 7);
    if (!need(1))
        return s;
    const int udl = quint8(pdu[p++]);
    const QByteArray ud = pdu.mid(p);
    s.ucs2 = dcs == 0x08;
    int headerOctets = 0;
    if (first & 0x40) {
        if (ud.isEmpty())
            return s;
        headerOctets = 1 + quint8(ud[0]);
        if (ud.size() < headerOctets)
            return s;
        if (headerOctets >= 6 && ud[1] == 0x00 && ud[2] == 0x03) {
            s.reference = quint8(ud[3]);
            s.count = quint8(ud[4]);
            s.part = quint8(ud[5]);
        }
    }
    if (s.ucs2) {
        if (ud.size() != udl)
            return s;
        s.text = fromUcs2(ud.mid(headerOctets));
    } else if (dcs == 0x00) {
        if (headerOctets != 0)
            return s; // the program sends 7-bit parts without a header
        const auto septets = Gsm7Alphabet::unpack(ud, udl);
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
    if (m_inRaw) {
        // ESC cancels the message being typed: the base class ends the block.
        if (data.contains('\x1b') || data.contains('\x1a'))
            m_inRaw = false;
        SimPhone::onBytes(data);
        return;
    }
    // A real phone ignores a stray ESC in command mode.
    QByteArray rest = data;
    m_escapes += int(rest.count('\x1b'));
    rest.replace('\x1b', QByteArray());
    if (!rest.isEmpty())
        SimPhone::onBytes(rest);
}

void SimSmsPhone::onCommand(const QByteArray &command)
{
    if (const auto answer = m_phonebook.answer(command, charset()))
        return reply(answer->lines, answer->final);
    const QByteArray up = command.toUpper();
    if (up.startsWith("AT+CSMP=")) {
        const QByteArrayList f = command.mid(8).split(',');
        m_dcs = f.value(3).trimmed().toInt();
        reply({});
        return;
    }
    if (!up.startsWith("AT+CMGS=")) {
        SimPhone::onCommand(command);
        return;
    }
    ++m_cmgs;
    emit cmgsReceived(m_cmgs);
    if (faultNow() && m_fault == Fault::NoPrompt)
        return;
    m_textSend = messageMode() == 1;
    if (!m_textSend) {
        m_inRaw = true;
        SimPhone::onCommand(command);
        return;
    }
    const QByteArray args = command.mid(8);
    const int comma = args.lastIndexOf(',');
    m_textNumber = (comma >= 0 ? args.left(comma) : args).trimmed();
    if (m_textNumber.startsWith('"') && m_textNumber.endsWith('"'))
        m_textNumber = m_textNumber.mid(1, m_textNumber.size() - 2);
    m_inRaw = true;
    send("\r\n> ");
    readRawBlock();
}

void SimSmsPhone::onRawBlock(const QByteArray &block, bool cancelled)
{
    m_inRaw = false;
    if (cancelled)
        ++m_escapes;
    if (faultNow() && m_fault == Fault::SilentAfterPrompt)
        return;
    if (faultNow() && m_fault == Fault::VanishAfterPrompt) {
        deleteLater();
        setSilent(true);
        return;
    }
    if (!m_textSend || cancelled) {
        if (!cancelled) {
            bool ok = false;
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
    reply({"+CMGS: " + QByteArray::number(m_textReference++)});
}
