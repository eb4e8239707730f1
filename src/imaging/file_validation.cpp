#include "imaging/file_validation.h"

#include "app/prompts.h"
#include "app/viewer_frame.h"

namespace px {
namespace {

constexpr int MessageRow = 12;
constexpr uint8_t MessageFore = 4;  // red
constexpr uint8_t MessageBack = 0;

constexpr std::string_view WaitText = " File Validation please wait... ";
constexpr std::string_view ChecksumErrorText = "Checksum error - ";
constexpr std::string_view ReadErrorText = "File read error - ";

enum class Outcome { Valid, ChecksumError, ReadError };

Outcome CheckFile(Program& p) {
  std::unique_ptr<DosFileReader> file = p.M.Disk.OpenRead(p.Reader.BoundPath);
  if (!file) return Outcome::ReadError;
  uint16_t sum = 0;
  uint16_t lastValue = 0;
  bool counted = false;
  uint8_t b = 0;
  while (file->ReadByte(b)) {
    if (b > 33) {
      const uint16_t value = static_cast<uint16_t>(b - 33);
      sum = static_cast<uint16_t>((sum + value) % 1024);
      lastValue = value;
      counted = true;
    }
  }
  if (file->Failed()) return Outcome::ReadError;
  // An empty file, or one with no counted byte, has no checksum character.
  if (!counted) return Outcome::ChecksumError;
  const uint16_t check = static_cast<uint16_t>(static_cast<uint16_t>(sum - lastValue) % 64);
  return lastValue == check ? Outcome::Valid : Outcome::ChecksumError;
}

}  // namespace

void ValidateFile(Program& p) {
  AppState& app = p.App;
  // A path for the drive, not a text to show: joined whole, since a
  // directory near the 255-character limit and the name may pass it.
  p.Reader.BoundPath = app.WorkDir + app.RleFileName;
  app.MessageText = Text(WaitText);
  if (app.GraphMode != NoGraphics)
    ShowFooter(p, app.MessageText);
  else
    p.Win.PutTextCentred(MessageRow, MessageFore, MessageBack, app.MessageText);

  const Outcome outcome = CheckFile(p);
  if (outcome == Outcome::Valid) {
    app.FileValid = true;
    return;
  }
  p.Keys.Beep();
  app.FileValid = false;
  app.MessageText = Text(outcome == Outcome::ReadError ? ReadErrorText : ChecksumErrorText);
  if (app.GraphMode == NoGraphics) PressAnyKeyText(p, app.MessageText);
}

}  // namespace px
