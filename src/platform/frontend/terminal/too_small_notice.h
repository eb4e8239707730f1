// The request shown in place of the screen when the terminal is smaller
// than 80 x 25. Pure: it gives lines and writes nothing.
#pragma once

#include <string>
#include <vector>

namespace px {

// The request as lines for a terminal of cols x rows: every line at most
// cols wide and at most rows of them, for any size. The whole request is
// word-wrapped where it fits; a smaller terminal gets a shorter form, and
// the tiniest the start of the shortest one.
std::vector<std::string> TooSmallNotice(int cols, int rows);

}  // namespace px
