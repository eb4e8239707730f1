#include "imaging/file_validation.h"

#include "imaging/read_breaks.h"
#include "platform/vga_palette.h"
#include "shell/prompts.h"
#include "shell/viewer_frame.h"

namespace px {
namespace {

constexpr int MessageRow = 12;
constexpr uint8_t MessageFore = vga::Red;
constexpr uint8_t MessageBack = vga::Black;

constexpr std::string_view WaitText = " File Validation please wait... ";
constexpr std::string_view ChecksumErrorText = "Checksum error - ";
constexpr std::string_view ReadErrorText = "File read error - ";

// None when the file is valid.
ReadFailure CheckFile(Program& p) {
  std::unique_ptr<DosFileReader> file = p.M.Disk.OpenRead(p.Reader.BoundPath);
  if (!file) return ReadFailure::Read;
  uint16_t sum = 0;
  uint16_t lastValue = 0;
  bool counted = false;
  uint8_t b = 0;
  uint32_t sinceBreak = 0;
  while (file->ReadByte(b)) {
    if (++sinceBreak == BytesBetweenBreaks) {
      sinceBreak = 0;
      if (EscDuringRead(p)) {
        p.Reader.ReadStopped = true;
        return ReadFailure::None;
      }
    }
    if (b > 33) {
      const uint16_t value = static_cast<uint16_t>(b - 33);
      sum = static_cast<uint16_t>((sum + value) % 1024);
      lastValue = value;
      counted = true;
    }
  }
  if (file->Failed()) return ReadFailure::Read;
  // An empty file, or one with no counted byte, has no checksum character.
  if (!counted) return ReadFailure::Checksum;
  const uint16_t check = static_cast<uint16_t>(static_cast<uint16_t>(sum - lastValue) % 64);
  return lastValue == check ? ReadFailure::None : ReadFailure::Checksum;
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

  p.Reader.ReadStopped = false;
  p.Reader.Failure = CheckFile(p);
  if (p.Reader.ReadStopped) {
    // Esc: the command ends quietly, as a view stopped with Esc does.
    app.FileValid = false;
    app.MessageText.clear();
    return;
  }
  if (!p.Reader.Failed()) {
    app.FileValid = true;
    return;
  }
  p.Input.Beep();
  app.FileValid = false;
  app.MessageText = Text(p.Reader.Failure == ReadFailure::Read ? ReadErrorText : ChecksumErrorText);
  if (app.GraphMode == NoGraphics) PressAnyKeyText(p, app.MessageText);
}

}  // namespace px
