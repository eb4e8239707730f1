// The command's options, one row each: the name, its value, its help line,
// how it is parsed into the job and what it must agree with. The help text,
// the parser and the checks are all made from this one table.
#pragma once

#include <string>
#include <vector>

#include "parallaxor-stereogram/job.h"

namespace px::stereogram_tool {

struct Option {
  const char* Name;       // "--size"
  char Short;             // 'o' for -o, or 0
  const char* Value;      // what the value is called in the help ("WxH"); nullptr for a flag
  const char* Section;    // the help's heading it is listed under
  const char* Help;       // one or more lines, without the option's name
  // Takes the option's value (empty for a flag) into the job. Throws
  // OptionError when the value is not one the option takes.
  void (*Parse)(const std::string& value, Job& job);
  // Run once every option is parsed, for the options given: empty when the
  // option agrees with the rest of the job, else the reason it does not.
  std::string (*Check)(const Job& job);
};

const std::vector<Option>& Options();

// The option of that name ("--size" or "-o"), or nullptr.
const Option* FindOption(const std::string& name);

}  // namespace px::stereogram_tool
