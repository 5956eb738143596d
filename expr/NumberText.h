#pragma once

// Number text for display, MathML and plain text: the "C" forms of "%ld" and "%g", whatever the
// process locale, and parsing that saturates instead of overflowing.

#include <cstdint>
#include <string>
#include <string_view>

std::string FormatInteger(int64_t value);
// Six significant digits, trailing zeros dropped, an exponent outside 1e-5 to 1e6, written
// without leading zeros (1.25e-5, not the 1.25e-05 of "%g").
std::string FormatReal(double value);
// The fewest digits that read back as `value` (3.0605751, where FormatReal shows 3.06058), in
// the same form: the text a document's number was typed or shown with, trailing zeros apart.
std::string FormatRealWhole(double value);
// `text` with the leading zeros of its "e" exponent dropped (1.25e-05 to 1.25e-5, 2e+00 to
// 2e+0), so that every number shows its exponent as a person writes it.
std::string WithoutExponentZeros(std::string text);
// Leading digits with an optional sign, as "%ld" reads them into a 32-bit machine integer;
// out-of-range text saturates. Text without digits gives 0.
int32_t ParseMachineInteger(std::string_view text);
// True when a machine real holds the value of the real `text` (a sign, digits, a point, an
// "e" exponent) to its full precision: not beyond the largest double, and either zero or no
// smaller than the smallest normal one, below which a double keeps fewer digits and then none.
bool MachineRealHolds(std::string_view text);
// A real as "%lf" reads it; text without a number gives 0.0.
double ParseReal(std::string_view text);
// Rounds to the nearest integer, halves toward minus infinity, saturating at 32 bits.
int32_t RoundToInteger(double value);
