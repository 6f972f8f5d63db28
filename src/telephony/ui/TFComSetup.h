#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The communication settings ("通讯设置"): the S_ComSetup row, the port-conflict checks, and the phone and
// caller-ID tests. Saving restarts the devices.
class TFComSetup : public QDialog
{
    Q_OBJECT
public:
    explicit TFComSetup(QWidget *parent = nullptr);

    void BB_saveClick();
    void BB_testIncallClick();
    void BB_testPhoneClick();
    void BB_folderClick();
    void BB_devicesClick();

signals:
    // The phone test has ended (tests wait for it).
    void phoneTestFinished(bool ok);

private:
    void FormCreate();
    void load();
    bool save();
    void setModified();
    QString conflict() const;
    void finishPhoneTest(bool ok);

    QComboBox *CB_comPort, *CB_comRate, *CB_telPort, *CB_telRate, *CB_portType3, *CB_cardPort;
    QCheckBox *CK_isAutoRecieve, *CK_IsBeepError, *CK_IsShowTel, *CK_dropFirst, *CK_record;
    QLineEdit *E_recordFolder, *E_faceNum, *E_webSearchSite;
    QPushButton *BB_save, *BB_testIncall, *BB_testPhone;
    bool m_newRow = false;
    bool m_modified = false;
};
