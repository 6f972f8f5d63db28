#pragma once

#include "customers/CustomerDraft.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// The customer editor's field rules, without a window: what leaving a box fills in or asks, what a save
// refuses. The editor asks the questions these return and writes the values into its boxes.
namespace CustomerEditRules {

// ---- leaving a box ----

// The mobile number's question when it is not eleven digits (empty: nothing to ask).
QString mobileQuestion(const QString &mobile);
// Whether leaving a box looks for other customers with the value: only while adding, and only once the
// value is long enough to mean something.
bool checksMobileDuplicates(bool adding, const QString &mobile);
bool checksNameDuplicates(bool adding, const QString &name, const QString &loadedName);
bool checksTelephoneDuplicates(bool adding, const QString &telephone);

// The identity number decides the birthday.
struct IdentityOutcome {
    enum class Action {
        Nothing,     // no birthday to change
        AskToCheck,  // wrong length: ask whether to check it again (question)
        Invalid,     // right length, no birthday in it (warning)
        SetBirthday, // the birthday becomes birthday; notice first when one was typed
    };
    Action action = Action::Nothing;
    QDate birthday;
    QString message;       // the question, the warning or the notice
    bool remember = false; // the number counts as handled, so leaving the box again asks nothing
};
IdentityOutcome identityLeft(const QString &number, const QString &typedBirthday);

// The lunar date of a typed solar birthday; invalid when the text is no date.
struct Lunar {
    int year = 0, month = 0, day = 0; // 0: none
};
Lunar lunarOf(const QString &solarText);
// The solar date of a chosen lunar date, or the warning when that lunar date does not exist.
struct SolarOutcome {
    QDate solar;
    QString warning;
};
SolarOutcome solarOf(int year, int month, int day);

// What a city name or an area code fills in from the shipped city table. A box that is empty is filled
// without asking; one that holds another value asks the question; one that already holds it is left alone.
struct Offer {
    QString column;
    QString value;
    QString question; // empty: fill without asking
};
// Nothing when the table does not know the city or code.
std::optional<QList<Offer>> cityOffers(const CustomerDraft &draft);
std::optional<QList<Offer>> areaCodeOffers(const CustomerDraft &draft);

// The messenger link a chat field (userDefField1 QQ, userDefField2 MSN, StrDef3 shop chat) opens for the
// typed account; empty when the text is no such account. Only an account that looks like one is handed on,
// percent-encoded, so the box cannot name another program or file.
QUrl chatAddress(const QString &column, const QString &value);

// "系统将于2025-1-1到期提醒" for a valid end date, else empty.
QString expiryPrompt(const QString &endDate);

// ---- card kind ----

struct CardBoxes {
    QStringList enabled; // the balance boxes the user may type into
    bool topUp = false;  // whether the card kind takes top-ups
};
// The balance boxes are RemainMoney, RemainCount, NowPoint, totalPoint, realDef1 and intDef.
CardBoxes cardBoxes(const QString &cardKind);
const QStringList &balanceColumns();

// ---- saving ----

// The first field whose text is no date, amount or number as its kind needs, with the message.
struct Problem {
    QString column;
    QString message;
};
std::optional<Problem> firstBadValue(const CustomerDraft &draft);
// The question when the e-mail address looks wrong (empty: nothing to ask).
QString emailQuestion(const QString &email);

} // namespace CustomerEditRules
