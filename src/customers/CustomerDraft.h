#pragma once

#include "customers/CustomerRepository.h"

#include <QString>
#include <QVariantMap>

// One customer as the editor shows it: every field as its box shows the text, the category, and the key
// (0 while the customer is new). The editor fills it from its boxes; the save request is built from it.
struct CustomerDraft {
    // What the editor noticed while the boxes were being left, beyond what a comparison of texts shows:
    // a number that was changed and changed back still re-links messages and calls.
    struct Marks {
        bool mobile = false;
        bool telephone = false;
        bool birthday = false;
        bool expiry = false;
    };

    qint64 customId = 0;
    qint64 nodeId = 0;

    // 基本信息
    QString name, sex, age, customerType, nickname, customerNo, mobile, carrier, telephone, company, department,
        position, city, province, areaCode, region, postcode, companyAddress, salesman, registered;
    // 其它信息
    QString email, fax, homePage, qq, msn, shopChat, identityNumber, birthday, birthdayReminder, reminderDaysAhead,
        lastContact, homeAddress, interests;
    // 客户备注
    QString memo, photoFile;
    // 自定义字段
    QString myField1, myField2, myField3, myField4, myField5, myField6, myField7, myField8, myField9;
    // 会员信息
    QString cardKind, serviceFrom, serviceTo, serviceFee, balance, remainingCount, points, totalPoints, chargePerUse,
        countPerUse;

    bool operator==(const CustomerDraft &) const = default;

    // The texts of a stored row (CustomerRepository::load) as the boxes show them: dates short, money with
    // two decimals, the older birthday flag as a reminder kind, the first card kind when none is stored.
    static CustomerDraft fromRow(const QVariantMap &row);

    // The text of a field by its column name (any case); empty for a column that is no editor field.
    QString text(const QString &column) const;
    void setText(const QString &column, const QString &text);

    // The save request against the draft as it was loaded: an existing customer writes only what differs
    // from it, a new one everything that is filled in. The values must have passed
    // CustomerEditRules::firstBadValue.
    CustomerRepository::SaveRequest saveRequest(const CustomerDraft &loaded, const Marks &marks) const;
};
