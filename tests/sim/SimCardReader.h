#pragma once

#include "SimPty.h"

#include <QMap>

// A contactless card reader speaking byte frames: the first byte counts the bytes that follow. Replies are
// framed the same way with a status byte first (0 success, 1 failure, 2 wrong card type, 3 no card,
// 255 unknown command). Holds at most one card with 16-byte blocks.
class SimCardReader : public SimPty
{
    Q_OBJECT
public:
    explicit SimCardReader(QObject *parent = nullptr)
        : SimPty(parent)
    {
    }

    // The frames received, as upper-case hex.
    QStringList frames() const { return m_frames; }
    bool detecting() const { return m_detecting; }
    QList<int> signalCodes() const { return m_signals; }

    // Puts a card on the reader (reported at once while automatic detection is on); an empty serial takes
    // it away.
    void placeCard(const QByteArray &serialHex);
    QByteArray block(int number) const { return m_blocks.value(number, QByteArray(16, '\0')); }
    void setBlock(int number, const QByteArray &bytes) { m_blocks[number] = bytes; }
    void setKey(const QByteArray &key) { m_key = key; }

protected:
    void onBytes(const QByteArray &data) override;

private:
    void handle(const QByteArray &frame);
    void answer(quint8 status, const QByteArray &data = {});

    QByteArray m_input;
    QStringList m_frames;
    QList<int> m_signals;
    bool m_detecting = false;
    QByteArray m_serial; // 4 bytes, empty: no card
    QByteArray m_key = QByteArray::fromHex("5A3C9E1B7D20");
    QMap<int, bool> m_authenticated; // by sector
    QMap<int, QByteArray> m_blocks;
};
