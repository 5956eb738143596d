#include "Accounts.h"

#include "TextFile.h"
#include "platform/AtomicFile.h"
#include "platform/Cp1252.h"
#include "platform/Exceptions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace standin::calc {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// One word of a line: where it stands in the line's octets.
struct Word {
    std::size_t begin;
    std::size_t end;
};

std::vector<Word> wordsOf(std::string_view line) {
    std::vector<Word> words;
    for (std::size_t at = 0; at < line.size();) {
        while (at < line.size() && isBlank(line[at]))
            ++at;
        if (at == line.size()) break;
        const std::size_t begin = at;
        while (at < line.size() && !isBlank(line[at]))
            ++at;
        words.push_back({begin, at});
    }
    return words;
}

// The code points of well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF);
// nothing for anything else.
std::optional<std::u32string> decodeUtf8(std::string_view text) {
    std::u32string out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        int extra = 0;
        char32_t code = 0, least = 0;
        if (lead < 0x80) {
            code = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (at + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
        for (int i = 1; i <= extra; ++i) {
            const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            code = code << 6 | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        out.push_back(code);
        at += 1 + static_cast<std::size_t>(extra);
    }
    return out;
}

// A word of a UTF-8 line in the editor's code page; nothing when the code page lacks one of
// its characters.
std::optional<std::string> toCodePage(const std::u32string& word) {
    std::string out;
    for (char32_t code : word) {
        const auto byte = platform::UnicodeToCp1252(code);
        if (!byte) return std::nullopt;
        out.push_back(static_cast<char>(*byte));
    }
    return out;
}

// Minutes are an optional minus sign and digits, within a long.
std::optional<long> minutesOf(std::string_view word) {
    const std::string_view digits = word.substr(!word.empty() && word[0] == '-' ? 1 : 0);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const std::string text(word);
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

enum class LineKind { nothing, account, unreadable };

struct AccountLine {
    std::string user; // cp1252
    Account account;
    Word minutes{0, 0};
};

LineKind readLine(std::string_view line, AccountLine& out) {
    const std::vector<Word> words = wordsOf(line);
    auto text = [&](const Word& w) { return line.substr(w.begin, w.end - w.begin); };
    if (words.empty() || line[words[0].begin] == '#') return LineKind::nothing;
    if (words.size() < 3 || (words.size() > 3 && line[words[3].begin] != '#'))
        return LineKind::unreadable;
    const auto minutes = minutesOf(text(words[2]));
    if (!minutes) return LineKind::unreadable;
    std::string user(text(words[0])), password(text(words[1]));
    const auto decodedUser = decodeUtf8(user);
    const auto decodedPassword = decodeUtf8(password);
    // Either word not UTF-8: the line was written in the code page itself.
    if (decodedUser && decodedPassword) {
        auto codePageUser = toCodePage(*decodedUser);
        auto codePagePassword = toCodePage(*decodedPassword);
        if (!codePageUser || !codePagePassword) return LineKind::unreadable;
        user = std::move(*codePageUser);
        password = std::move(*codePagePassword);
    }
    // The wire gives a name one length octet.
    if (user.size() > 255) return LineKind::unreadable;
    out = AccountLine{std::move(user), Account{std::move(password), *minutes}, words[2]};
    return LineKind::account;
}

// Calls `each` with every line of `text` (without its line feed) and the offset it starts at.
template <typename Each>
void forEachLine(std::string_view text, Each each) {
    for (std::size_t begin = 0; begin < text.size();) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string_view::npos) end = text.size();
        each(text.substr(begin, end - begin), begin);
        begin = end + 1;
    }
}

bool failWith(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

} // namespace

Accounts Accounts::parse(const std::string& text, int* skipped) {
    Accounts accounts;
    int bad = 0;
    forEachLine(text, [&](std::string_view line, std::size_t) {
        AccountLine read;
        switch (readLine(line, read)) {
        case LineKind::account:
            accounts.m_accounts[read.user] = std::move(read.account);
            break;
        case LineKind::unreadable:
            ++bad;
            break;
        case LineKind::nothing:
            break;
        }
    });
    if (skipped) *skipped = bad;
    return accounts;
}

std::optional<Accounts> Accounts::load(const std::string& path, int* skipped) {
    auto text = readTextFile(path);
    if (!text) return std::nullopt;
    return parse(*text, skipped);
}

Account* Accounts::find(const std::string& user) {
    auto it = m_accounts.find(user);
    return it == m_accounts.end() ? nullptr : &it->second;
}

const Account* Accounts::find(const std::string& user) const {
    auto it = m_accounts.find(user);
    return it == m_accounts.end() ? nullptr : &it->second;
}

bool chargeAccountsFile(const std::string& path, const Charges& charges, std::string* error) {
    try {
        const std::string target = platform::ResolveLinks(path);
        auto text = readTextFile(target);
        if (!text) return failWith(error, "cannot read the accounts file " + target);

        // Each charged account's minutes, where they stand and what they become: the last line
        // for a user is the one that counts.
        struct Edit {
            std::size_t at;
            std::size_t length;
            std::string minutes;
        };
        std::map<std::string, Edit> byUser;
        forEachLine(*text, [&](std::string_view line, std::size_t begin) {
            AccountLine read;
            if (readLine(line, read) != LineKind::account) return;
            const auto charge = charges.find(read.user);
            if (charge == charges.end()) return;
            byUser[read.user] = {begin + read.minutes.begin, read.minutes.end - read.minutes.begin,
                                 std::to_string(read.account.minutes - charge->second)};
        });
        if (byUser.empty()) return true;
        std::vector<Edit> edits;
        for (auto& [user, edit] : byUser)
            edits.push_back(std::move(edit));
        // From the end, so that the offsets before each edit stay true.
        std::sort(edits.begin(), edits.end(),
                  [](const Edit& a, const Edit& b) { return a.at > b.at; });
        std::string changed = std::move(*text);
        for (const Edit& edit : edits)
            changed.replace(edit.at, edit.length, edit.minutes);

        platform::AtomicFile file(target);
        file.GetFile().Write(changed.data(), static_cast<int64_t>(changed.size()));
        struct stat written {};
        ::fstat(file.GetFile().GetDescriptor(), &written);
        try {
            file.Commit();
        } catch (const platform::FileException&) {
            // Only the folder's sync failed once the new file is in place: the charges are made,
            // and making them again would charge twice.
            struct stat now {};
            if (::stat(target.c_str(), &now) == 0 && now.st_dev == written.st_dev &&
                now.st_ino == written.st_ino)
                return true;
            throw;
        }
        return true;
    } catch (const platform::FileException& e) {
        return failWith(error, e.what());
    }
}

} // namespace standin::calc
