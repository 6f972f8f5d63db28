#pragma once

#include "SimLineDevice.h"

#include <QMap>

// A GSM phone answering the AT commands the program uses: identification (CGMI/GMI), character set (CSCS),
// SMS centre (CSCA), PDU or text mode (CMGF), sending (CMGS with the "> " prompt), stored messages on the SIM
// and phone stores (CPMS, CMGL, CMGR, CMGD), phonebooks (CPBS, CPBR, CPBW), calls (CLCC, CLIP, ATD, ATH).
// Tests inject rings, caller numbers and received messages.
class SimPhone : public SimLineDevice
{
    Q_OBJECT
public:
    struct StoredSms {
        int status = 0; // 0 unread, 1 read, 2 unsent, 3 sent
        QByteArray pdu;
    };
    struct PhonebookEntry {
        QByteArray number;
        int type = 129;
        QByteArray name;
    };

    explicit SimPhone(QObject *parent = nullptr);

    // What AT+CGMI / AT+GMI answer; an empty text makes the command fail with ERROR.
    void setManufacturer(const QByteArray &name) { m_manufacturer = name; }
    void setGmiOnly(bool on) { m_gmiOnly = on; }
    // The whole "+CSCA: ..." line that AT+CSCA? answers; empty gives ERROR.
    void setCentreLine(const QByteArray &line) { m_centreLine = line; }
    void setAcceptUcs2(bool on) { m_acceptUcs2 = on; }
    void setPduModeSupported(bool on) { m_pduSupported = on; }
    void setClccSupported(bool on) { m_clccSupported = on; }
    // 0: AT+CMGS succeeds with increasing message references; otherwise "+CMS ERROR: <code>".
    void setSendError(int code) { m_sendError = code; }

    // As if a program had sent AT+CMGS=length, read the "> " prompt and stopped there: the phone takes every
    // following byte as message text until Ctrl-Z (sends it) or ESC (cancels it), and answers no command.
    virtual void leaveAtPrompt(int length = 20);
    bool atPrompt() const { return readingRawBlock(); }

    QByteArray charset() const { return m_charset; }
    int messageMode() const { return m_cmgf; }
    QByteArrayList sentPdus() const { return m_sentPdus; }
    QByteArrayList dialled() const { return m_dialled; }
    bool clipEnabled() const { return m_clip; }

    // Unsolicited events.
    void ring(int times = 2);
    void cring(int times = 2);
    void clip(const QByteArray &number, int type = 129);
    // Stores a received message (as a DELIVER PDU with its centre part) and announces it with +CMTI.
    int deliver(const QByteArray &pdu, const QByteArray &store = "SM");
    void setActiveCall(const QByteArray &number) { m_activeCall = number; }

    QMap<int, StoredSms> &store(const QByteArray &name) { return m_stores[name]; }
    QMap<int, PhonebookEntry> &phonebook(const QByteArray &name) { return m_phonebooks[name]; }

protected:
    void onBytes(const QByteArray &data) override;
    void onCommand(const QByteArray &command) override;
    void onRawBlock(const QByteArray &block, bool cancelled) override;

private:
    void listMessages(int status);
    void readMessage(int index);
    void readPhonebook(const QByteArray &args);
    void writePhonebook(const QByteArray &args);

    QByteArray m_manufacturer = "OKWAP";
    bool m_gmiOnly = false;
    QByteArray m_centreLine = "+CSCA: \"+8613800731500\",145";
    bool m_acceptUcs2 = true;
    bool m_pduSupported = true;
    bool m_clccSupported = true;
    int m_sendError = 0;
    int m_nextReference = 1;
    int m_pendingLength = 0;

    QByteArray m_charset = "GSM";
    int m_cmgf = 0;
    bool m_clip = false;
    QByteArray m_readStore = "SM";
    QByteArray m_phonebookStore = "SM";
    QByteArray m_activeCall;
    QByteArrayList m_sentPdus;
    QByteArrayList m_dialled;
    QMap<QByteArray, QMap<int, StoredSms>> m_stores;
    QMap<QByteArray, QMap<int, PhonebookEntry>> m_phonebooks;
};
