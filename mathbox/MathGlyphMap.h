#pragma once

// Which glyph of the math font stands for each byte of the math face. Bytes of the math face
// are glyph slots, not text: they reach the font only through this one table, so measuring,
// drawing, the extent table's generator and the glyph pictures all agree on every slot.

#include <array>
#include <cstdint>

// The code point drawn for each math-face byte. Bytes that stand for nothing map to
// `kNeutralGlyph`, so a damaged document still draws something visible and measurable.
extern const std::array<char32_t, 256> MathGlyphCodes;

// A white square: what a meaningless slot shows.
inline constexpr char32_t kNeutralGlyph = 0x25A1;

// The centred dot a product draws between two numbers, so that 2 3 does not read as 23.
inline constexpr char32_t kProductDotCode = 0x22C5;

// The big operators are slots of their own only where they are drawn as operators: byte 184 is
// an ordinary capital lambda in a line, and the product sign when a product box draws it big.
// Any other byte keeps its ordinary glyph.
char32_t BigOperatorCode(uint8_t code);

// The character plain text carries for a byte of the math face, or with `bigOperator` for the
// sign a big operator draws from it: the one drawn, except that a letter set slanted reads as
// its plain letter, the ASCII bytes read as themselves (x-1 as typed, not its drawn minus) and
// the product's dot as the "*" that types a product.
char32_t MathTextCode(uint8_t code, bool bigOperator);

// The math-face byte that shows `character` in a line, for text that comes from other programs:
// the byte whose glyph or plain-text character (`MathTextCode`) it is, the upper half first; 0
// when no byte does. Pieces of built-up delimiters and the big operators' own signs are no
// characters of a line.
uint8_t MathByteForCharacter(char32_t character);
// The math-face byte of a character table index (`MathCharIndex`) that shows a glyph, the
// upper half first; 0 when none does.
uint8_t MathByteForIndex(uint8_t index);

// The brace's extension differs from the parenthesis extension that shares its byte.
inline constexpr char32_t kBraceExtension = 0x23AA;
