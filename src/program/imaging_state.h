// State of the imaging code that lives for the whole run: the reader's
// buffers and ring, the dot row and the random source, the screen row and the
// PostScript output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/dos.h"

namespace px {

// Why the check or the decoding of a picture, or the writing of its
// PostScript file, stopped. The messages on the screen are made from it, and
// tools decide on it, never on the text.
enum class ReadFailure : uint8_t {
  None,
  Checksum,  // the checksum character does not match the file
  Format,    // the file is outside the format
  Read,      // the file could not be opened or read
  Create,    // the PostScript file could not be created
  Write,     // the PostScript file could not be written or put in place
};

struct ReaderState {
  uint8_t HRepeat = 0;
  uint8_t VRepeat = 0;
  std::array<uint8_t, 256> BlockBuffer{};
  uint16_t BlockCount = 0;
  uint16_t BlockIndex = 0;
  std::array<uint8_t, 512> PairRing{};  // 256..511 never written, read as 0
  uint16_t RingPos = 0;
  uint8_t RunDepth = 0;
  uint8_t RunCount = 0;
  std::array<uint8_t, 1025> DepthLine{};
  uint16_t LineIndex = 0;
  int16_t LineCounter = 0;
  bool StopRequested = false;
  // Esc during a long read of the file (the validation or the reader): the
  // command ends there, with no message and no PostScript file.
  bool ReadStopped = false;
  // Bytes taken from the file since the last look at the keyboard.
  uint32_t BytesSinceBreak = 0;
  // The file bound by the validation, opened by the reader.
  std::unique_ptr<DosFileReader> File;
  // The DOS path the validation bound; the reader opens it without naming
  // the file again.
  Text BoundPath;
  // Set by ValidateFile (Checksum, Read) and by ReadStereogramFile (Format,
  // Read, Create, Write), each of which starts it at None: the work stopped
  // there and MessageText says why. For command 3 the message has already
  // been shown on the text screen; after a view the caller shows it in the
  // footer prompt.
  ReadFailure Failure = ReadFailure::None;
  bool Failed() const { return Failure != ReadFailure::None; }
  // Optional: called at every hand-over of a completed line, before the
  // output of CommandCode, with the line in DepthLine. Tools that want the
  // depth samples themselves (and tests) hook in here.
  std::function<void(const std::array<uint8_t, 1025>& line)> OnHandOver;
};

// Positions 0..1280 of one row of dots.
using DotRowArray = std::array<uint8_t, 1281>;

struct SynthState {
  DotRowArray DotRow{};
  int16_t DotPos = 0;
  int16_t StripWidth = 128;
  uint32_t RandomSeed = 0;
};

struct RenderState {
  int16_t ScreenRow = 0;
};

struct PrintState {
  int16_t PrintRows = 0;
  std::unique_ptr<DosTextWriter> Out;
  // Data rows actually written to the file: at most the 1024 the page
  // declares, whatever the number of hand-overs.
  int16_t RowsWritten = 0;
  // Whether the "Creating File" line is on the screen as written, unchanged
  // since: nothing but the progress text writes there during the run.
  bool CreatingShown = false;
  // The percentage the progress text shows, -1 before the first: the text
  // is made and put on the screen only when its figure changes.
  int PercentShown = -1;
  // Optional: makes the writer the page goes to, given the buffer size, in
  // place of the file beside the picture; nullptr when it cannot be made.
  // Tools that write the page to a file of their choice hook in here.
  std::function<std::unique_ptr<DosTextWriter>(std::size_t bufferBytes)> CreateOutput;
};

}  // namespace px
