#include "Accounts.h"

#include "platform/AtomicFile.h"
#include "platform/Cp1252.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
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
    const char* why = nullptr; // for an unreadable line
};

LineKind unreadable(AccountLine& out, const char* why) {
    out.why = why;
    return LineKind::unreadable;
}

LineKind readLine(std::string_view line, AccountLine& out) {
    const std::vector<Word> words = wordsOf(line);
    auto text = [&](const Word& w) { return line.substr(w.begin, w.end - w.begin); };
    if (words.empty() || line[words[0].begin] == '#') return LineKind::nothing;
    if (words.size() < 3) return unreadable(out, "fewer than three words (user password minutes)");
    if (words.size() > 3 && line[words[3].begin] != '#')
        return unreadable(out, "a fourth word that does not start a comment with #");
    const auto minutes = minutesOf(text(words[2]));
    if (!minutes) return unreadable(out, "the minutes are not a whole number");
    std::string user(text(words[0])), password(text(words[1]));
    const auto decodedUser = decodeUtf8(user);
    const auto decodedPassword = decodeUtf8(password);
    // Either word not UTF-8: the line was written in the code page itself.
    if (decodedUser && decodedPassword) {
        auto codePageUser = toCodePage(*decodedUser);
        auto codePagePassword = toCodePage(*decodedPassword);
        if (!codePageUser || !codePagePassword)
            return unreadable(out, "a character the editor's code page (cp1252) lacks");
        user = std::move(*codePageUser);
        password = std::move(*codePagePassword);
    }
    // The wire gives a name one length octet.
    if (user.size() > 255) return unreadable(out, "a name longer than 255 octets");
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

// The whole of a regular file, through the platform's reading, which refuses anything else
// before it could wait on it. `before`, when given, is the file's state as the reading began.
std::string readRegularFile(const std::string& path, struct stat* before = nullptr) {
    platform::File file(path, platform::File::Mode::Read);
    if (before && ::fstat(file.GetDescriptor(), before) != 0)
        throw platform::FileException::FromErrno(errno, "read", path);
    std::string text;
    char buffer[65536];
    for (int64_t got; (got = file.Read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(got));
    return text;
}

// Whether the file at `path` is still as `before` found it: the same file, not written since.
bool unchangedSince(const std::string& path, const struct stat& before) {
    struct stat now {};
    return ::stat(path.c_str(), &now) == 0 && now.st_dev == before.st_dev &&
           now.st_ino == before.st_ino && now.st_size == before.st_size &&
           now.st_mtim.tv_sec == before.st_mtim.tv_sec &&
           now.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
           now.st_ctim.tv_sec == before.st_ctim.tv_sec &&
           now.st_ctim.tv_nsec == before.st_ctim.tv_nsec;
}

// `text` with the charged accounts' minutes (on the line for each user that counts) less their
// charges, and every other octet as it was.
std::string withCharges(const std::string& text, const Charges& charges) {
    struct Edit {
        std::size_t at;
        std::size_t length;
        std::string minutes;
    };
    std::map<std::string, Edit> byUser;
    forEachLine(text, [&](std::string_view line, std::size_t begin) {
        AccountLine read;
        if (readLine(line, read) != LineKind::account) return;
        const auto charge = charges.find(read.user);
        if (charge == charges.end()) return;
        byUser[read.user] = {begin + read.minutes.begin, read.minutes.end - read.minutes.begin,
                             std::to_string(read.account.minutes - charge->second)};
    });
    std::vector<Edit> edits;
    for (auto& [user, edit] : byUser)
        edits.push_back(std::move(edit));
    // From the end, so that the offsets before each edit stay true.
    std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
    std::string changed = text;
    for (const Edit& edit : edits)
        changed.replace(edit.at, edit.length, edit.minutes);
    return changed;
}

} // namespace

std::optional<std::string> readAccountsFile(const std::string& path, std::string* error) {
    try {
        return readRegularFile(path);
    } catch (const platform::FileException& e) {
        failWith(error, e.what());
        return std::nullopt;
    }
}

Accounts Accounts::parse(const std::string& text, std::vector<SkippedLine>* skipped) {
    Accounts accounts;
    if (skipped) skipped->clear();
    int number = 0;
    forEachLine(text, [&](std::string_view line, std::size_t) {
        ++number;
        AccountLine read;
        switch (readLine(line, read)) {
        case LineKind::account:
            accounts.m_accounts[read.user] = std::move(read.account);
            break;
        case LineKind::unreadable:
            if (skipped) skipped->push_back({number, read.why});
            break;
        case LineKind::nothing:
            break;
        }
    });
    return accounts;
}

const Account* Accounts::find(const std::string& user) const {
    auto it = m_accounts.find(user);
    return it == m_accounts.end() ? nullptr : &it->second;
}

bool chargeAccountsFile(const std::string& path, const Charges& charges, std::string* error,
                        ChargedText* text) {
    bool writing = false;
    try {
        const std::string target = platform::ResolveLinks(path);
        // The administrator's editor may write the file in place while it is read here: the
        // charged text replaces the file only if the file has not changed since its reading
        // began, and is made again from the file as it then is otherwise.
        for (int attempt = 0; attempt < 3; ++attempt) {
            writing = false;
            struct stat before {};
            const std::string found = readRegularFile(target, &before);
            if (text) text->found = text->written = found;
            std::string changed = withCharges(found, charges);
            if (changed == found) return true;

            writing = true;
            platform::AtomicFile file(target);
            file.GetFile().Write(changed.data(), static_cast<int64_t>(changed.size()));
            if (!unchangedSince(target, before)) continue; // the temporary file goes
            struct stat written {};
            ::fstat(file.GetFile().GetDescriptor(), &written);
            try {
                file.Commit();
            } catch (const platform::FileException&) {
                // Only the folder's sync failed once the new file is in place: the charges are
                // made, and making them again would charge twice.
                struct stat now {};
                if (::stat(target.c_str(), &now) != 0 || now.st_dev != written.st_dev ||
                    now.st_ino != written.st_ino)
                    throw;
            }
            if (text) text->written = std::move(changed);
            return true;
        }
        return failWith(error, "the file kept changing while the charges were written");
    } catch (const platform::FileException& e) {
        // A write gives the system's reason alone: the temporary file it would name changes
        // with every attempt.
        return failWith(error, writing && e.GetOsError() > 0
                                   ? std::generic_category().message(e.GetOsError())
                                   : std::string(e.what()));
    }
}

} // namespace standin::calc
