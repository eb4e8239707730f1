// Decimal texts of numbers.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace px {

// No blanks, no leading zeros, a minus sign for negative values.
Text IntToText(int32_t value);
// With that many decimals, as in a field of 20 characters, leading blanks
// stripped.
Text RealToText(double value, int decimals);

}  // namespace px
