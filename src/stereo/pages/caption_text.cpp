/*
 * Turns caption bytes of any kind into UTF-8, Latin-1 or UTF-16 text. Each public function first
 * runs the same decoder, which yields cleaned code points, and then writes them in its own
 * encoding. Malformed input is therefore settled in one place, and the writers rely on getting no
 * surrogates and no values past U+10FFFF.
 */
#include "stereo/pages/caption_text.h"

#include <cstdint>
#include <vector>

namespace px::stereo::pages {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Decodes UTF-8, taking the longest valid sequence at each point; what is
// not one (overlong forms, surrogates, values past U+10FFFF, cut-off
// sequences) counts as one replacement per byte.
std::vector<char32_t> Decode(const std::string& bytes) {
  std::vector<char32_t> out;
  const std::size_t n = bytes.size();
  for (std::size_t i = 0; i < n;) {
    const auto b = static_cast<uint8_t>(bytes[i]);
    int extra = 0;
    char32_t c = 0, min = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, min = 0x10000;
    } else {
      out.push_back(Replacement);
      ++i;
      continue;
    }
    // Tested before the loop, so a sequence cut off by the end of the text fails without a read
    // past it.
    bool ok = i + static_cast<std::size_t>(extra) < n;
    for (int k = 1; ok && k <= extra; ++k) {
      const auto t = static_cast<uint8_t>(bytes[i + static_cast<std::size_t>(k)]);
      ok = (t & 0xC0) == 0x80;
      c = c << 6 | (t & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (ok && extra > 0) ok = c >= min && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
    if (!ok) {
      out.push_back(Replacement);
      // Only one byte is skipped, so a good character after a broken lead byte survives: E2 41
      // gives U+FFFD and then 'A'.
      ++i;
      continue;
    }
    out.push_back(c);
    i += static_cast<std::size_t>(extra) + 1;
  }
  for (char32_t& c : out)
    if (c < 0x20 || (c >= 0x7F && c < 0xA0)) c = U' ';
  return out;
}

void AppendUtf8(std::string& s, char32_t c) {
  if (c < 0x80) {
    s.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    s.push_back(static_cast<char>(0xC0 | c >> 6));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    s.push_back(static_cast<char>(0xE0 | c >> 12));
    s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    s.push_back(static_cast<char>(0xF0 | c >> 18));
    s.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    s.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string CleanCaption(const std::string& bytes) {
  std::string s;
  for (char32_t c : Decode(bytes)) AppendUtf8(s, c);
  return s;
}

std::string CaptionLatin1(const std::string& bytes, std::size_t maxChars) {
  std::string s;
  for (char32_t c : Decode(bytes)) {
    if (s.size() >= maxChars) break;
    s.push_back(c <= 0xFF ? static_cast<char>(c) : '?');
  }
  return s;
}

std::string CaptionUtf16(const std::string& bytes, std::size_t maxBytes) {
  std::string s = "\xFE\xFF";
  auto unit = [&s](char32_t u) {
    s.push_back(static_cast<char>(u >> 8));
    s.push_back(static_cast<char>(u & 0xFF));
  };
  for (char32_t c : Decode(bytes)) {
    const std::size_t size = c < 0x10000 ? 2 : 4;
    // The size includes the two-byte mark, so a limit of 5 holds one two-byte character: 4 fits, 6
    // does not.
    if (s.size() + size > maxBytes) break;
    if (c < 0x10000) {
      unit(c);
    } else {
      // U+1F600 less 0x10000 is 0xF600: its top ten bits give D83D, its low ten DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return s;
}

}  // namespace px::stereo::pages
