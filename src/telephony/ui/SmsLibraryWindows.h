#pragma once

#include <QString>
#include <optional>

class QWidget;

// Registers the message library's windows: "TFManSmsLib" (arg "choose"), "TFEditSmsLib" (args "smsId",
// "classId"), "TFEditSMSType" (arg "classId") and "TFSmsImport" (arg "classId").
void registerSmsLibraryWindows();

// A composer's "短信库...": the library in choose mode, modal to the composer; the text chosen there, or nothing
// when the library is closed without a choice or not registered.
std::optional<QString> chooseSmsLibraryText(QWidget *composer);
