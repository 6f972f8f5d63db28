/*
 * Loads and saves the default area for new customers in an XML settings file in the program home.
 * The five fields map to child elements under one fixed root name, and load returns all fields
 * empty when the file can't be read.
 */
#include "DefaultArea.h"

#include "common/AppHome.h"
#include "common/XmlSettings.h"

namespace {

const QString kRoot = QStringLiteral("默认地区设置");

} // namespace

QString DefaultArea::filePath()
{
    return AppHome::filePath(QStringLiteral("DefaultArea.xml"));
}

DefaultArea DefaultArea::load()
{
    DefaultArea a;
    // A read that fails gives no values, and load then returns the default, all-empty area rather
    // than partial data.
    const auto values = XmlSettings::read(filePath(), kRoot);
    if (!values)
        return a;
    a.city = XmlSettings::value(*values, QStringLiteral("城市"));
    a.province = XmlSettings::value(*values, QStringLiteral("省份"));
    a.areaCode = XmlSettings::value(*values, QStringLiteral("区号"));
    a.postcode = XmlSettings::value(*values, QStringLiteral("邮编"));
    a.address = XmlSettings::value(*values, QStringLiteral("地址"));
    return a;
}

// All five values are written together on each save, so the file always holds the full set.
bool DefaultArea::save() const
{
    return XmlSettings::write(filePath(), kRoot,
                              {{QStringLiteral("城市"), city},
                               {QStringLiteral("省份"), province},
                               {QStringLiteral("区号"), areaCode},
                               {QStringLiteral("邮编"), postcode},
                               {QStringLiteral("地址"), address}});
}
