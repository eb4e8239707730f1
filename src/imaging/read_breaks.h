// Long reads of a picture file (the validation pass, a reader that walks a
// long tail of blanks) look up from the file every so many bytes: the
// front-end shows the screen and acts on Ctrl+C, and Esc stops the read.
#pragma once

#include <cstdint>

#include "program/program.h"

namespace px {

// Bytes read between two looks at the keyboard.
inline constexpr uint32_t BytesBetweenBreaks = 64 * 1024;

// Lets the front-end take in input; true when Esc was among the keys typed
// (the others are dropped, as during drawing).
bool EscDuringRead(Program& p);

}  // namespace px
