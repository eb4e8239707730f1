/*
 * Turns pauses into clock arithmetic, without sleeping.
 */
#include "platform/frontend/headless/headless_frontend.h"

namespace px {

void HeadlessFrontend::Pause(Machine&, int ms) {
  constexpr uint64_t DayMs = 24ull * 3600ull * 1000ull;
  // Wraps at midnight: 86399990 plus 20 gives 10.
  if (ms > 0) ClockMs_ = static_cast<uint32_t>((ClockMs_ + static_cast<uint64_t>(ms)) % DayMs);
}

}  // namespace px
