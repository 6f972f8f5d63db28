/*
 * Turns attachment files and inline images into ready MIME part blocks. load reads each file whole
 * and builds one Base64 block per file: attachments get a Content-Disposition filename, and images
 * get a Content-ID. The blocks are stored only when every file has been read, so a failed load
 * leaves the earlier blocks and the loaded flag as they were.
 */
#include "mail/MailParts.h"

#include "mail/ContentTypes.h"
#include "mail/MimeText.h"

#include <QFile>
#include <QFileInfo>

namespace {

bool readWhole(const QString &path, QByteArray *data, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件：") + path;
        return false;
    }
    *data = file.readAll();
    // Checking the error after readAll catches a failure during reading, not only one at open;
    // both cases give the same message.
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("无法读取文件：") + path;
        return false;
    }
    return true;
}

QByteArray partBlock(const QString &path, const QByteArray &data, const QByteArray &tail)
{
    const QString fileName = QFileInfo(path).fileName();
    const QByteArray name = MailParts::headerFileName(path);
    // The content type comes from the file name's extension, not from the file's contents.
    QByteArray block = "Content-Type: " + ContentTypes::ContentTypeForFile(fileName).toLatin1() +
                       ";\r\n\tname=" + MimeText::quoted(name) + "\r\nContent-Transfer-Encoding: base64\r\n" + tail +
                       "\r\n";
    MimeText::appendBase64Lines(block, data);
    return block;
}

} // namespace

MailParts::MailParts(const QStringList &attachments, const QList<InlineImage> &images)
    : m_attachments(attachments)
    , m_images(images)
{
}

QByteArray MailParts::headerFileName(const QString &path)
{
    const QString name = MimeText::headerSafe(QFileInfo(path).fileName());
    if (!MimeText::HasDoubleByteChar(name))
        return name.toLatin1();
    // One encoded word: a quoted parameter is not split the way a phrase can be.
    const MimeText::Encoded e = MimeText::encode(name);
    // A name with Chinese characters becomes a single encoded word however long it is, whereas
    // textHeader splits long text into several words.
    return MimeText::encodedWord(e.charset, e.bytes);
}

bool MailParts::load(QString *error)
{
    QList<QByteArray> attachmentBlocks;
    QList<QByteArray> imageBlocks;
    // The buffer is reused and overwritten by each readWhole call.
    QByteArray data;
    for (const QString &path : std::as_const(m_attachments)) {
        if (!readWhole(path, &data, error))
            return false;
        attachmentBlocks << partBlock(
            path, data,
            "Content-Disposition: attachment;\r\n\tfilename=" + MimeText::quoted(headerFileName(path)) + "\r\n");
    }
    for (const InlineImage &image : std::as_const(m_images)) {
        if (!readWhole(image.path, &data, error))
            return false;
        // The content id passes through addressSafe because it is written between angle brackets,
        // just as an address is.
        const QByteArray cid = MimeText::addressSafe(image.contentId).toUtf8();
        imageBlocks << partBlock(image.path, data, "Content-ID: <" + cid + ">\r\n");
    }
    // These assignments happen only after every file has been read, so an early return leaves the
    // previous blocks in place.
    m_attachmentBlocks = attachmentBlocks;
    m_imageBlocks = imageBlocks;
    m_loaded = true;
    return true;
}
