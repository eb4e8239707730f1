// The rlekit command line: argument parsing, the commands and their messages.
// Exit status 0 on success, 1 when a file is not a valid .RLE picture (or,
// for check, when any is not), 2 on a usage error or a file that cannot be
// read or written.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace px::rlekit {

inline constexpr int ExitOk = 0;
inline constexpr int ExitInvalid = 1;
inline constexpr int ExitError = 2;

// args holds the arguments after the program name.
int RunRlekit(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace px::rlekit
