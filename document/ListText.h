#pragma once

// The kernel text of a line of mathematics, as it is copied: text that the infix parser reads
// back, pasted into an equation, as the same expression, with the brackets that takes.
//
// Characters go out as they were typed. A structure writes itself (`TextComp::WriteText`) as a
// whole operand: a call such as Sqrt[x], a list, a quotient x/y, a power x^(1/n). One that
// reaches for an operand is written with it (`TextComp::WriteTextAround`): a superscript or a
// subscript with the operand before it, the base, which is a name, a number, a group in brackets
// or a structure; a sum, a product or a limit with the product after it, up to the next sign
// between terms. Brackets go where the reading would change without them: around a quotient
// beside a factor ((x/y)z, not x/yz), around a quotient or power raised to a power ((x^2)^3), and
// around a structure's part that binds less closely than the place it stands in (x^(1/n),
// (a+b)/c). A blank goes between a word that ends a structure's text and one that starts the
// next (x Sqrt[x]).

#include "document/TextComp.h"

#include <cstdint>
#include <vector>

class CompList;
class OutBuffer;

// How closely a list's text binds, from closest: one atom of the grammar; one operand, such as a
// power or a call; a product of operands; anything else (a sum, a relation, a list of items).
enum class TextLevel : uint8_t { kAtom, kFactor, kProduct, kSum };

// The list's text, elements from..to (exclusive), and how closely it binds.
void WriteListText(CompList& list, int32_t from, int32_t to, OutBuffer& out);
TextLevel ListTextLevel(CompList& list, int32_t from, int32_t to);
// The whole list's text, in parentheses when it binds less closely than `level`.
void WriteListTextAt(CompList& list, TextLevel level, OutBuffer& out);

// A power raised again, as the line reads it: the brackets the layout draws around it, so that
// (x^2)^3 does not look like x^(2^3). The opening one stands before element `open` (where the
// base starts), the closing one before element `close` (the script that raises it again).
struct RaisedPower {
    int32_t open;
    int32_t close;
};
// Every power raised again among the list's own elements, by their closing brackets in order.
std::vector<RaisedPower> RaisedPowers(CompList& list);
