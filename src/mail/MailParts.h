#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct InlineImage {
    QString path;
    QString contentId; // with its angle brackets, as the composer stores it
};

// The attachments and inline images of one mail content, read and encoded once and then shared by every
// copy built from that content: a group mail to thousands of customers encodes its files a single time.
// After load() the object only changes by assignment, so copies may be read from several threads.
class MailParts
{
public:
    MailParts() = default;
    MailParts(const QStringList &attachments, const QList<InlineImage> &images);

    // Reads and encodes every file. False (with *error naming the file) when one cannot be read.
    bool load(QString *error = nullptr);
    bool isLoaded() const { return m_loaded; }

    const QStringList &attachments() const { return m_attachments; }
    const QList<InlineImage> &images() const { return m_images; }
    bool hasAttachments() const { return !m_attachments.isEmpty(); }
    bool hasImages() const { return !m_images.isEmpty(); }

    // Each block: the part's header lines, an empty line and the Base64 lines; no boundary line.
    const QList<QByteArray> &attachmentBlocks() const { return m_attachmentBlocks; }
    const QList<QByteArray> &imageBlocks() const { return m_imageBlocks; }

    // The name written in name= and filename=: the path's last component, encoded when not ASCII.
    static QByteArray headerFileName(const QString &path);

private:
    QStringList m_attachments;
    QList<InlineImage> m_images;
    QList<QByteArray> m_attachmentBlocks;
    QList<QByteArray> m_imageBlocks;
    bool m_loaded = false;
};
