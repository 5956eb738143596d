#pragma once

// Strings and symbol names between the link and the stand-in kernel. The link carries 16-bit
// characters; the kernel holds text as UTF-8, which the algebra system reads and writes too.
// Every character travels whole both ways: a Greek letter sent is a Greek letter computed with
// and sent back.

#include "corvinet/corvinet.h"

#include <optional>
#include <string>
#include <string_view>

namespace standin {

// The current string or symbol token as UTF-8; nothing when the link refused it.
std::optional<std::string> getLinkText(QKLINK link, bool symbol);

// `text` (UTF-8) as a string or symbol token. False when the link refused it.
bool putLinkText(QKLINK link, std::string_view text, bool symbol);

// UTF-8 and the link's 16-bit characters. A surrogate pair is one character in UTF-8; a lone
// surrogate keeps its own three bytes, so any 16-bit text comes back as it went. A byte that
// starts no character in UTF-8 reads as U+FFFD.
std::string utf8Of(std::u16string_view text);
std::u16string utf16Of(std::string_view text);

} // namespace standin
