/*
 * Converts text between the link's 16-bit characters and UTF-8, and moves string and symbol tokens
 * across the link. getLinkText borrows the link's buffer, converts it with utf8Of, then hands it
 * back. putLinkText converts with utf16Of before sending. The private helpers encode one code
 * point at a time. Surrogate checks decide whether two 16-bit units form one character or stand
 * alone.
 */
#include "LinkText.h"

namespace standin {

namespace {

// U+FFFD, emitted by utf16Of for each byte that cannot start a complete character.
constexpr char16_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Writes one to four bytes by range; for example U+00E9 gives 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|0x29 = 0xA9. A lone surrogate (below 0x10000) takes the three-byte branch, which utf16Of
// later reads back unchanged.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Above 0xFFFF a code point becomes a pair; for example U+1F600 minus 0x10000 is 0xF600, giving
// 0xD800+0x3D = 0xD83D and 0xDC00+0x200 = 0xDE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
        return;
    }
    c -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (c >> 10));
    out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
}

} // namespace

std::string utf8Of(std::u16string_view text) {
    std::string out;
    // Each 16-bit unit yields at least one byte, so the input size is a lower bound for the
    // output.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // Only a high surrogate immediately followed by a low one is joined; any other surrogate
        // is encoded alone.
        if (isHighSurrogate(c) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // For example 0xD83D, 0xDE00 gives 0x10000 + (0x3D<<10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf16Of(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int more = -1; // continuation bytes after the lead; -1 for a byte that starts nothing
        char32_t c = 0;
        if (lead < 0x80) {
            more = 0;
            c = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            more = 1;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            more = 2;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            more = 3;
            c = lead & 0x07;
        }
        // The sequence counts only if all of its continuation bytes lie inside the text.
        bool whole = more >= 0 && i + static_cast<std::size_t>(more) < text.size();
        for (int k = 1; whole && k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0) != 0x80)
                whole = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // On failure only one byte is consumed, so the following bytes are tried again as leads;
        // stray continuation bytes each become their own U+FFFD.
        if (!whole || c > 0x10FFFF) {
            out += kReplacement;
            ++i;
            continue;
        }
        appendUtf16(out, c);
        i += static_cast<std::size_t>(more) + 1;
    }
    return out;
}

std::optional<std::string> getLinkText(QKLINK link, bool symbol) {
    const char16_t* chars = nullptr;
    int32_t length = 0;
    const int32_t ok = symbol ? QKGetUnicodeSymbol(link, &chars, &length)
                              : QKGetUnicodeString(link, &chars, &length);
    // On failure nothing was handed out, so nothing is disowned.
    if (!ok) return std::nullopt;
    // The view points into memory the link still owns, so the text is copied into UTF-8 before the
    // buffer is returned. The disown call must match the get call that produced the buffer.
    std::string text = utf8Of(std::u16string_view(chars, static_cast<std::size_t>(length)));
    if (symbol)
        QKDisownUnicodeSymbol(link, chars, length);
    else
        QKDisownUnicodeString(link, chars, length);
    return text;
}

bool putLinkText(QKLINK link, std::string_view text, bool symbol) {
    const std::u16string chars = utf16Of(text);
    // The length counts 16-bit units, not the UTF-8 bytes of the input.
    const auto length = static_cast<int32_t>(chars.size());
    return symbol ? QKPutUnicodeSymbol(link, chars.data(), length) != 0
                  : QKPutUnicodeString(link, chars.data(), length) != 0;
}

} // namespace standin
