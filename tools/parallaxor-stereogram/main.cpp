/*
 * Runs the command, then flushes std::cout so that output lost to a write error turns status 0
 * into 2.
 */
#include <iostream>
#include <string>
#include <vector>

#include "parallaxor-stereogram/stereogram_run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = px::stereogram_tool::RunStereogramCommand(args, std::cout, std::cerr, "parallaxor-stereogram");
  std::cout.flush();
  return std::cout.fail() && status == 0 ? 2 : status;
}
