#pragma once

#include <functional>

// Whether a mail account is set up, asked before customers are staged for a group mail. The accounts
// belong to the mail subsystem, which fills this in when the program starts; without it there is no
// account. Header-only, so that the mail core can fill it without linking the customers library.
class MailAccountCheck
{
public:
    // May throw DbError.
    using Check = std::function<bool()>;

    static void install(Check check) { current() = std::move(check); }
    static bool anyAccount() { return current() && current()(); }

private:
    static Check &current()
    {
        static Check check;
        return check;
    }
};
