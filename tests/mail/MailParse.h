/*
 * Writes the message to a temporary file, runs python3 on tests/mail/parse_mail.py (found under
 * CRM_SOURCE_DIR, or the current directory) and returns the JSON object it prints. A failed write,
 * a 60-second timeout or a nonzero exit gives an empty object and a warning.
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

// Runs Python's email parser over a message; see parse_mail.py for what comes back.
inline QJsonObject parseWithPython(const QByteArray &message)
{
    QTemporaryFile file;
    if (!file.open() || file.write(message) != message.size()) {
        qWarning("cannot write the message file");
        return {};
    }
    // Closing flushes the bytes for python; the file stays on disk until the QTemporaryFile is
    // destroyed.
    file.close();
    const QString sourceDir = qEnvironmentVariable("CRM_SOURCE_DIR", QStringLiteral("."));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {sourceDir + QStringLiteral("/tests/mail/parse_mail.py"), file.fileName()});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("python failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}
