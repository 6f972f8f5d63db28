#pragma once

#include <QString>

// The area a new customer can start with, kept per computer in "DefaultArea.xml" (GB2312 xml, root
// "默认地区设置", one "MyNode" with "城市", "省份", "区号", "邮编", "地址") in the program home.
struct DefaultArea {
    QString city, province, areaCode, postcode, address;

    static QString filePath();
    // Empty when the file is missing or not such a document.
    static DefaultArea load();
    // Rebuilds the file; false when it cannot be written (the old file is then left as it was).
    bool save() const;

    bool operator==(const DefaultArea &) const = default;
};
