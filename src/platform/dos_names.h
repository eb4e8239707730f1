// DOS 8.3 names for host directory entries, and DOS wildcard matching. Pure
// functions: no file system access, so they can be tested as tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace px {

// ASCII upper case; other bytes unchanged.
std::string UpperAscii(std::string_view s);

// Whether a character may stand in a DOS name (letters of either case,
// digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~).
bool IsDosNameChar(unsigned char c);

// Whether a host name is a valid 8.3 name as it stands: 1 to 8 name
// characters, optionally a dot and 1 to 3 more. Case does not matter.
bool IsValidShortName(std::string_view name);

// The DOS names of all entries of one host directory ("." and ".." not
// included), in the order of the input. A valid 8.3 name that no other entry
// shares when upper-cased keeps its upper-cased self; every other name gets an
// alias such as LONGNA~1.RLE. The result depends only on the set of names,
// not on their order, so a listing is stable while the directory is
// unchanged.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames);

// DOS wildcard matching on the 8-character name and 3-character extension
// fields: '*' fills the rest of its field with '?', '?' matches any character
// (and the blank padding). "*.RLE" matches only names with the extension
// RLE; "*.*" matches every name, "." and ".." included. Case does not matter.
bool MatchesMask(std::string_view mask, std::string_view dosName);

}  // namespace px
