#pragma once

class QWidget;

// Registers "TFSmsState" (the communication window: one for the whole run; creating it starts the
// devices), "TFComSetup" (communication settings), "TFTestIncall" (caller-ID test, args "port", "rate",
// "kind"), "TFSendOneSms" (args "mobileNo", "text", "mode"), "TFAutoGen", "TFLogQry" (the sent-message log,
// arg "mobileNo"), "TFRecieveSms" (the received messages, args "title", "mobileNo"), "TFGroupSend" (arg "fromSearch")
// and the message library's windows.
void registerTelephonyWindows();
// The phonebook's windows (part of the above): "TFDownPBDLG" (after Accepted the property "memory" is "SM" or
// "ME"), "TFManPB" (arg "title"), "TfrmEditPb" (args "storage", "position", "name", "number"), and the main
// window's phonebook download service.
void registerPhonebookWindows();

// The main window's "测试手机连接(&T)": connects the phone (LinkCom) while the interface stays live, shows
// LinkCom's own warning when it fails, and returns whether the phone is usable. The caller shows
// "连接成功。" or "连接失败！…".
bool testPhoneLink(QWidget *parent = nullptr);
