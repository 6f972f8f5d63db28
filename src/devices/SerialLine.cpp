#include "SerialLine.h"

#include <QSerialPort>

#include <QFile>

#include <poll.h>
#include <unistd.h>

SerialLine::SerialLine(QObject *parent)
    : QObject(parent)
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this, &SerialLine::onReadyRead);
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError e) { onError(e); });
}

SerialLine::~SerialLine()
{
    m_port->close();
}

bool SerialLine::open(const QString &portText, const QString &path, int baudRate, QString *error)
{
    close();
    m_openFailure = OpenFailure::None;
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("端口名称无效");
        m_openFailure = OpenFailure::Other;
        return false;
    }
    m_port->setPortName(path);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite) || !m_port->setBaudRate(baudRate)) {
        if (error)
            *error = m_port->errorString();
        m_openFailure = failureOf(m_port->error(), path);
        m_port->close();
        m_port->clearError();
        return false;
    }
    m_portText = portText.trimmed();
    m_baudRate = baudRate;
    return true;
}

SerialLine::OpenFailure SerialLine::failureOf(int error, const QString &path)
{
    if (error == QSerialPort::DeviceNotFoundError)
        return OpenFailure::Missing;
    // A port we may read and write yet cannot open is locked or opened exclusively by another program.
    if (error == QSerialPort::PermissionError && ::access(QFile::encodeName(path).constData(), R_OK | W_OK) == 0)
        return OpenFailure::InUse;
    return OpenFailure::Other;
}

void SerialLine::close()
{
    if (!m_port->isOpen())
        return;
    m_port->close();
    m_port->clearError();
    emit closed();
}

bool SerialLine::isOpen() const
{
    return m_port->isOpen();
}

QString SerialLine::devicePath() const
{
    return m_port->portName();
}

qint64 SerialLine::write(const QByteArray &data)
{
    if (!m_port->isOpen())
        return -1;
    return m_port->write(data);
}

void SerialLine::onReadyRead()
{
    const QByteArray data = m_port->readAll();
    if (!data.isEmpty())
        emit dataReceived(data);
    else if (hungUp())
        lost();
}

void SerialLine::onError(int error)
{
    if (!m_port->isOpen())
        return;
    // A device that goes away (cable pulled, pseudo-terminal closed) closes the line at once, so a command
    // in progress ends now instead of at its time limit. A read error alone may be a glitch; the hang-up
    // flag tells them apart.
    if (error == QSerialPort::ResourceError ||
        ((error == QSerialPort::ReadError || error == QSerialPort::WriteError || error == QSerialPort::UnknownError) &&
         hungUp()))
        lost();
}

bool SerialLine::hungUp() const
{
    const int fd = int(m_port->handle());
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

void SerialLine::lost()
{
    close();
}
