#pragma once

// The calculation server's accounts: a small UTF-8 text file the administrator keeps, one
// account a line, "user password minutes". A line whose first non-blank character is '#' is a
// comment, and so is whatever follows the minutes after a blank and a '#': passwords may hold
// '#'. Minutes are the account's balance.
//
// Names and passwords are held in the editor's code page (cp1252), which is what the editor
// sends: the user name on the wire and the password's octets inside the password answer. A line
// that is not UTF-8 is taken as cp1252 as it stands; an account whose name or password the code
// page cannot hold could never be reached from the editor and is not read.
//
// The server never writes the file whole: a charge rereads it and changes the minutes of the
// charged accounts alone, so every other byte (comments, lines it cannot read, accounts added
// while it runs) stays as the administrator left it.

#include <map>
#include <optional>
#include <string>

namespace standin::calc {

struct Account {
    std::string password;
    long minutes = 0;
};

class Accounts {
public:
    // Lines that are neither accounts, comments nor blank are passed over; `skipped` counts
    // them. Of two lines for one user, the later counts.
    static Accounts parse(const std::string& text, int* skipped = nullptr);
    // Nothing when the file cannot be read.
    static std::optional<Accounts> load(const std::string& path, int* skipped = nullptr);

    Account* find(const std::string& user);
    const Account* find(const std::string& user) const;
    void set(const std::string& user, Account account) { m_accounts[user] = std::move(account); }

private:
    std::map<std::string, Account> m_accounts;
};

// Minutes to take off, by user (names as the wire carries them).
using Charges = std::map<std::string, long>;

// Takes `charges` off the accounts in the file at `path` as it is now: each charged account's
// minutes (on its line that counts) become what the file holds less the charge, and nothing
// else changes. A symbolic link is followed and its target replaced, keeping its mode and
// owner; the new text is written beside it and renamed over it, so a failure leaves the file as
// it was. A charged user the file no longer holds is passed over. False, with `error` saying
// why, when the file cannot be read or replaced.
bool chargeAccountsFile(const std::string& path, const Charges& charges, std::string* error);

} // namespace standin::calc
