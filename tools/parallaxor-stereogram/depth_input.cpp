/*
 * Settles where the depth comes from, turns it into one DepthMap, and then applies the changes
 * asked for. ReadDepth tries words first, then standard input, then the file, which is taken as
 * .RLE by its extension, as a picture by its first bytes, or as a model if the scene module says
 * so. AdjustDepth works on the map that comes out and must be called after it. The picture and
 * scene modules are fetched on the paths that need them, and failures are thrown as InputFailure
 * with the exit status inside.
 */
#include "parallaxor-stereogram/depth_input.h"

#include <algorithm>
#include <cstdio>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "files/output_file.h"
#include "image_input/quick_grey_image.h"
#include "parallaxor-stereogram/picture_module.h"
#include "parallaxor-stereogram/scene_module.h"
#include "parallaxor-stereogram/standard_input.h"
#include "rle/rle_decode.h"
#include "scenes/depth_tools.h"

namespace px::stereogram_tool {
namespace fs = std::filesystem;
namespace {

constexpr int ExitInvalid = 1;
constexpr int ExitError = 2;

bool IsRlePath(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  // std::tolower is defined only for unsigned char values and EOF, so the parameter type keeps a
  // negative char in a non-ASCII extension from being undefined behaviour.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".rle";
}

// The rows the viewer's reader hands over (every line VRepeat times), 0..63.
stereo::DepthMap ReadRle(const std::string& path) {
  rle::DecodedRle d;
  std::string error;
  if (!rle::DecodeRleFile(path, d, error, true)) throw InputFailure{ExitError, error};
  // The viewer's verdict: what it shows, the stereogram shows.
  if (!d.ViewerAccepts()) {
    // The checksum reason stands first and the faults follow, joined by "; ". With a valid
    // checksum the text is still empty at the first fault, so no separator leads the message.
    std::string why = d.Checksum.Valid() ? "" : "checksum error";
    if (d.ViewerRefuses)
      for (const std::string& f : d.Faults) why += (why.empty() ? "" : "; ") + f;
    throw InputFailure{ExitInvalid, "'" + path + "' is not a valid .RLE picture: " + why};
  }
  const std::vector<rle::DepthRow> rows = d.HandOverRows();
  if (rows.empty()) throw InputFailure{ExitInvalid, "'" + path + "' holds no depth lines"};
  stereo::DepthMap map;
  // The width is taken from a default-made row, not from the data, so this relies on the row type
  // having a fixed length.
  map.Width = static_cast<int>(rle::DepthRow().size());
  map.Height = static_cast<int>(rows.size());
  map.Max = 63;
  map.Z.reserve(static_cast<std::size_t>(map.Width) * static_cast<std::size_t>(map.Height));
  for (const rle::DepthRow& row : rows) map.Z.insert(map.Z.end(), row.begin(), row.end());
  return map;
}


// Whether the file starts as a picture our readers take (PNG, PGM/PPM,
// JPEG), so that the text and model support need not be loaded for it.
bool StartsAsPicture(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened counts as no picture; the reader that ReadDepth calls afterwards
  // reports the failure.
  if (!f) return false;
  unsigned char b[8] = {};
  const std::size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  // Each test checks n first, so a file shorter than the signature cannot match on bytes that were
  // never read.
  if (n >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return true;
  if (n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return true;
  return n >= 2 && b[0] == 'P' && b[1] >= '1' && b[1] <= '6';
}

// Turns a null module into an InputFailure, so callers can use the result without a test of their
// own.
const PictureModule& Pictures() {
  std::string error;
  const PictureModule* module = LoadPictureModule(error);
  if (!module) throw InputFailure{ExitError, error};
  return *module;
}

const SceneModule& Scenes() {
  std::string error;
  const SceneModule* module = LoadSceneModule(error);
  if (!module) throw InputFailure{ExitError, error};
  return *module;
}

// Both hold 16-bit levels; the scenes' run from the far plane at 0 to the
// near plane at 65535.
stereo::DepthMap FromImage(scenes::DepthImage d) {
  stereo::DepthMap map;
  map.Width = d.Width;
  map.Height = d.Height;
  map.Max = scenes::NearLevel;
  // d is this function's own object, so its samples can be moved out without touching an image the
  // caller still holds.
  map.Z = std::move(d.Z);
  return map;
}

scenes::DepthImage ToImage(const stereo::DepthMap& map) {
  scenes::DepthImage d(map.Width, map.Height);
  // A map already on the 16-bit scale is copied level for level; others go through a fraction of
  // their own Max. With Max 255, sample 51 becomes LevelOf(0.2).
  for (std::size_t i = 0; i < map.Samples(); ++i)
    d.Z[i] = map.Max == scenes::NearLevel ? map.At(i) : scenes::LevelOf(static_cast<double>(map.At(i)) / map.Max);
  return d;
}

// Words and models keep a margin of a twelfth of the shorter side.
int SceneMargin(const SceneFrame& f) { return std::min(f.Width, f.Height) / 12; }

DepthInput FromText(const Job& job, const SceneFrame& f) {
  scenes::TextSettings t;
  t.Text = *job.Depth.Text;
  if (!job.Depth.Font.empty()) t.Font = job.Depth.Font;
  t.Width = f.Width;
  t.Height = f.Height;
  // For a 1200 by 800 frame this is 800 / 12 = 66 dots, rounded down.
  t.Margin = SceneMargin(f);
  t.BevelDots = job.Depth.Bevel.Dots(f.Dpi);
  scenes::TextDepth out;
  std::string error;
  if (!Scenes().TextDepth(t, out, error)) throw InputFailure{ExitError, "--text: " + error};
  return {FromImage(std::move(out.Depth)), "words in " + out.FamilyUsed};
}

DepthInput FromModel(const Job& job, const SceneFrame& f) {
  scenes::ModelRenderSettings m;
  m.Width = f.Width;
  m.Height = f.Height;
  m.Margin = SceneMargin(f);
  m.View.Yaw = job.Depth.Yaw;
  m.View.Pitch = job.Depth.Pitch;
  m.View.Roll = job.Depth.Roll;
  m.View.FieldOfView = job.Depth.Perspective;
  m.DepthShare = job.Depth.ModelDepth;
  m.Threads = f.Threads;
  scenes::DepthImage out;
  std::string error;
  if (!Scenes().ModelDepth(job.Input, m, out, error)) throw InputFailure{ExitError, error};
  return {FromImage(std::move(out)), "a model"};
}

stereo::DepthMap FromPicture(const std::string& path) {
  image::GreyImage grey;
  std::string error;
  // 8-bit samples stay a byte each: the map is held at half the size. The
  // usual maps are read here; other PNGs and JPEGs by the picture module.
  constexpr image::NarrowSamples narrow = image::NarrowSamples::Keep;
  // Failed is final and its error is reported as it stands. Only Other goes on to the picture
  // module, so the module is not loaded for files the quick reader handles.
  switch (image::ReadQuickGreyImage(path, grey, error, narrow)) {
    case image::QuickRead::Done: break;
    case image::QuickRead::Failed: throw InputFailure{ExitError, error};
    case image::QuickRead::Other:
      if (!Pictures().ReadGreyImage(path, grey, error, narrow)) throw InputFailure{ExitError, error};
      break;
  }
  stereo::DepthMap map;
  map.Width = grey.Width;
  map.Height = grey.Height;
  map.Max = grey.Max;
  map.Z = std::move(grey.Level);
  map.Z8 = std::move(grey.Bytes);
  return map;
}

// Standard input: a picture by its first bytes, anything else a .RLE
// picture; the messages call it "standard input".
stereo::DepthMap FromStandardInput() {
  // The format test and the reader each open the input from its start, which a pipe does not
  // allow, so both work on this copy. It must outlive them, as they use its path.
  StandardInputCopy copy;
  std::string error;
  if (!copy.Read(error)) throw InputFailure{ExitError, error};
  try {
    return StartsAsPicture(copy.Path()) ? FromPicture(copy.Path()) : ReadRle(copy.Path());
  } catch (const InputFailure& f) {
    // The status is kept, so an invalid .RLE picture still ends with 1; only the message is
    // reworded.
    throw InputFailure{f.Status, copy.Named(f.Message)};
  }
}

}  // namespace

DepthInput ReadDepth(const Job& job, const std::function<SceneFrame()>& frame) {
  if (job.Depth.Text) return FromText(job, frame());
  const std::string& path = job.Input;
  if (path == StandardInput) {
    // Input from here is never tested for being a model, so the model options are refused before
    // anything is read.
    if (job.Has("--view") || job.Has("--perspective") || job.Has("--model-depth"))
      throw InputFailure{ExitError, "a 3D model is read from a file, not from standard input"};
    return {FromStandardInput(), ""};
  }
  // The error_code overloads report trouble as false instead of throwing. A path that does not
  // exist therefore passes both checks and fails in the reader, with its message.
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw InputFailure{ExitError, "cannot read '" + path + "': it is a directory"};
  const bool modelOptions = job.Has("--view") || job.Has("--perspective") || job.Has("--model-depth");
  bool model = false;
  // The tests run from cheap to costly: a .rle name or a picture signature settles the matter
  // before the scene module is loaded.
  if (!IsRlePath(path) && !StartsAsPicture(path) && fs::is_regular_file(path, ec)) {
    std::string error;
    const SceneModule* scenes = LoadSceneModule(error);
    // Without the module a model cannot be read, but a picture can: the
    // picture's reader then says what the file is not.
    model = scenes ? scenes->LooksLikeModel(path) : modelOptions;
  }
  // If the module could not be loaded but a model option was given, model is true and FromModel
  // throws the loading error, instead of the file being called a picture.
  if (model) return FromModel(job, frame());
  if (modelOptions)
    throw InputFailure{ExitError, "--view, --perspective and --model-depth are for a 3D model, and '" + path +
                                      "' is a picture"};
  return {IsRlePath(path) ? ReadRle(path) : FromPicture(path), ""};
}

void AdjustDepth(const Job& job, double dpi, double pictureScale, stereo::DepthMap& map) {
  const DepthSource& d = job.Depth;
  // With nothing to do the map keeps its own samples, and 8-bit ones are not widened to 16 bits.
  if (!job.Has("--blur") && !d.Levels && d.SaveDepth.empty()) return;
  scenes::DepthImage image = ToImage(map);
  // The radius is in picture dots but the blur runs on map samples: 12 dots at a scale of 4 are 3
  // samples. The lower bound prevents a division by zero.
  if (job.Has("--blur")) scenes::GaussianBlur(image, d.Blur.Dots(dpi) / std::max(pictureScale, 1e-9));
  if (d.Levels) {
    scenes::Levels levels;
    std::string error;
    if (!scenes::ParseLevels(*d.Levels, levels, error)) throw InputFailure{ExitError, "--levels: " + error};
    scenes::ApplyLevels(image, levels);
  }
  // Saving comes after blur and levels, so the file holds the same levels the map receives below.
  if (!d.SaveDepth.empty()) {
    files::OutputFile file;
    std::string error;
    if (!file.Open(d.SaveDepth, error)) throw InputFailure{ExitError, error};
    const auto write = [&](const uint8_t* data, std::size_t size) { return file.Write(data, size); };
    std::string why;
    if (!Pictures().WriteDepthPng(image, write, why)) {
      if (file.Commit(error)) error = "cannot write '" + d.SaveDepth + "': " + why;
      throw InputFailure{ExitError, error};
    }
    if (!file.Commit(error)) throw InputFailure{ExitError, error};
  }
  // The map is replaced last, so a failure above leaves it as it was. Its Max is now
  // scenes::NearLevel, whatever it was before.
  map = FromImage(image);
}

}  // namespace px::stereogram_tool
