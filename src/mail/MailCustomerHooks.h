#pragma once

// Registers what the customer windows ask of mail: the count of mails sent to a customer (S_EmailResult)
// and whether any sender account (S_EmailSetup) exists. Called once at program start.
void registerMailCustomerHooks();
