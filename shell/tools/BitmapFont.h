// A 5 by 7 pixel font of the printable ASCII characters, for the labels the shell
// draws into the pictures it writes out.
#pragma once

#include <cstdint>

namespace shell {

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Glyph and gap: the advance from one character to the next.
constexpr int kGlyphAdvance = kGlyphWidth + 1;

// Column c (0..4) of the glyph of `ch`, bit r set for a lit pixel in row r (0 the top).
// Characters outside ' '..'~' draw as '?'.
std::uint8_t GlyphColumn(char ch, int c);

}  // namespace shell
