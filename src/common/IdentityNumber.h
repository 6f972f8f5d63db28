#pragma once

#include <QDate>
#include <QString>

// Resident identity card numbers: the birthday they carry (15 characters: "19" + YYMMDD at 7 ... 12;
// 18 characters: YYYYMMDD at 7 ... 14) and, for 18 characters, the ISO 7064 check character.
namespace IdentityNumber {

enum class Status {
    Ok,
    WrongLength, // neither 15 nor 18 characters
    BadNumber,   // a non-digit where a digit belongs, or no real date
};

struct Result {
    Status status = Status::WrongLength;
    QDate birthday;             // valid when status is Ok
    bool checksumValid = false; // 18 characters whose check character matches (whatever the date); 15: false
};

Result parse(const QString &number);
// The check character ('0' ... '9' or 'X') of the first 17 digits; a null QChar for other input.
QChar checkCharacter(const QString &first17);
// The user's message for a failure: "身份证号码必须是15位或者18位数字，请检查！" or "身份证号码输入有误！".
QString message(Status status);

} // namespace IdentityNumber
