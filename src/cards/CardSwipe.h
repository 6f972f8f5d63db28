#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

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

private:
    void autoDeduct(qint64 customId, const QString &kind, const QString &value, qint64 perUses, qint64 recordUses,
                    qint64 perFen, qint64 recordFen, Outcome *out);

    CardReader *m_reader;
    std::function<QDate()> m_today;
};
