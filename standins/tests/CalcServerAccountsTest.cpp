// The accounts file: how each line reads, and how the server's charges change the file as the
// administrator keeps it and nothing more.

#include "CalcServerFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace standin::calc {
namespace {

using namespace test;

// Each line alone: what the server reads of it, with names and passwords in the editor's code
// page. A line that is no account and no comment is passed over, and the administrator is told
// why.
TEST(Accounts, EachLineReadsAsTheAdministratorMeantIt) {
    struct Case {
        const char* name;
        std::string line;
        std::string user; // empty: no account
        std::string password;
        long minutes;
        const char* why; // for a line passed over
    };
    const std::string e255(255, 'n'), e256(256, 'n');
    std::string acute200;
    for (int i = 0; i < 200; ++i)
        acute200 += "\xC3\xA9";
    const char* const threeWords = "fewer than three words (user password minutes)";
    const char* const fourthWord = "a fourth word that does not start a comment with #";
    const char* const notANumber = "the minutes are not a whole number";
    const Case cases[] = {
        {"an account", "ann secret 30", "ann", "secret", 30, nullptr},
        {"tabs and a carriage return", "\tann\tsecret\t30\r", "ann", "secret", 30, nullptr},
        {"a password holding #", "hash pa#ss 5", "hash", "pa#ss", 5, nullptr},
        {"a password starting with #", "hash #pass 5", "hash", "#pass", 5, nullptr},
        {"a comment after the minutes", "eve pw -3 # owes", "eve", "pw", -3, nullptr},
        {"a fourth word", "carol pw 10 extra", "", "", 0, fourthWord},
        {"minutes with letters", "dave pw 12x", "", "", 0, notANumber},
        {"minutes with a plus", "dave pw +12", "", "", 0, notANumber},
        {"minutes past a long", "dave pw 99999999999999999999999", "", "", 0, notANumber},
        {"no minutes", "dave pw", "", "", 0, threeWords},
        {"a password alone", "secret", "", "", 0, threeWords},
        {"a name of 255 octets", e255 + " pw 1", e255, "pw", 1, nullptr},
        {"a name of 256 octets", e256 + " pw 1", "", "", 0, "a name longer than 255 octets"},
        {"UTF-8 within the code page", "\xC3\xA9mile motdepass\xC3\xA9 12", "\xE9mile",
         "motdepass\xE9", 12, nullptr},
        {"the euro sign", "\xE2\x82\xACuro pw 1", "\x80uro", "pw", 1, nullptr},
        {"200 two-octet characters: 200 octets on the wire", acute200 + " pw 1",
         std::string(200, '\xE9'), "pw", 1, nullptr},
        {"a name the code page lacks", "\xC5\x82ukasz pw 3", "", "", 0,
         "a character the editor's code page (cp1252) lacks"},
        {"a line written in the code page", "\xE9mile pw 3", "\xE9mile", "pw", 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SkippedLine> skipped;
        // Second in the file, so that its number shows.
        Accounts accounts = Accounts::parse("# the first line\n" + c.line + "\n", &skipped);
        if (c.user.empty()) {
            ASSERT_EQ(skipped.size(), 1u);
            EXPECT_EQ(skipped[0].line, 2);
            EXPECT_STREQ(skipped[0].why, c.why);
            EXPECT_EQ(accounts.size(), 0u);
            continue;
        }
        EXPECT_TRUE(skipped.empty());
        const Account* account = accounts.find(c.user);
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->password, c.password);
        EXPECT_EQ(account->minutes, c.minutes);
    }
    std::vector<SkippedLine> skipped{{9, "left over"}};
    Accounts::parse("  # ann secret 30\n\n   \n", &skipped);
    EXPECT_TRUE(skipped.empty()) << "comments and blank lines";
}

// A charge rereads the file and changes the charged minutes alone, wherever the file stands.
TEST_F(CalcServerTest, AChargeChangesTheChargedMinutesAndKeepsEveryOtherOctet) {
    struct Case {
        const char* name;
        std::string before;
        Charges charges;
        std::string after;
    };
    const Case cases[] = {
        {"comments, unreadable lines and other accounts stay",
         "# maths department\nann secret 30\ncarol pw 10 extra\ndave pw 12x\n  # end\n"
         "bob pw 4\n",
         {{"ann", 3}},
         "# maths department\nann secret 27\ncarol pw 10 extra\ndave pw 12x\n  # end\n"
         "bob pw 4\n"},
        {"blanks, a comment after the minutes, a carriage return, no last line feed",
         "ann\tsecret   30   # staff\r\nbob pw 4",
         {{"ann", 31}, {"bob", 1}},
         "ann\tsecret   -1   # staff\r\nbob pw 3"},
        {"of two lines for a user, the one that counts",
         "ann a 5\nann secret 30\n",
         {{"ann", 1}},
         "ann a 5\nann secret 29\n"},
        {"a name in UTF-8, charged under its code-page form",
         "\xC3\xA9mile motdepass\xC3\xA9 12\n",
         {{"\xE9mile", 2}},
         "\xC3\xA9mile motdepass\xC3\xA9 10\n"},
        {"a user the file no longer holds", "bob pw 4\n", {{"ann", 3}}, "bob pw 4\n"},
        {"a charge that lengthens the number",
         "ann secret 5\nbob pw 9\n",
         {{"ann", 105}},
         "ann secret -100\nbob pw 9\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAccounts(c.before);
        std::string error;
        ASSERT_TRUE(chargeAccountsFile(accountsPath, c.charges, &error)) << error;
        EXPECT_EQ(readAccounts(), c.after);
    }
    std::string error;
    EXPECT_FALSE(chargeAccountsFile(folder() + "/absent/accounts", {{"ann", 1}}, &error));
    EXPECT_NE(error.find("absent/accounts"), std::string::npos) << error;
}

// The administrator's editor writes the file in place while a charge is being written: the
// charge is made again from the file as the editor left it, so both stand; a file that changes
// at every attempt is left as the editor wrote it, the charge kept for later.
TEST_F(CalcServerTest, AnEditMadeWhileAChargeIsWrittenIsKept) {
    const struct {
        const char* name;
        int edits;
        bool charged;
        std::string after;
    } cases[] = {
        {"one edit meanwhile", 1, true, "ann secret 27\nzoe new 5\n"},
        {"an edit at every attempt", 99, false, "ann secret 30\nzoe new 5\nzoe new 5\nzoe new 5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeAccounts("ann secret 30\n");
        int edits = 0;
        OnEveryWrite editor([&](const std::string& path) {
            if (path == accountsPath || edits >= c.edits) return; // the charge's new text
            ++edits;
            std::ofstream(accountsPath, std::ios::app) << "zoe new 5\n";
        });
        std::string error;
        EXPECT_EQ(chargeAccountsFile(accountsPath, {{"ann", 3}}, &error), c.charged) << error;
        EXPECT_EQ(readAccounts(), c.after);
        if (!c.charged) EXPECT_EQ(error, "the file kept changing while the charges were written");
    }
}

// Through a symbolic link to a 0600 file: the target is replaced, the link stays a link, and the
// file stays readable by its owner alone.
TEST_F(CalcServerTest, AChargeWritesThroughALinkAndKeepsTheFilesMode) {
    const std::string target = folder() + "/real-accounts";
    std::ofstream(target) << "ann secret 30\n";
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    std::remove(accountsPath.c_str());
    ASSERT_EQ(::symlink("real-accounts", accountsPath.c_str()), 0);
    std::string error;
    ASSERT_TRUE(chargeAccountsFile(accountsPath, {{"ann", 2}}, &error)) << error;
    struct stat link {
    }, file{};
    ASSERT_EQ(::lstat(accountsPath.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(::stat(target.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u);
    EXPECT_EQ(fileText(target), "ann secret 28\n");
}

// The server as its administrator runs it: the file is edited while the server runs, and
// logouts charge the accounts that used time and change nothing else.
TEST_F(CalcServerTest, LogoutsChargeTheirAccountsAndLeaveTheRestOfTheFileAlone) {
    const std::string target = folder() + "/real-accounts";
    const std::string before = "# accounts of the maths department\n"
                               "ann secret 30\n"
                               "carol pw 10 extra\n"
                               "dave pw 12x\n" +
                               std::string(256, 'n') +
                               " pw 1\n"
                               "hash pa#ss 5\n"
                               "\xC3\xA9mile motdepass\xC3\xA9 12\r\n"
                               "  # the end\n";
    std::ofstream(target) << before;
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    std::remove(accountsPath.c_str());
    ASSERT_EQ(::symlink(target.c_str(), accountsPath.c_str()), 0);
    startServer();
    EXPECT_TRUE(logged("other users").empty());

    // Logins in the code page the editor sends, against the file's UTF-8.
    const struct {
        const char* user;
        const char* password;
    } logins[] = {{"ann", "secret"}, {"hash", "pa#ss"}, {"\xE9mile", "motdepass\xE9"}};
    for (const auto& l : logins)
        ASSERT_EQ(openSession(l.user, l.password).size(), 8u) << l.user;
    EXPECT_EQ(hex(openSession("\xC3\xA9mile", "motdepass\xC3\xA9")), hex(b({1})))
        << "the name's UTF-8 octets are no name the editor sends";

    std::ofstream(target, std::ios::app) << "frank newpass 30\n";
    clock += 150; // three minutes of the calendar begin
    EXPECT_EQ(hex(logout(1, "ann")), hex(Message().byte(0).int32(27).bytes()));
    EXPECT_EQ(hex(logout(2, "hash")), hex(Message().byte(0).int32(2).bytes()));
    EXPECT_EQ(hex(logout(3, "\xE9mile")), hex(Message().byte(0).int32(9).bytes()));

    std::string after = before + "frank newpass 30\n";
    after.replace(after.find("secret 30"), 9, "secret 27");
    after.replace(after.find("pa#ss 5"), 7, "pa#ss 2");
    after.replace(after.find("\xC3\xA9 12"), 5, "\xC3\xA9 9");
    EXPECT_EQ(fileText(target), after);
    struct stat link {
    }, file{};
    ASSERT_EQ(::lstat(accountsPath.c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode)) << "the link is still a link";
    ASSERT_EQ(::stat(target.c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 07777, 0600u) << "the passwords stay private";
}

TEST_F(CalcServerTest, AnAccountsFileOthersCanReadIsNamedInAWarning) {
    const struct {
        mode_t mode;
        bool warned;
    } rows[] = {{0600, false}, {0400, false}, {0640, true}, {0604, true}, {0644, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        ASSERT_EQ(::chmod(accountsPath.c_str(), row.mode), 0);
        startServer();
        const auto said = logged("other users");
        ASSERT_EQ(said.size(), row.warned ? 1u : 0u);
        if (row.warned) EXPECT_NE(said[0].find(accountsPath), std::string::npos) << said[0];
        server.reset();
    }
}

// The file as it is when a request comes decides it: what the administrator changed while the
// server ran counts at once, whether the file was written over in place or replaced by a new one
// (as editors save), and whether the change came before the login or between the login and its
// kernel request.
TEST_F(CalcServerTest, TheFileAsItIsNowDecidesEveryLoginAndKernelRequest) {
    enum When { beforeLogin, afterLogin };
    struct Case {
        const char* name;
        std::string before, after;
        When when;
        const char* user;
        const char* password;
        int loginReply;
        int kernelReply; // -1: none asked for; 0: granted with `minutes`
        long minutes;
    };
    const Case cases[] = {
        {"a user added", "ann secret 30\n", "ann secret 30\nzoe fresh 5\n", beforeLogin, "zoe",
         "fresh", 0, 0, 5},
        {"minutes topped up from nothing", "bob pw 0\n", "bob pw 5\n", beforeLogin, "bob", "pw", 0,
         0, 5},
        {"a changed password: the old one is refused", "ann secret 30\n", "ann hidden 30\n",
         beforeLogin, "ann", "secret", 0, 3, 0},
        {"a changed password: the new one opens a kernel", "ann secret 30\n", "ann hidden 30\n",
         beforeLogin, "ann", "hidden", 0, 0, 30},
        {"a password changed after the login", "ann secret 30\n", "ann hidden 30\n", afterLogin,
         "ann", "secret", 0, 3, 0},
        {"minutes cut to nothing after the login", "ann secret 30\n", "ann secret 0\n", afterLogin,
         "ann", "secret", 0, 1, 0},
        {"minutes cut", "ann secret 30\n", "ann secret 7\n", beforeLogin, "ann", "secret", 0, 0, 7},
        {"minutes cut to nothing", "ann secret 30\n", "ann secret 0\n", beforeLogin, "ann",
         "secret", 2, -1, 0},
        {"an account taken out", "ann secret 30\nbob pw 0\n", "bob pw 0\n", beforeLogin, "ann",
         "secret", 1, -1, 0},
        {"an account taken out after the login", "ann secret 30\n", "bob pw 0\n", afterLogin, "ann",
         "secret", 0, 3, 0},
    };
    for (const bool replaced : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (replaced ? ", the file replaced" : ""));
            writeAccounts(c.before);
            startServer();
            auto edit = [&] {
                if (!replaced) return writeAccounts(c.after);
                const std::string next = accountsPath + ".new";
                std::ofstream(next) << c.after;
                ASSERT_EQ(std::rename(next.c_str(), accountsPath.c_str()), 0);
            };
            if (c.when == beforeLogin) edit();
            const Bytes accepted = exchange(server->loginPort(), login(c.user));
            ASSERT_FALSE(accepted.empty());
            EXPECT_EQ(accepted[0], c.loginReply) << hex(accepted);
            if (c.kernelReply >= 0) {
                ASSERT_GE(accepted.size(), 5u);
                if (c.when == afterLogin) edit();
                const Bytes reply = exchange(
                    server->kernelPort(), kernelRequest(c.user, int32At(accepted, 1), c.password));
                if (c.kernelReply == 0) {
                    ASSERT_EQ(reply.size(), 8u) << hex(reply);
                    EXPECT_EQ(int32At(reply, 4), c.minutes);
                } else {
                    EXPECT_EQ(hex(reply), hex(b({c.kernelReply})));
                }
            }
            server.reset();
        }
    }
}

// The administrator changes the minutes while sessions run: the charges go on from the minutes
// the file holds now, and a cut that leaves nothing ends the account's kernels at once.
TEST_F(CalcServerTest, AnAdministratorsEditOfTheMinutesIsNeverUndone) {
    writeAccounts("# the class\nann secret 11\n");
    startCheckingOften();
    ASSERT_EQ(openSession("ann", "secret").size(), 8u);
    const pid_t kernel = server->kernelProcess(1);
    clock += 20; // the session's second minute of the calendar begins
    EXPECT_TRUE(eventually([&] { return fileMinutes("ann") == 10; })) << readAccounts();

    writeAccounts("# the class\nann secret 100\n"); // topped up
    clock += 60;
    EXPECT_TRUE(eventually([&] { return fileMinutes("ann") == 99; })) << readAccounts();
    EXPECT_EQ(hex(status(1)), hex(Message().byte(0).int32(99 + 2).bytes()))
        << "the balance and the session's two minutes";

    writeAccounts("# the class\nann secret 1\n"); // cut
    clock += 60;
    EXPECT_TRUE(eventually([&] { return server->kernelProcess(1) == 0; })) << "time ran out";

    EXPECT_EQ(hex(status(1)), hex(b({3})));
    EXPECT_EQ(readAccounts(), "# the class\nann secret 0\n");
    clock += 120;
    EXPECT_EQ(hex(status(1)), hex(b({3})));
    EXPECT_EQ(hex(logout(1, "ann")), hex(Message().byte(0).int32(0).bytes()));
    EXPECT_EQ(readAccounts(), "# the class\nann secret 0\n") << "nothing charged once it ended";
    EXPECT_TRUE(processGone(kernel)) << "the account's kernel ended";

    writeAccounts("# the class\nann secret 0 # holidays\n");
    EXPECT_EQ(hex(exchange(server->loginPort(), login("ann"))), hex(b({2})));
}

// The log names the lines of the accounts file it passes over, with why, at the start, after
// the administrator's edit and at a hangup; never a word of them, nor a password. The server's
// own charges to the file name nothing again.
TEST_F(CalcServerTest, TheLinesTheServerCannotReadAreNamedAtStartAndAfterEveryEdit) {
    writeAccounts("# the class\nann Qv7ansPass 30\ncarol Qv7carolPass 10 extra\n"
                  "dave Qv7davePass 12x\n");
    ::chmod(accountsPath.c_str(), 0600);
    startCheckingOften();
    const std::string file = "accounts file " + accountsPath + ": ";
    const std::vector<std::string> atStart = {
        file + "read; 1 account, 2 lines not read",
        file + "line 3 not read: a fourth word that does not start a comment with #",
        file + "line 4 not read: the minutes are not a whole number",
    };
    auto named = [&] {
        std::vector<std::string> lines;
        for (const std::string& text : logged("accounts file " + accountsPath))
            lines.push_back(text.substr(text.find(' ') + 1)); // past the time
        return lines;
    };
    EXPECT_EQ(named(), atStart);

    ASSERT_EQ(openSession("ann", "Qv7ansPass").size(), 8u);
    clock += 150;
    EXPECT_TRUE(eventually([&] { return fileMinutes("ann") == 27; }));
    EXPECT_EQ(hex(logout(1, "ann")), hex(Message().byte(0).int32(27).bytes()));
    EXPECT_EQ(named(), atStart) << "the server's own charges";

    std::ofstream(accountsPath, std::ios::app) << "erin\n";
    EXPECT_EQ(hex(exchange(server->loginPort(), login("erin"))), hex(b({1})));
    std::vector<std::string> expected = atStart;
    expected.insert(expected.end(),
                    {file + "read; 1 account, 3 lines not read", atStart[1], atStart[2],
                     file + "line 5 not read: fewer than three words (user password minutes)"});
    EXPECT_EQ(named(), expected);

    server->reread();
    EXPECT_EQ(named().size(), expected.size() * 2 - atStart.size()) << "named again, unchanged";
    for (const std::string& text : logged())
        EXPECT_EQ(text.find("Qv7"), std::string::npos) << text;
}
} // namespace
} // namespace standin::calc
