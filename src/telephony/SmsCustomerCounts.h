#pragma once

// Registers the customer editor's counts of sent (S_SmsLog) and received (Receive_sms) messages, both by
// the customer's mobile number. Called once at program start.
void registerSmsCustomerCounts();
