// Texts of the program: byte strings of code page 437 characters, at most 255
// long, as the old length-prefixed strings were.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace px {

using Text = std::string;

inline constexpr std::size_t MaxTextLength = 255;

// Cuts a text to the 255 characters a text can hold.
Text CutText(std::string_view s);

// Joins parts into one text, cut at 255 characters.
Text JoinText(std::initializer_list<std::string_view> parts);

}  // namespace px
