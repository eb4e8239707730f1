// `rlekit stereogram`: a print-sized single-image random-dot stereogram from
// a depth image or a .RLE picture.
#pragma once

#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace px::rlekit {

// The options the command takes, with a value and without (for the
// dispatcher's parser). Functions, so they are ready during static start-up.
std::set<std::string> StereogramValueOptions();
std::set<std::string> StereogramFlags();

// The command's --help text.
const char* StereogramHelp();

// Runs the command on parsed arguments; writes its own error line to err and
// returns the exit status (0, 1 for an invalid .RLE picture, 2 otherwise).
int Stereogram(const std::map<std::string, std::string>& values, const std::set<std::string>& flags,
               const std::vector<std::string>& positional, std::ostream& out, std::ostream& err);

}  // namespace px::rlekit
