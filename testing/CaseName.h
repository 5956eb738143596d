// The name of a case of a parameterised test, from the case's text: letters and digits kept,
// anything else an underscore, as test names must be.

#pragma once

#include <cctype>
#include <string>
#include <string_view>

inline std::string CaseName(std::string_view text) {
    std::string name;
    for (char c : text)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
