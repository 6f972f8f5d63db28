#pragma once

// Registers the customer editor's count of the customer's calls (S_TelRecord). Called once at program start.
void registerCallCustomerCounts();
