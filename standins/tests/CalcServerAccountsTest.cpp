// The accounts file: how each line reads, and how the server's charges change the file as the
// administrator keeps it and nothing more.

#include "CalcServerFixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace standin::calc {
namespace {

using namespace test;

// Each line alone: what the server reads of it, with names and passwords in the editor's code
// page. A line that is no account and no comment counts as passed over.
TEST(Accounts, EachLineReadsAsTheAdministratorMeantIt) {
    struct Case {
        const char* name;
        std::string line;
        std::string user; // empty: no account
        std::string password;
        long minutes;
    };
    const std::string e255(255, 'n'), e256(256, 'n');
    std::string acute200;
    for (int i = 0; i < 200; ++i)
        acute200 += "\xC3\xA9";
    const Case cases[] = {
        {"an account", "ann secret 30", "ann", "secret", 30},
        {"tabs and a carriage return", "\tann\tsecret\t30\r", "ann", "secret", 30},
        {"a password holding #", "hash pa#ss 5", "hash", "pa#ss", 5},
        {"a password starting with #", "hash #pass 5", "hash", "#pass", 5},
        {"a comment after the minutes", "eve pw -3 # owes", "eve", "pw", -3},
        {"a fourth word", "carol pw 10 extra", "", "", 0},
        {"minutes with letters", "dave pw 12x", "", "", 0},
        {"minutes with a plus", "dave pw +12", "", "", 0},
        {"minutes past a long", "dave pw 99999999999999999999999", "", "", 0},
        {"no minutes", "dave pw", "", "", 0},
        {"a name of 255 octets", e255 + " pw 1", e255, "pw", 1},
        {"a name of 256 octets", e256 + " pw 1", "", "", 0},
        {"UTF-8 within the code page", "\xC3\xA9mile motdepass\xC3\xA9 12", "\xE9mile",
         "motdepass\xE9", 12},
        {"the euro sign", "\xE2\x82\xACuro pw 1", "\x80uro", "pw", 1},
        {"200 two-octet characters: 200 octets on the wire", acute200 + " pw 1",
         std::string(200, '\xE9'), "pw", 1},
        {"a name the code page lacks", "\xC5\x82ukasz pw 3", "", "", 0},
        {"a line written in the code page", "\xE9mile pw 3", "\xE9mile", "pw", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int skipped = -1;
        Accounts accounts = Accounts::parse(c.line + "\n", &skipped);
        EXPECT_EQ(skipped, c.user.empty() ? 1 : 0);
        if (c.user.empty()) continue;
        const Account* account = accounts.find(c.user);
        ASSERT_NE(account, nullptr);
        EXPECT_EQ(account->password, c.password);
        EXPECT_EQ(account->minutes, c.minutes);
    }
    int skipped = -1;
    Accounts::parse("  # ann secret 30\n\n   \n", &skipped);
    EXPECT_EQ(skipped, 0) << "comments and blank lines";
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
    EXPECT_TRUE(warningsSaid().empty());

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
        const auto said = warningsSaid();
        ASSERT_EQ(said.size(), row.warned ? 1u : 0u);
        if (row.warned) EXPECT_NE(said[0].find(accountsPath), std::string::npos) << said[0];
        server.reset();
    }
}

} // namespace
} // namespace standin::calc
