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
// The file is the truth while the server runs: the server reads it again for every request, so
// an account added, topped up, cut or given a new password counts at once. It never writes the
// file whole: a charge rereads it and takes the minutes off the charged accounts' minutes as
// they stand, so every other byte (comments, lines it cannot read, accounts added while it runs)
// and every edit of the administrator stays.
//
// Only a regular file (or a link to one) is read: a named pipe would hold the reader until
// something wrote to it, and a folder or a device holds no accounts.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace standin::calc {

struct Account {
    std::string password;
    long minutes = 0;
};

// A line the server passes over: its number (from 1) and why, in words for the administrator.
// The line itself is never repeated, since it may hold a password.
struct SkippedLine {
    int line;
    const char* why;
};

class Accounts {
public:
    // Lines that are neither accounts, comments nor blank are passed over and listed in
    // `skipped`. Of two lines for one user, the later counts.
    static Accounts parse(const std::string& text, std::vector<SkippedLine>* skipped = nullptr);

    const Account* find(const std::string& user) const;
    std::size_t size() const { return m_accounts.size(); }

private:
    std::map<std::string, Account> m_accounts;
};

// The text of the accounts file; nothing, with `error` saying why, when it cannot be read or is
// no regular file. Never waits for a writer.
std::optional<std::string> readAccountsFile(const std::string& path, std::string* error);

// Minutes to take off, by user (names as the wire carries them).
using Charges = std::map<std::string, long>;

// The file's text as a charge found it and as it left it (the same when nothing was charged).
struct ChargedText {
    std::string found;
    std::string written;
};

// Takes `charges` off the accounts in the file at `path` as it is now: each charged account's
// minutes (on its line that counts) become what the file holds less the charge, and nothing
// else changes. A symbolic link is followed and its target replaced, keeping its mode and
// owner; the new text is written beside it and renamed over it, so a failure leaves the file as
// it was. A charged user the file no longer holds is passed over. False, with `error` saying
// why (the system's reason, never the temporary file's name), when the file cannot be read or
// replaced.
bool chargeAccountsFile(const std::string& path, const Charges& charges, std::string* error,
                        ChargedText* text = nullptr);

} // namespace standin::calc
