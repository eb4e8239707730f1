// Code page 437, the character set of the PC text screen, as Unicode.
#pragma once

#include <cstdint>
#include <string>

namespace px {

// The Unicode code point shown for a screen character (0..255), using the
// glyph forms of the control range (0 is shown as a space).
char32_t Cp437ToUnicode(uint8_t ch);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace px
