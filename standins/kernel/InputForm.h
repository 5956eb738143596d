#pragma once

// An expression under the kernel's standard heads written in the kernel's own input syntax, as
// the kernel writes the standard form of a held expression: calls in square brackets under
// their names (Sin[x], Sqrt[2]), operators with the kernel's precedence (a + b c^2, a/(b c),
// x <= y, a == b, a -> b), lists in braces, letters beyond ASCII as the characters themselves.
// What that syntax has no writing for (a sign, a name the editor only uses among its own
// requests, an error) is refused rather than written as something else. The letters e and i
// mean there what they mean to a computation: Euler's number E and the imaginary unit I while
// the session declares them constant, except where a sum, product, integral, limit or
// derivative runs over them.

#include "Expr.h"

#include <optional>
#include <set>
#include <string>

namespace standin {

// The text of `e` (UTF-8); nothing when some part of it has no writing in the input syntax.
// `constants` are the letters the session declares constant.
std::optional<std::string> inputFormText(const Expr& e, const std::set<std::string>& constants);

} // namespace standin
