/*
 * Gives the names of a host directory unique 8.3 names and tests such names against DOS wildcard
 * masks. Aliases are worked out for a whole listing at once: names that already fit keep their
 * upper-case form, then the rest are cut down and numbered around them. Nothing is stored between
 * calls, so an alias holds only for the set of names passed in, and adding or removing a file can
 * change another file's alias. Matching lays mask and name out as fixed 11-character fields and
 * compares them position by position.
 */
#include "platform/dos_names.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace px {

// Changes ASCII letters only, whatever the locale; bytes of non-ASCII characters pass through
// unchanged.
std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

bool IsDosNameChar(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
      return true;
    default:
      return false;
  }
}

// A second dot lands in the extension and is refused there as a character. ".profile" fails for
// its empty base, "A." for its empty extension.
bool IsValidShortName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (char c : base)
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  for (char c : ext)
    if (!IsDosNameChar(static_cast<unsigned char>(c))) return false;
  return true;
}

namespace {

// The name and extension an alias is built from: upper case, blanks and
// leading dots dropped, the last dot separating the extension, other dots
// dropped, every character DOS does not allow (non-ASCII included) turned
// into '_'.
struct AliasBasis {
  std::string Base;
  std::string Ext;
};

char CleanChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 'a' + 'A');
  return IsDosNameChar(u) ? c : '_';
}

// ".my file.tar.gz" gives the base MYFILETAR and the extension GZ. The base stays uncut here,
// while the extension stops at three characters.
AliasBasis MakeBasis(std::string_view host) {
  std::string s;
  for (char c : host)
    if (c != ' ') s.push_back(c);
  std::size_t first = s.find_first_not_of('.');
  s = first == std::string::npos ? std::string{} : s.substr(first);
  std::size_t dot = s.rfind('.');
  std::string base = dot == std::string::npos ? s : s.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string{} : s.substr(dot + 1);
  AliasBasis b;
  for (char c : base)
    if (c != '.') b.Base.push_back(CleanChar(c));
  for (char c : ext) {
    if (b.Ext.size() == 3) break;
    b.Ext.push_back(CleanChar(c));
  }
  // Reached by names made only of dots and blanks, which would otherwise give an alias with
  // nothing before the "~".
  if (b.Base.empty()) b.Base = "_";
  return b;
}

std::string AliasFor(const AliasBasis& b, unsigned n) {
  std::string suffix = "~" + std::to_string(n);
  // The base gives way as the number grows: LONGNAMEONE becomes LONGNA~1, then LONGN~12 for 12.
  std::string name = b.Base.substr(0, 8 - std::min<std::size_t>(suffix.size(), 8)) + suffix;
  if (!b.Ext.empty()) name += "." + b.Ext;
  return name;
}

}  // namespace

std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames) {
  const std::size_t n = hostNames.size();
  std::vector<std::string> out(n);
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Numbering follows the sorted names, so the order in which the host lists them does not matter;
  // results still go back to the original positions.
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });

  std::unordered_map<std::string, int> upperCount;
  upperCount.reserve(n);
  for (const std::string& h : hostNames) ++upperCount[UpperAscii(h)];

  std::unordered_set<std::string> taken;
  taken.reserve(n * 2);
  std::vector<std::size_t> needAlias;
  for (std::size_t i : order) {
    const std::string& h = hostNames[i];
    std::string up = UpperAscii(h);
    // "Readme" and "README" differ only in case, so neither keeps its name and both get an alias.
    if (IsValidShortName(h) && upperCount[up] == 1) {
      out[i] = up;
      taken.insert(up);
    } else {
      needAlias.push_back(i);
    }
  }
  // Names that share the first six characters and the extension share a
  // counter, so that thousands of similar long names are numbered in one
  // pass rather than each probing from ~1 again.
  std::unordered_map<std::string, unsigned> next;
  for (std::size_t i : needAlias) {
    AliasBasis b = MakeBasis(hostNames[i]);
    std::string key = b.Base.substr(0, 6) + "." + b.Ext;
    unsigned& k = next[key];
    std::string alias;
    // A number can be taken already, by a real file named LONGNA~1 or, from ~10 on, by another
    // counter whose names share only five characters.
    do {
      alias = AliasFor(b, ++k);
    } while (taken.count(alias) != 0);
    taken.insert(alias);
    out[i] = alias;
  }
  return out;
}

namespace {

// Splits into the 11 characters of the name and extension fields, blank
// padded; with expand set, '*' becomes '?' up to the end of its field.
std::string Fields(std::string_view s, bool expand) {
  std::string f(11, ' ');
  // Splitting these at a dot would leave blank fields.
  if (s == "." || s == "..") {
    f.replace(0, s.size(), s);
    return f;
  }
  std::size_t dot = expand ? s.find('.') : s.rfind('.');
  std::string_view base = s.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : s.substr(dot + 1);
  auto fill = [&](std::string_view part, std::size_t at, std::size_t width) {
    for (std::size_t i = 0; i < part.size() && i < width; ++i) {
      if (expand && part[i] == '*') {
        // What follows the star in its field is ignored: "A*B.TXT" acts as "A*.TXT".
        for (std::size_t j = i; j < width; ++j) f[at + j] = '?';
        return;
      }
      f[at + i] = part[i];
    }
  };
  fill(base, 0, 8);
  fill(ext, 8, 3);
  return f;
}

}  // namespace

bool MatchesMask(std::string_view mask, std::string_view dosName) {
  std::string m = UpperAscii(Fields(mask, true));
  std::string n = UpperAscii(Fields(dosName, false));
  for (std::size_t i = 0; i < 11; ++i)
    if (m[i] != '?' && m[i] != n[i]) return false;
  return true;
}

}  // namespace px
