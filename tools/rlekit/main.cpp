/*
 * Runs RunRlekit on the arguments; standard output that fails by the final flush turns success
 * into ExitError.
 */
#include <iostream>
#include <string>
#include <vector>

#include "rlekit/cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = px::rlekit::RunRlekit(args, std::cout, std::cerr);
  std::cout.flush();
  return std::cout.fail() && status == px::rlekit::ExitOk ? px::rlekit::ExitError : status;
}
