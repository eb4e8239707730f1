// The command line made into a job, and the help made from the option table.
#pragma once

#include <string>
#include <vector>

#include "parallaxor-stereogram/job.h"

namespace px::stereogram_tool {

// args are the arguments after the command's name; name is what the command
// is called in messages ("parallaxor-stereogram", or "rlekit stereogram").
// Throws OptionError.
Job ParseCommandLine(const std::vector<std::string>& args, const std::string& name);

// The --help text.
std::string HelpText(const std::string& name);

}  // namespace px::stereogram_tool
