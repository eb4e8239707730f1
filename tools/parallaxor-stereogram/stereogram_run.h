// The command's entry: `parallaxor-stereogram INPUT -o OUTPUT [OPTIONS]`,
// also run as `rlekit stereogram`. Exit status 0 done, 1 the .RLE picture is
// not valid, 2 any other error.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace px::stereogram_tool {

// args are the arguments after the command's name; name is how the command
// is called in its messages and help ("parallaxor-stereogram", or "rlekit
// stereogram"): its first word starts every error line.
int RunStereogramCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                         const std::string& name);

}  // namespace px::stereogram_tool
