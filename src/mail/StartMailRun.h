#pragma once

#include <functional>

class TEmailTrd;

// The one run of the mail queue the program may have at a time.
//
// StartMailRun shows the status window, refuses to start while a waiting mail refers to an image or
// attachment file that is gone, and otherwise starts a sender thread. While a run is in progress it only adds
// "正在发送！" to the memo. Called by the composers, the waiting list, the status window and the backup.
bool StartMailRun();

// The run in progress, or null.
TEmailTrd *CurrentMailRun();
bool MailRunActive();
// For the exit flow: asks the run to stop and waits for its thread.
void StopMailRunAndWait();

// The status window hooks itself in: show() is called on every start request, attach() with every new run
// before its thread starts (to connect its signals).
void SetMailRunWindow(std::function<void()> show, std::function<void(TEmailTrd *)> attach);
