/*
 * Drives the card reader through its transport: each operation sends one hex frame and waits for a
 * reply of fixed length. Reading authenticates the info, value and copy sectors and loads four
 * blocks; writing puts info, value, stamp and copy in that order. When the value block and its
 * copy differ, read uses the stamp to pick the committed one, rewrites the other and asks for a
 * new swipe.
 */
#include "CardReader.h"

#include "cards/CardBlocks.h"

#include <QThread>

using namespace CardBlocks;

CardReader::CardReader(CardTransport *transport, const QString &keyA, std::function<void(int)> pause)
    : m_transport(transport)
    , m_key(keyA.toUpper())
    , m_pause(std::move(pause))
{
    if (!m_pause)
        m_pause = [](int ms) { QThread::msleep(ms); };
}

bool CardReader::transact(const QByteArray &frameHex, int replyLength, QString *error, QByteArray *reply)
{
    const CardTransport::Reply r = m_transport->transact(frameHex, replyLength);
    if (error)
        *error = r.error;
    if (reply)
        *reply = r.bytes;
    return r.ok;
}

void CardReader::signal(int code)
{
    transact("020B" + sectorHex(code).toLatin1(), 2);
}

void CardReader::errorSignal()
{
    // Three signals with code 2, separated by two 100 ms pauses.
    for (int i = 0; i < 3; ++i) {
        if (i)
            m_pause(100);
        signal(2);
    }
}

void CardReader::stopDetection()
{
    transact("0115", 2);
}

void CardReader::restartDetection()
{
    transact("0101", 2);
    transact("021326", 0);
}

std::optional<QString> CardReader::serial(QString *error)
{
    QByteArray reply;
    if (!transact("03122600", 7, error, &reply))
        return std::nullopt;
    return QString::fromLatin1(reply.mid(3, 4).toHex().toUpper());
}

bool CardReader::authenticate(int sector, QString *error)
{
    if (transact("090660" + sectorHex(sector).toLatin1() + m_key.toLatin1(), 2, error))
        return true;
    *error += QStringLiteral(" Error Code :06512:") + sectorHex(sector);
    return false;
}

bool CardReader::readBlock(int sector, int block, QString *hex, QString *error)
{
    QByteArray reply;
    const QByteArray b = sectorHex(block).toLatin1();
    if (!transact("06202660" + sectorHex(sector).toLatin1() + b + b, 18, error, &reply)) {
        *error += QStringLiteral("513:") + QString::number(block);
        return false;
    }
    *hex = QString::fromLatin1(reply.mid(2, 16).toHex().toUpper());
    return true;
}

bool CardReader::writeBlock(int sector, int block, const QString &hex, QString *error)
{
    const QByteArray b = sectorHex(block).toLatin1();
    // A malformed block is never sent to the reader.
    if (isWellFormed(hex) && transact("16212660" + sectorHex(sector).toLatin1() + b + b + hex.toLatin1(), 2, error))
        return true;
    if (!isWellFormed(hex))
        *error = QStringLiteral("无效的数据块。");
    *error += QStringLiteral("09");
    return false;
}

std::optional<CardReader::Contents> CardReader::read(QString *error, QString *repair)
{
    // All three sectors are authenticated before any block is read.
    for (int sector : {InfoSector, ValueSector, CopySector})
        if (!authenticate(sector, error))
            return std::nullopt;
    Contents c;
    QString copy;
    if (!readBlock(InfoSector, InfoBlock, &c.info, error) || !readBlock(ValueSector, ValueBlock, &c.value, error) ||
        !readBlock(CopySector, CopyBlock, &copy, error) || !readBlock(ValueSector, StampBlock, &c.stamp, error))
        return std::nullopt;
    if (c.value == copy)
        return c;
    // A write was cut short: the block the stamp commits is the true one. A stamp without a mark was not
    // written by a finished write of ours, so the copy (the older value) stands unless it is empty.
    bool valueWins;
    // If a write was cut between value and stamp, the old stamp still marks the previous value,
    // which the copy holds, so the copy wins. If it was cut between stamp and copy, the stamp
    // marks the new value, so the value wins.
    if (stampCommits(c.stamp, c.value))
        valueWins = true;
    else if (stampCommits(c.stamp, copy))
        valueWins = false;
    else
        valueWins = isAllZero(copy);
    QString ignored;
    if (valueWins)
        writeBlock(CopySector, CopyBlock, c.value, &ignored);
    else
        writeBlock(ValueSector, ValueBlock, copy, &ignored);
    if (repair)
        *repair = valueWins ? QStringLiteral("8->9") : QStringLiteral("9->8");
    *error = QStringLiteral("操作有误，请重新刷卡。");
    return std::nullopt;
}

bool CardReader::writeValue(const std::optional<QString> &info, const QString &value, const QDateTime &when,
                            QString *error)
{
    if (info && !writeBlock(InfoSector, InfoBlock, *info, error))
        return false;
    if (!writeBlock(ValueSector, ValueBlock, value, error))
        return false;
    // The stamp is written after the value, so its mark only matches a value block already in
    // place.
    if (!writeBlock(ValueSector, StampBlock, stampBlock(when, value), error))
        return false;
    QString ignored; // the stamp already commits the value; the next read repairs a missing copy
    writeBlock(CopySector, CopyBlock, value, &ignored);
    return true;
}
