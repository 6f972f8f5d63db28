#pragma once

#include <QString>

// MIME types announced for attachments and inline images.
namespace ContentTypes {

// The type for an extension without the dot, any case; "application/octet-stream" when unlisted.
QString ContentTypeForExtension(const QString &extension);
// The type for a file name: the text after its last ".".
QString ContentTypeForFile(const QString &fileName);

} // namespace ContentTypes

using ContentTypes::ContentTypeForExtension;
