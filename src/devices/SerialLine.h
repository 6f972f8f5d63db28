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

    enum class OpenFailure { None, Missing, InUse, Other };
    // Opens the device at devicePath; portText is the name the settings give it ("COM3" or the path), resolved
    // by the caller (SerialPortNames). On failure error gets the system's reason and the line stays closed.
    bool open(const QString &portText, const QString &devicePath, int baudRate, QString *error = nullptr);
    bool open(const QString &devicePath, int baudRate, QString *error = nullptr)
    {
        return open(devicePath, devicePath, baudRate, error);
    }
    // Why the last open() failed: the device is not there, another program holds it, or something else.
    OpenFailure openFailure() const { return m_openFailure; }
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
    static OpenFailure failureOf(int error, const QString &path);
    bool hungUp() const;
    void lost();

    QSerialPort *m_port;
    QString m_portText;
    int m_baudRate = 0;
    OpenFailure m_openFailure = OpenFailure::None;
};
