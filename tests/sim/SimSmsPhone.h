#pragma once

#include "SimPhone.h"
#include "SimPhonebook.h"

#include <QList>
#include <QString>

// A simulated phone for the SMS sender: SimPhone plus text-mode sending (AT+CMGS="number" with the character
// set and data coding of AT+CSCS and AT+CSMP) and the ways a phone fails in the middle of a send: no prompt,
// silence after the prompt, or the device vanishing (its pseudo-terminal closed) after the prompt.
class SimSmsPhone : public SimPhone
{
    Q_OBJECT
public:
    enum class Fault { None, NoPrompt, SilentAfterPrompt, VanishAfterPrompt };

    // One message as the phone got it, decoded independently of the program's codec.
    struct Sent {
        QString number;
        QString text;
        int reference = 0; // concatenation header, 0 when none
        int part = 0;
        int count = 0;
        bool ucs2 = false;
        bool textMode = false;
    };

    explicit SimSmsPhone(QObject *parent = nullptr)
        : SimPhone(parent)
    {
    }

    void leaveAtPrompt(int length = 20) override
    {
        m_inRaw = true;
        m_textSend = false;
        SimPhone::leaveAtPrompt(length);
    }
    void setFault(Fault fault) { m_fault = fault; }
    // The fault hits the n-th CMGS (1-based) and every one after it.
    void setFaultFrom(int n) { m_faultFrom = n; }
    QList<Sent> sent() const { return m_sent; }
    int escapes() const { return m_escapes; }
    int cmgsCount() const { return m_cmgs; }
    SimPhonebook &phonebooks() { return m_phonebook; }

    // Reads an SMS-SUBMIT PDU (with its centre block); ok false when it is malformed.
    static Sent decodeSubmit(const QByteArray &pdu, bool *ok);

signals:
    void cmgsReceived(int n);

protected:
    void onBytes(const QByteArray &data) override;
    void onCommand(const QByteArray &command) override;
    void onRawBlock(const QByteArray &block, bool cancelled) override;

private:
    bool faultNow() const { return m_fault != Fault::None && m_cmgs >= m_faultFrom; }

    Fault m_fault = Fault::None;
    int m_faultFrom = 1;
    int m_cmgs = 0;
    int m_escapes = 0;
    int m_textReference = 100;
    bool m_inRaw = false;
    bool m_textSend = false;
    QByteArray m_textNumber;
    int m_dcs = 0;
    QList<Sent> m_sent;
    SimPhonebook m_phonebook;
};
