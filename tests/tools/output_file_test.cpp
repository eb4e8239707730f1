// An output written in many pieces (its write to the disk started on the
// way) appears whole at Commit and not before: until then the old file is
// there unchanged, and a discarded output leaves it as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "support/temp_dir.h"

namespace px::files {
namespace {

std::vector<uint8_t> Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(OutputFile, ManyPiecesAppearWholeAtCommitAndNotBefore) {
  px::test::TempDir dir;
  const std::string path = (dir.Path() / "out.bin").string();
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  std::vector<uint8_t> bytes(3 * 1024 * 1024 + 12345);
  uint32_t seed = 7;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
  for (const bool commit : {false, true}) {
    SCOPED_TRACE(commit ? "committed" : "discarded");
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 3);
    OutputFile file;
    std::string error;
    ASSERT_TRUE(file.Open(path, error)) << error;
    // Pieces of uneven sizes, from a few bytes to more than a megabyte.
    for (std::size_t at = 0, piece = 1; at < bytes.size(); at += piece, piece = piece * 3 + 1) {
      piece = std::min(piece, bytes.size() - at);
      ASSERT_TRUE(file.Write(bytes.data() + at, piece));
    }
    EXPECT_EQ(Slurp(path), old);
    if (commit) {
      ASSERT_TRUE(file.Commit(error)) << error;
      EXPECT_EQ(Slurp(path), bytes);
    } else {
      file.Discard();
      EXPECT_EQ(Slurp(path), old);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  }
}

// Small pieces are gathered before they reach the file, so a write the file
// system refuses may surface only at Commit: Commit must then fail with the
// reason and leave the old file as it was. Run in a child, whose file size
// limit (the refusal) ends with it.
TEST(OutputFile, GatheredPiecesRefusedAtCommitLeaveTheOldFile) {
  px::test::TempDir dir;
  const std::string path = (dir.Path() / "out.bin").string();
  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 3);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile file;
    std::string error;
    if (!file.Open(path, error)) ::_exit(2);
    const std::vector<uint8_t> piece(1000, 'n');
    for (int i = 0; i < 100; ++i) file.Write(piece.data(), piece.size());
    const bool committed = file.Commit(error);
    ::_exit(committed ? 3 : error == "cannot write '" + path + "': File too large" ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: not opened, 3: committed, 4: another message";
  EXPECT_EQ(Slurp(path), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
}  // namespace px::files
