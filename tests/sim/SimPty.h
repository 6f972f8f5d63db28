#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// A simulated device behind a pseudo-terminal: the program opens devicePath() like a real serial port while
// the simulator reads and writes the other end. Everything the device received is recorded. Output can be
// cut into small pieces, preceded by noise, or withheld, to try the program against awkward devices.
class SimPty : public QObject
{
    Q_OBJECT
public:
    explicit SimPty(QObject *parent = nullptr);
    ~SimPty() override;

    bool isValid() const { return m_master >= 0; }
    QString devicePath() const { return m_path; }

    QByteArray received() const { return m_received; }
    void clearReceived() { m_received.clear(); }

    // Writes to the program (subject to the output settings below).
    void send(const QByteArray &data);

    // 0: whole writes; n: pieces of n bytes written a few milliseconds apart.
    void setChunkSize(int bytes) { m_chunkSize = bytes; }
    int chunkSize() const { return m_chunkSize; }
    // Bytes sent before every output (line noise).
    void setNoise(const QByteArray &noise) { m_noise = noise; }
    // A silent device answers nothing.
    void setSilent(bool silent) { m_silent = silent; }
    bool isSilent() const { return m_silent; }

signals:
    void dataReceived(const QByteArray &data);

protected:
    virtual void onBytes(const QByteArray &data) = 0;

private:
    void readMaster();
    void writeNextChunk();
    void writeRaw(const QByteArray &data);

    int m_master = -1;
    int m_slave = -1;
    QString m_path;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_chunkTimer = nullptr;
    QList<QByteArray> m_chunks;
    QByteArray m_received;
    QByteArray m_noise;
    int m_chunkSize = 0;
    bool m_silent = false;
};
