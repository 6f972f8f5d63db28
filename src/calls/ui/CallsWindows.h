#pragma once

class IncomingCallService;

// The incoming-call handling of the running program: the communication window starts it (through
// ShellServices::startCallHandling) on the device hub's phone and caller-ID channels.
void registerCallsWindows();
// The running service, or nullptr before the communication window started it.
IncomingCallService *incomingCallService();
