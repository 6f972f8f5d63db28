#pragma once

#include "devices/CardTransport.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The card operations over the reader's frames: signal, serial, read (with the repair of a value block and
// its copy that differ) and the write of a new value.
class CardReader
{
public:
    struct Contents {
        QString info, stamp, value; // 32 hex digits each
    };

    // keyA: 12 hex digits (CardKey::keyA() in the program). pause: waits between error beeps.
    explicit CardReader(CardTransport *transport, const QString &keyA, std::function<void(int)> pause = {});

    // Success or the reader's error text.
    bool transact(const QByteArray &frameHex, int replyLength, QString *error = nullptr, QByteArray *reply = nullptr);
    void signal(int code);
    void errorSignal();      // three short beeps
    void stopDetection();    // before a window works with the card
    void restartDetection(); // when it is done
    std::optional<QString> serial(QString *error);
    // On a value block and copy that differ, repairs the card (the block the stamp commits wins) and fails
    // with "操作有误，请重新刷卡。"; *repair then says "8->9" or "9->8".
    std::optional<Contents> read(QString *error, QString *repair = nullptr);
    // Writes info (when given), the value, the stamp that commits it, then the copy. The stamp is the point
    // of no return: before it the old value still stands on the card and the write fails.
    bool writeValue(const std::optional<QString> &info, const QString &value, const QDateTime &when, QString *error);

    static QString sectorHex(int n) { return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')).toUpper(); }

private:
    bool authenticate(int sector, QString *error);
    bool readBlock(int sector, int block, QString *hex, QString *error);
    bool writeBlock(int sector, int block, const QString &hex, QString *error);

    CardTransport *m_transport;
    QString m_key;
    std::function<void(int)> m_pause;
};
