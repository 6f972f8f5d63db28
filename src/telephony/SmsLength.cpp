/*
 * Turns Ucs2Text's wide-character test into the composers' length rules: a limit of 70 or 160, the
 * counter label, and two over-limit texts that are empty when the text fits.
 */
#include "telephony/SmsLength.h"

#include "telephony/Ucs2Text.h"

namespace SmsLength {

bool isWide(const QString &text)
{
    return Ucs2Text::hasWideChars(text);
}

int limit(const QString &text)
{
    return isWide(text) ? 70 : 160;
}

QString counterText(const QString &text)
{
    return isWide(text) ? QStringLiteral("(中文：%1/70)").arg(text.size())
                        : QStringLiteral("(英文：%1/160)").arg(text.size());
}

QString splitQuestion(const QString &text)
{
    // The length compared is text.size(); for example, 71 wide characters exceed 70, while 160
    // narrow ones still fit.
    if (text.size() <= limit(text))
        return {};
    return isWide(text) ? QStringLiteral("中文短信内容超过%1字将分批发送，继续吗？").arg(70)
                        : QStringLiteral("英文短信内容超过160字将分批发送，继续吗？");
}

QString singlePartProblem(const QString &text)
{
    if (text.size() <= limit(text))
        return {};
    return isWide(text) ? QStringLiteral("不能发送消息。\n\r\n\r中文短信内容不能超过70字。")
                        : QStringLiteral("不能发送消息。\n\r\n\r英文短信内容不能超过160字符。");
}

} // namespace SmsLength
