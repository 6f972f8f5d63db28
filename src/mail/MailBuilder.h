#pragma once

#include "mail/MailEnvironment.h"
#include "mail/MailParts.h"

#include <QByteArray>
#include <QList>
#include <QString>

class MessageId;

// The texts of one mail, after personalisation.
struct MailMessage {
    QString senderAddress;
    QString displayName;  // may be empty
    QString replyAddress; // may be empty: no Reply-To
    QString toList;       // one address or several separated by ";"
    QString ccList;
    QString subject;
    QString plainText;
    QString htmlText; // images already refer to "cid:" identifiers
};

// A built message as consecutive pieces: the shared attachment blocks are referred to, not copied, so the
// sender can write thousands of copies of a large mail without building each one in a single buffer.
struct MailText {
    QList<QByteArray> pieces;

    bool isEmpty() const { return pieces.isEmpty(); }
    qsizetype size() const;
    QByteArray join() const;
};

// Builds complete MIME messages in the layout of common desktop mail clients: one of four shapes chosen by
// whether there are attachments and inline images, fixed header order, Base64 parts.
class MailBuilder
{
public:
    enum class Shape { Alternative, Mixed, Related, MixedRelated };

    // ids: the identifier generator (the process-wide one when null).
    explicit MailBuilder(MailEnvironment env = MailEnvironment::system(), MessageId *ids = nullptr);

    // An empty result (and *error) when a file of the parts cannot be read. parts is loaded here when the
    // caller has not loaded it; a caller sending many copies loads it once and passes it every time.
    MailText build(const MailMessage &message, const MailParts &parts, QString *error = nullptr);
    QByteArray buildText(const MailMessage &message, const MailParts &parts, QString *error = nullptr);

    static Shape shapeFor(bool hasAttachments, bool hasImages);
    // A fresh top-level boundary, "----=_NextPart_000_0000_01C00000.00000000" with its random positions.
    QByteArray makeBoundary();
    // The boundary of a multipart nested in one with the given boundary.
    static QByteArray nestedBoundary(const QByteArray &parent);

    QByteArray headerBlock(const MailMessage &message, Shape shape, const QByteArray &boundary);
    static QByteArray subjectHeader(const QString &subject) { return textHeader("Subject", subject); }
    // A header of free text: ASCII as it is, else encoded words on folded lines.
    static QByteArray textHeader(const char *name, const QString &text);
    // This program's name and version, for X-Mailer.
    static QString mailerName();
    static QByteArray addressListHeader(const char *name, const QString &list);
    static QByteArray nameAddressHeader(const char *name, const QString &displayName, const QString &address);

private:
    MailEnvironment m_env;
    MessageId *m_ids;
};

// The whole message in one text; empty when building failed.
QByteArray BuildMailText(const MailMessage &message, const QStringList &attachments, const QList<InlineImage> &images,
                         QString *error = nullptr);
