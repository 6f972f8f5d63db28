#pragma once

// Registers the message library's windows: "TFManSmsLib" (arg "choose"), "TFEditSmsLib" (args "smsId",
// "classId"), "TFEditSMSType" (arg "classId") and "TFSmsImport" (arg "classId").
void registerSmsLibraryWindows();
