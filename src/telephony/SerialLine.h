#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

// One serial line (8 data bits, no parity, 1 stop bit). Lives in the device thread, which owns the port;
// other threads reach it through DeviceHub.
class SerialLine : public QObject
{
    Q_OBJECT
public:
    explicit SerialLine(QObject *parent = nullptr);
    ~SerialLine() override;

    // Opens the port named by a device path or "COMn" (see SerialPortNames). On failure error gets the
    // system's reason and the line stays closed.
    bool open(const QString &portText, int baudRate, QString *error = nullptr);
    void close();
    bool isOpen() const;
    QString portText() const { return m_portText; }
    QString devicePath() const;
    int baudRate() const { return m_baudRate; }

    qint64 write(const QByteArray &data);

signals:
    void dataReceived(const QByteArray &data);
    void closed();

private:
    void onReadyRead();
    void onError(int error);
    bool hungUp() const;
    void lost();

    QSerialPort *m_port;
    QString m_portText;
    int m_baudRate = 0;
};
