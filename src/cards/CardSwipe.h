#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <optional>

class CardReader;

// What a card put on the reader does: finds its customer, deducts for the automatic card type, and says
// which window to open. Message boxes are the caller's; the outcome lists their texts in order.
class CardSwipe
{
public:
    struct Outcome {
        enum class Open { Nothing, Customer, Search };
        Open open = Open::Nothing;
        qint64 customId = 0;
        QVariantList holders; // the customers holding the card, when several do
        QStringList messages;
        bool deducted = false;
    };

    explicit CardSwipe(CardReader *reader, std::function<QDate()> today = {});
    Outcome handle(const QString &serial, bool editorOpen);

    // The checks every card operation makes before it changes a card, shared with the sales deduction:
    // whether the info block's expiry lies before today ("FFFFFF" never expires), and the text to show when
    // the value block is unreadable or differs from the record (nothing when they agree).
    static bool expired(const QString &infoBlock, const QDate &today);
    static std::optional<QString> recordMismatch(const QString &valueBlock, qint64 recordFen, qint64 recordUses);

private:
    void autoDeduct(qint64 customId, const QString &kind, const QString &value, qint64 perUses, qint64 recordUses,
                    qint64 perFen, qint64 recordFen, Outcome *out);

    CardReader *m_reader;
    std::function<QDate()> m_today;
};
