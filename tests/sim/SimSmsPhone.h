#pragma once

#include "SimPhone.h"
#include "SimPhonebook.h"

#include <QList>
#include <QString>

// A simulated phone for the SMS sender and the download: SimPhone plus text-mode sending (AT+CMGS="number" with the
// character set and data coding of AT+CSCS and AT+CSMP) and the ways a phone fails in the middle of a send: no
// prompt, silence after the prompt, or the device vanishing (its pseudo-terminal closed) after the prompt.
//
// Received messages live in the stores "SM" (the SIM, 50 places) and "ME" (the phone, 100 places) at their indexes,
// gaps allowed; "MT" shows both, SM at its own indexes and ME at 50 + its index. AT+CMGF? and AT+CMGF=, AT+CPMS
// (the read store; a refused store gives an error), AT+CMGL in PDU mode (=0..4) and text mode (="ALL" and the
// other status names; number and text as UCS2 hex under AT+CSCS="UCS2", the text in UTF-8 otherwise), AT+CMGD.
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

    // A received message as text mode shows it, read from its DELIVER PDU (with its centre block).
    struct Received {
        QString number;   // "+" for an international number
        QByteArray stamp; // "yy/MM/dd,hh:mm:ss+zz"
        QString text;
    };
    static Received decodeDeliver(const QByteArray &pdu, bool *ok);

    // Puts a received message (DELIVER PDU hex with its centre block) at an index of "SM" or "ME", without notice.
    void putMessage(const QByteArray &store, int index, const QByteArray &pdu, int status = 0);
    // How many messages "SM" and "ME" hold together.
    int storedCount();
    // A store the phone refuses in AT+CPMS.
    void refuseStore(const QByteArray &store) { m_refusedStores.append(store); }
    // The listing's final "OK" never comes (a phone that stalls after its last message).
    void setListingUnfinished(bool on) { m_listingUnfinished = on; }
    // AT+CMGD fails for every message.
    void setDeleteFails(bool on) { m_deleteFails = on; }
    int deletes() const { return m_deletes; }

signals:
    void cmgsReceived(int n);

protected:
    void onBytes(const QByteArray &data) override;
    void onCommand(const QByteArray &command) override;
    void onRawBlock(const QByteArray &block, bool cancelled) override;

private:
    bool faultNow() const { return m_fault != Fault::None && m_cmgs >= m_faultFrom; }
    bool handleMessageStore(const QByteArray &command);
    // The store and index an index of the read store stands for ("MT" maps onto SM and ME).
    std::pair<QByteArray, int> place(int index) const;
    void listStored(const QByteArray &args);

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
    QByteArray m_readStore = "SM";
    QByteArrayList m_refusedStores;
    bool m_listingUnfinished = false;
    bool m_deleteFails = false;
    int m_deletes = 0;
};
