/*
 * Assembles complete MIME messages. build loads the parts if they are not loaded yet, picks a
 * shape from whether there are attachments and images, and derives three boundaries, each nested
 * one from its parent. It then writes the header block followed by nested multipart sections
 * through PieceWriter, which keeps attachment and image blocks as separate pieces instead of
 * copying them into one buffer. The header helpers encode non-ASCII text through MimeText, and
 * MailText can report its size or join its pieces.
 */
#include "mail/MailBuilder.h"

#include "common/Clock.h"
#include "data/DataModule.h"

#include "mail/MessageId.h"
#include "mail/MimeText.h"

namespace {

// Collects small texts and shared blocks in order; big blocks become pieces of their own.
class PieceWriter
{
public:
    PieceWriter &operator<<(const QByteArray &text)
    {
        m_current += text;
        return *this;
    }
    PieceWriter &operator<<(const char *text)
    {
        m_current += text;
        return *this;
    }
    // Pending text is flushed first so the pieces keep the order they were written in; the block
    // becomes a piece of its own.
    void shared(const QByteArray &block)
    {
        flush();
        m_pieces << block;
    }
    // Flushes any trailing text and hands over every piece collected.
    QList<QByteArray> take()
    {
        flush();
        return std::move(m_pieces);
    }

private:
    void flush()
    {
        // An empty buffer is not emitted, so two shared blocks in a row have no empty piece
        // between them.
        if (!m_current.isEmpty())
            m_pieces << std::exchange(m_current, QByteArray());
    }
    QByteArray m_current;
    QList<QByteArray> m_pieces;
};

// Line ends are normalised before encoding; the charset comes from MimeText::encode, and the body
// is always written as Base64 lines.
QByteArray textPart(const char *subtype, const QString &text)
{
    const MimeText::Encoded e = MimeText::encode(MimeText::normaliseLineEnds(text));
    QByteArray part = QByteArray("Content-Type: text/") + subtype + ";\r\n\tcharset=\"" + e.charset +
                      "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    MimeText::appendBase64Lines(part, e.bytes);
    return part;
}

QByteArray addressBytes(const QString &address)
{
    return MimeText::addressSafe(address).toUtf8();
}

} // namespace

qsizetype MailText::size() const
{
    qsizetype n = 0;
    for (const QByteArray &p : pieces)
        n += p.size();
    return n;
}

QByteArray MailText::join() const
{
    QByteArray out;
    // Reserving the total size first lets the join proceed without repeated reallocation.
    out.reserve(size());
    for (const QByteArray &p : pieces)
        out += p;
    return out;
}

MailBuilder::MailBuilder(MailEnvironment env, MessageId *ids)
    : m_env(std::move(env))
    , m_ids(ids ? ids : &MessageId::shared())
{
    // A missing clock falls back to the program clock, so headerBlock can always call it. A
    // missing random generator is handled in makeBoundary.
    if (!m_env.clock)
        m_env.clock = [] { return Clock::current().now(); };
}

// For example, attachments plus images give MixedRelated, while neither gives Alternative.
MailBuilder::Shape MailBuilder::shapeFor(bool hasAttachments, bool hasImages)
{
    if (hasAttachments)
        return hasImages ? Shape::MixedRelated : Shape::Mixed;
    return hasImages ? Shape::Related : Shape::Alternative;
}

QByteArray MailBuilder::makeBoundary()
{
    QByteArray b("----=_NextPart_000_0000_01C00000.00000000");
    // Without a generator every draw is 0, which leaves the template's digits at '0' and sets
    // position 28 to '7'. The "% bound" keeps a replaced generator in range.
    auto rnd = [this](quint32 bound) { return m_env.random ? m_env.random(bound) % bound : 0u; };
    auto zeroToTwo = [&] {
        // A draw from 0..15 divided by 7 gives 0, 1 or 2 (for example 15/7 is 2). A non-zero first
        // result is drawn again, which makes '0' the most frequent digit.
        quint32 v = rnd(16) / 7;
        if (v != 0)
            v = rnd(16) / 7;
        return char('0' + v);
    };
    static const char Hex[] = "0123456789ABCDEF";
    // positions below are 1-based, as the template is usually described
    b[18 - 1] = zeroToTwo();
    b[21 - 1] = zeroToTwo();
    b[22 - 1] = char('0' + rnd(10));
    b[23 - 1] = char('0' + rnd(10));
    // A value of 0..2 added to '7' gives '7', '8' or '9'.
    b[28 - 1] = char('7' + rnd(16) / 7);
    for (int pos : {29, 30, 31, 32, 34, 35, 36, 37, 38, 39, 40})
        b[pos - 1] = Hex[rnd(16)];
    return b;
}

QByteArray MailBuilder::nestedBoundary(const QByteArray &parent)
{
    QByteArray b = parent;
    bool ok = false;
    // The zero-based indices 21..22 are the 1-based positions 22 and 23, which makeBoundary fills
    // with decimal digits. They are read as hex, incremented and wrapped at 0xff: "39" becomes
    // "3A", and "FF" becomes "00".
    const int v = (b.mid(21, 2).toInt(&ok, 16) + 1) & 0xff;
    const QByteArray hex = QByteArray::number(v, 16).toUpper().rightJustified(2, '0');
    b[21] = hex[0];
    b[22] = hex[1];
    return b;
}

QByteArray MailBuilder::nameAddressHeader(const char *name, const QString &displayName, const QString &address)
{
    // An empty display name gives a bare "<address>"; a name with non-ASCII text becomes an
    // encoded phrase; any other name is quoted as Latin-1.
    const QString shown = MimeText::headerSafe(displayName).trimmed();
    const QByteArray addr = "<" + addressBytes(address) + ">";
    QByteArray line = QByteArray(name) + ": ";
    if (shown.isEmpty())
        line += addr;
    else if (MimeText::HasDoubleByteChar(shown))
        line += MimeText::encodedPhrase(shown) + " " + addr;
    else
        line += MimeText::quoted(shown.toLatin1()) + " " + addr;
    return line + "\r\n";
}

QByteArray MailBuilder::addressListHeader(const char *name, const QString &list)
{
    QByteArray line = QByteArray(name) + ": ";
    // Without ";" the text is taken as one address even if it is empty. With ";" the pieces that
    // encode to nothing are skipped, and the rest are folded onto continuation lines.
    if (!list.contains(QLatin1Char(';')))
        return line + "<" + addressBytes(list) + ">\r\n";
    bool first = true;
    for (const QString &piece : list.split(QLatin1Char(';'))) {
        const QByteArray addr = addressBytes(piece);
        if (addr.isEmpty())
            continue;
        if (!first)
            line += ",\r\n\t";
        line += "<" + addr + ">";
        first = false;
    }
    return line + "\r\n";
}

QByteArray MailBuilder::textHeader(const char *name, const QString &text)
{
    const QString s = MimeText::headerSafe(text);
    // ASCII text stays on one line as Latin-1. Other text is encoded and cut into chunks by
    // subjectChunks, and each chunk becomes an encoded word on its own folded line.
    if (!MimeText::HasDoubleByteChar(s))
        return QByteArray(name) + ": " + s.toLatin1() + "\r\n";
    const MimeText::Encoded e = MimeText::encode(s);
    QByteArray line = QByteArray(name) + ": ";
    const QList<QByteArray> chunks = MimeText::subjectChunks(e.bytes, e.charset);
    for (qsizetype i = 0; i < chunks.size(); ++i) {
        if (i > 0)
            line += "\r\n\t";
        line += MimeText::encodedWord(e.charset, chunks[i]);
    }
    return line + "\r\n";
}

QByteArray MailBuilder::headerBlock(const MailMessage &m, Shape shape, const QByteArray &boundary)
{
    QByteArray h;
    // Each call draws a new Message-ID, so every copy built gets its own identifier.
    h += "Message-ID: <" + m_ids->next().toLatin1() + ">\r\n";
    // Reply-To appears only for a non-blank reply address, and it carries the same display name as
    // From.
    if (!m.replyAddress.trimmed().isEmpty())
        h += nameAddressHeader("Reply-To", m.displayName, m.replyAddress.trimmed());
    h += nameAddressHeader("From", m.displayName, m.senderAddress);
    h += addressListHeader("To", m.toList);
    if (!m.ccList.trimmed().isEmpty())
        h += addressListHeader("Cc", m.ccList);
    h += subjectHeader(m.subject);
    h += "Date: " + MimeText::dateText(m_env.clock()) + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    switch (shape) {
    case Shape::Alternative:
        h += "Content-Type: multipart/alternative;\r\n";
        break;
    case Shape::Mixed:
    case Shape::MixedRelated:
        h += "Content-Type: multipart/mixed;\r\n";
        break;
    case Shape::Related:
        h += "Content-Type: multipart/related;\r\n\ttype=\"multipart/alternative\";\r\n";
        break;
    }
    h += "\tboundary=\"" + boundary + "\"\r\n";
    h += "X-Priority: 3\r\n"
         "X-MSMail-Priority: Normal\r\n";
    h += textHeader("X-Mailer", mailerName());
    return h;
}

QString MailBuilder::mailerName()
{
    return DataModule::productName() + QLatin1Char(' ') + DataModule::programVersion();
}

MailText MailBuilder::build(const MailMessage &message, const MailParts &givenParts, QString *error)
{
    // The parts are copied so that loading them here leaves the caller's object untouched. A
    // failed load returns an empty MailText, with the reason in *error.
    MailParts parts = givenParts;
    if (!parts.isLoaded() && !parts.load(error))
        return {};
    const Shape shape = shapeFor(parts.hasAttachments(), parts.hasImages());
    const QByteArray b1 = makeBoundary();
    // Each nested multipart gets a boundary that differs from its parent's: with "39" in b1, b2
    // holds "3A" and b3 holds "3B".
    const QByteArray b2 = nestedBoundary(b1);
    const QByteArray b3 = nestedBoundary(b2);

    PieceWriter w;
    w << headerBlock(message, shape, b1) << "\r\n"
      << "This is a multi-part message in MIME format.\r\n\r\n";

    const QByteArray plain = textPart("plain", message.plainText);
    const QByteArray html = textPart("html", message.htmlText);
    auto alternative = [&](const QByteArray &boundary) {
        w << "--" << boundary << "\r\n" << plain << "\r\n";
        w << "--" << boundary << "\r\n" << html << "\r\n";
        w << "--" << boundary << "--\r\n\r\n";
    };
    auto nestedAlternative = [&](const QByteArray &parent, const QByteArray &boundary) {
        w << "--" << parent << "\r\nContent-Type: multipart/alternative;\r\n\tboundary=\"" << boundary << "\"\r\n\r\n";
        alternative(boundary);
    };
    // Each block gets its boundary line, goes in as a shared piece, and is followed by CRLF before
    // the next boundary.
    auto blocks = [&](const QByteArray &boundary, const QList<QByteArray> &list) {
        for (const QByteArray &block : list) {
            w << "--" << boundary << "\r\n";
            w.shared(block);
            w << "\r\n";
        }
    };

    switch (shape) {
    case Shape::Alternative:
        alternative(b1);
        break;
    case Shape::Mixed:
        nestedAlternative(b1, b2);
        blocks(b1, parts.attachmentBlocks());
        w << "--" << b1 << "--\r\n\r\n";
        break;
    case Shape::Related:
        nestedAlternative(b1, b2);
        blocks(b1, parts.imageBlocks());
        w << "--" << b1 << "--\r\n\r\n";
        break;
    // The layout nests mixed (b1), then related (b2), then alternative (b3). The images follow the
    // alternative part inside b2, and the attachments follow the related part inside b1. Each
    // multipart is closed with "--boundary--" before its parent continues.
    case Shape::MixedRelated:
        w << "--" << b1 << "\r\nContent-Type: multipart/related;\r\n\ttype=\"multipart/alternative\";\r\n\tboundary=\""
          << b2 << "\"\r\n\r\n";
        nestedAlternative(b2, b3);
        blocks(b2, parts.imageBlocks());
        w << "--" << b2 << "--\r\n\r\n";
        blocks(b1, parts.attachmentBlocks());
        w << "--" << b1 << "--\r\n\r\n";
        break;
    }
    return {w.take()};
}

QByteArray MailBuilder::buildText(const MailMessage &message, const MailParts &parts, QString *error)
{
    return build(message, parts, error).join();
}

// Builds a fresh builder with the system environment and the shared ids, so the files are read
// again on every call.
QByteArray BuildMailText(const MailMessage &message, const QStringList &attachments, const QList<InlineImage> &images,
                         QString *error)
{
    MailBuilder builder;
    return builder.buildText(message, MailParts(attachments, images), error);
}
