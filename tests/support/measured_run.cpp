/*
 * Spawns a program with its output sent to a file, feeds it any input through a pipe, then waits
 * and collects the results. Because output goes to a file, the child cannot block on a full output
 * pipe while the parent is still writing input.
 */
#include "support/measured_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

extern char** environ;

namespace px::test {

MeasuredRun RunMeasured(const std::string& binary, std::vector<std::string> args, const std::string& outFile,
                        const std::string* input) {
  args.insert(args.begin(), binary);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must not change until the spawn is done.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  if (input && ::pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (input) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], STDIN_FILENO);
    // If the child kept its copy of the write end, it would never see the end of its input.
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  }
  MeasuredRun r;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (input) {
    ::close(pipeFds[0]);
    // A write may take only part of the data, so the loop continues from where the last one
    // stopped.
    for (std::size_t at = 0; spawned == 0 && at < input->size();) {
      const ssize_t n = ::write(pipeFds[1], input->data() + at, input->size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(pipeFds[1]);
  }
  if (spawned != 0) return r;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return r;
  r.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream f(outFile, std::ios::binary);
  std::ostringstream text;
  text << f.rdbuf();
  r.Out = text.str();
  // Linux gives ru_maxrss in kilobytes.
  r.PeakKb = usage.ru_maxrss;
  return r;
}

}  // namespace px::test
