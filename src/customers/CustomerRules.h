#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The field rules of a customer record that do not need the database: carrier from the mobile number,
// e-mail check, card kinds and the choices of the editor's boxes.
namespace CustomerRules {

// The stored carrier text of a mobile number, with or without +86 or 86 in front.
QString carrierOf(const QString &mobile);
// True for exactly eleven ASCII digits (the box asks the user to check anything else that is not empty).
bool isElevenDigits(const QString &mobile);
bool isValidEmail(const QString &email);

// The member-card kinds in code order 0 ... 4; an unknown text is code 0.
const QStringList &cardKinds();
int cardKindCode(const QString &kind);

// Carriers and sexes offered by the editor.
const QStringList &carriers();
const QStringList &sexes();
const QStringList &birthdayReminderKinds(); // 不提醒, 公历提醒, 农历提醒

} // namespace CustomerRules
