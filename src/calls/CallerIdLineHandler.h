#pragma once

#include <QObject>
#include <functional>

// The caller-ID line: a dedicated caller-ID box ("ATLINKOK", "RING", "NUM=", "ATD"/"ATF" for numbers dialled
// or reported by the handset, "ONHOOK"/"OFFHOOK") or a voice modem with FSK caller ID ("NMBR = ..."). Takes
// whole lines; lives on the user-interface thread.
class CallerIdLineHandler : public QObject
{
    Q_OBJECT
public:
    explicit CallerIdLineHandler(QObject *parent = nullptr);

    void setTestMode(std::function<bool()> testMode) { m_testMode = std::move(testMode); }
    // The box of some exchanges puts a line digit before the number.
    void setDropFirstDigit(std::function<bool()> drop) { m_dropFirstDigit = std::move(drop); }

public slots:
    void onLine(int kind, const QString &line);

signals:
    void memo(const QString &text);
    void testLine(const QString &text);
    // callKind is empty for "ATD"/"ATF" reports, which leave the kind of the last call as it was.
    void numberDetected(const QString &number, const QString &callKind);
    void onHook();
    void offHook();

private:
    void report(QString number, const QString &callKind, bool dropFirst);

    std::function<bool()> m_testMode;
    std::function<bool()> m_dropFirstDigit;
};
