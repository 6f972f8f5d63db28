#pragma once

#include <QProcess>
#include <QStringList>

// Runs the real tangyue-cli (its path comes from crm_test_runs in tests/CMakeLists.txt) and waits for it
// with a generous limit. exitCode stays -1 when the tool crashed or did not finish.
struct CliResult {
    int exitCode = -1;
    QString out, err;
};

inline CliResult runCli(const QStringList &args,
                        const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess cli;
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(TANGYUE_CLI), args);
    CliResult r;
    if (!cli.waitForFinished(120000) || cli.exitStatus() != QProcess::NormalExit) {
        cli.kill();
        cli.waitForFinished(1000);
        return r;
    }
    r.exitCode = cli.exitCode();
    r.out = QString::fromUtf8(cli.readAllStandardOutput());
    r.err = QString::fromUtf8(cli.readAllStandardError());
    return r;
}

// The same in the home of a test.
inline CliResult runCliIn(const QString &home, const QStringList &args)
{
    return runCli(QStringList{QStringLiteral("--home"), home} + args);
}
