#pragma once

#include <QString>

// How long a message is as the composers count it: a text with any character outside ASCII goes as UCS2 and is
// counted in characters against 70, any other text in bytes against 160. Longer texts go out in several parts.
namespace SmsLength {

bool isWide(const QString &text);
int limit(const QString &text); // 70 or 160
// "(中文：<n>/70)" or "(英文：<n>/160)".
QString counterText(const QString &text);
// The question before queuing a text that will go in several parts ("中文短信内容超过70字将分批发送，继续吗？",
// "英文短信内容超过160字将分批发送，继续吗？"); empty when it fits in one.
QString splitQuestion(const QString &text);
// Why a text cannot go where only one part is allowed ("不能发送消息。\n\r\n\r中文短信内容不能超过70字。", or the
// 160-character form); empty when it fits.
QString singlePartProblem(const QString &text);

} // namespace SmsLength
