// A 5 by 7 pixel font of the printable ASCII characters, for the labels the shell
// draws into the pictures it writes out; other characters fall back to a glyph of it.
#pragma once

#include <cstdint>

namespace shell {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Glyph and gap: the advance from one character to the next.
constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Column c (0..4) of the glyph of the character `ch` (a Unicode code point), bit r set
// for a lit pixel in row r (0 the top). A Latin letter with a diacritic (U+00C0 to
// U+017F) draws as its base letter, "é" as "e"; any other character outside ' '..'~',
// and such a letter without a simple base, as one box.
std::uint8_t GlyphColumn(char32_t ch, int c);

}  // namespace shell
