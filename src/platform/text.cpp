/*
 * Builds strings of at most 255 bytes, dropping whatever runs past the limit.
 */
#include "platform/text.h"

namespace px {

Text CutText(std::string_view s) {
  return Text(s.substr(0, std::min(s.size(), MaxTextLength)));
}

Text JoinText(std::initializer_list<std::string_view> parts) {
  Text out;
  for (std::string_view p : parts) {
    if (out.size() >= MaxTextLength) break;
    // With 250 bytes held, a 10-byte part gives only its first 5.
    out.append(p.substr(0, std::min(p.size(), MaxTextLength - out.size())));
  }
  return out;
}

}  // namespace px
