#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <memory>

// One running copy per program home: a lock file in the home, plus a local socket through which a second
// start asks the running copy to come to the front.
class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &homeDir, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the only copy; false when another runs (it has been asked to show itself).
    bool acquire();
    QString serverName() const { return m_serverName; }

signals:
    void raiseRequested();

private:
    void onNewConnection();

    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer m_server;
};
