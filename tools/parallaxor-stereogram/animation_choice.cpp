// Telling an animation's run from a still picture's before anything is read:
// by the names and options first, then by the input's first bytes; only a
// file that is neither a picture our readers take nor a model is shown to
// the animation module, to ask whether it is a video.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "animation/frame_pattern.h"
#include "parallaxor-stereogram/animation_module.h"
#include "parallaxor-stereogram/animation_run.h"
#include "parallaxor-stereogram/scene_module.h"
#include "parallaxor-stereogram/value_parsers.h"

namespace px::stereogram_tool {
namespace fs = std::filesystem;
namespace {

uint32_t Be32(const unsigned char* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// What the first bytes of a file say it is.
enum class Start { Unreadable, Gif, StillPng, AnimatedPng, OtherPicture, Other };

// A PNG is animated when an acTL chunk comes before its first IDAT; the
// chunks before it are skipped by their lengths, without reading them.
Start Sniff(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Start::Unreadable;
  unsigned char b[8] = {};
  const std::size_t n = std::fread(b, 1, sizeof b, f);
  Start what = Start::Other;
  if (n >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) {
    what = Start::Gif;
  } else if (n == 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0) {
    what = Start::StillPng;
    unsigned char head[8];
    for (int chunks = 0; chunks < 64 && std::fread(head, 1, 8, f) == 8; ++chunks) {
      if (std::memcmp(head + 4, "acTL", 4) == 0) what = Start::AnimatedPng;
      if (std::memcmp(head + 4, "acTL", 4) == 0 || std::memcmp(head + 4, "IDAT", 4) == 0) break;
      if (std::fseek(f, static_cast<long>(Be32(head)) + 4, SEEK_CUR) != 0) break;
    }
  } else if ((n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) || (n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6')) {
    what = Start::OtherPicture;
  }
  std::fclose(f);
  return what;
}

bool IsVideoName(const std::string& path) {
  const std::string ext = Lower(fs::path(path).extension().string());
  for (const char* v : {".mp4", ".m4v", ".webm", ".mkv", ".avi", ".mov", ".mpg", ".mpeg", ".ogv", ".flv", ".wmv"})
    if (ext == v) return true;
  return false;
}

}  // namespace

bool AsksForAnimation(const Job& job) {
  if (job.Inputs.size() > 1 || job.Kind == OutputKind::Animation || animation::HasFrameNumber(job.Output)) return true;
  for (const char* option : {"--fps", "--loop", "--shimmer", "--turntable"})
    if (job.Has(option)) return true;
  if (job.Depth.Text || job.Input.empty()) return false;
  std::error_code ec;
  const std::string& input = job.Input;
  if (!fs::exists(input, ec)) return animation::HasFrameNumber(input);
  if (!fs::is_regular_file(input, ec) || Lower(fs::path(input).extension().string()) == ".rle") return false;
  switch (Sniff(input)) {
    case Start::Gif:
    case Start::AnimatedPng: return true;
    case Start::Other: break;
    default: return false;
  }
  // Neither a picture nor a .RLE file: a model, a video, or what the still
  // run will say it is not.
  std::string error;
  if (const SceneModule* scenes = LoadSceneModule(error); scenes && scenes->LooksLikeModel(input)) return false;
  if (IsVideoName(input)) return true;
  const AnimationModule* animation = LoadAnimationModule(error);
  return animation && animation->LooksLikeVideo(input);
}

}  // namespace px::stereogram_tool
