/*
 * Judges a model file from its first bytes, its total size and its extension, without parsing it.
 * SignatureOf sorts files into kinds, and BinaryStlSizeProblem explains why a supposed binary STL
 * has the wrong length. Both rest on the same rule, that a binary STL is exactly 84 + 50 * count
 * bytes long. The functions do no file access; the caller passes in the head it has read.
 */
#include "scenes/model_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace px::scenes {

namespace {

// The length is passed separately because some signatures contain a zero byte, where a C string
// would end.
bool StartsWith(const std::string& s, const char* prefix, std::size_t length) {
  return s.size() >= length && s.compare(0, length, prefix, length) == 0;
}

// Needs four bytes from at onwards. It starts with the highest, so 0C 00 00 00 gives 12.
uint32_t LittleEndian32(const std::string& s, std::size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "solid" followed by a blank: how an ascii STL starts (binary ones may too).
bool StartsLikeAsciiStl(const std::string& head) {
  return StartsWith(head, "solid", 5) && (head.size() == 5 || IsBlank(head[5]));
}

bool HasBinaryStlSize(const std::string& head, uint64_t size) {
  return head.size() >= 84 && size == 84 + 50 * uint64_t{LittleEndian32(head, 80)};
}

}  // namespace

std::string LowerExtension(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "models.v2/cube" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot);
  // Taken as unsigned char because tolower is undefined for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

FileSignature SignatureOf(const std::string& head, uint64_t size, const std::string& ext) {
  // Pictures first: PNG, JPEG, GIF, BMP, TIFF, WebP, and the netpbm family.
  if (StartsWith(head, "\x89PNG", 4) || StartsWith(head, "\xFF\xD8\xFF", 3) || StartsWith(head, "GIF8", 4) ||
      StartsWith(head, "BM", 2) || StartsWith(head, "II*\0", 4) || StartsWith(head, "MM\0*", 4) ||
      (StartsWith(head, "RIFF", 4) && head.size() >= 12 && head.compare(8, 4, "WEBP") == 0))
    return FileSignature::Picture;
  if (head.size() >= 3 && head[0] == 'P' && head[1] >= '1' && head[1] <= '7' && IsBlank(head[2]))
    return FileSignature::Picture;
  // Tested before the "solid" check, so a binary STL whose header starts with that word is still
  // known by its exact size.
  if (HasBinaryStlSize(head, size)) return FileSignature::BinaryStlCandidate;
  if (StartsLikeAsciiStl(head) || StartsWith(head, "glTF", 4) ||
      ((StartsWith(head, "ply", 3) || StartsWith(head, "OFF", 3)) && head.size() > 3 && IsBlank(head[3])))
    return FileSignature::Model;
  if (ext == ".3mf" && StartsWith(head, "PK\3\4", 4)) return FileSignature::Model;
  if (ext == ".gltf" && head.find('{') != std::string::npos) return FileSignature::Model;
  // An .stl file matching nothing above is still a candidate, so that BinaryStlSizeProblem can say
  // what is wrong with its size.
  if (ext == ".stl") return FileSignature::BinaryStlCandidate;
  return FileSignature::Unknown;
}

UpAxis FormatUpAxis(const std::string& ext) { return ext == ".stl" || ext == ".3mf" ? UpAxis::Z : UpAxis::Y; }

std::string BinaryStlSizeProblem(const std::string& head, uint64_t size) {
  if (StartsLikeAsciiStl(head) && !HasBinaryStlSize(head, size)) return "";  // read as ascii
  if (size < 84) return "a binary STL needs at least 84 bytes, the file has " + std::to_string(size);
  const uint64_t count = LittleEndian32(head, 80);
  // Computed in 64 bits, so no 32-bit count can overflow it. A count of 12 expects 684 bytes.
  const uint64_t expected = 84 + 50 * count;
  if (size == expected) return "";
  return "a binary STL of " + std::to_string(count) + (count == 1 ? " triangle has " : " triangles has ") + std::to_string(expected) +
         " bytes, the file has " + std::to_string(size);
}

std::string SizeInWords(uint64_t bytes) {
  static const char* const units[] = {"KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double v = static_cast<double>(bytes) / 1024;
  int unit = 0;
  // Stops at TB, the last unit, however large the number is.
  while (v >= 1024 && unit < 3) {
    v /= 1024;
    ++unit;
  }
  char text[32];
  // Whole values lose the decimal: 2048 gives "2 KB", 1536 gives "1.5 KB".
  if (v == static_cast<double>(static_cast<uint64_t>(v)))
    std::snprintf(text, sizeof text, "%.0f %s", v, units[unit]);
  else
    std::snprintf(text, sizeof text, "%.1f %s", v, units[unit]);
  return text;
}

}  // namespace px::scenes
