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
  // The file bound by the validation, opened by the reader.
  std::unique_ptr<DosFileReader> File;
  // The DOS path the validation bound; the reader opens it without naming
  // the file again.
  Text BoundPath;
  // Set by ReadStereogramFile when the file turned out to be outside the
  // format, could not be read, or its PostScript file could not be written:
  // decoding stopped there and MessageText says why. For command 3 the
  // message has already been shown on the text screen; for a view the caller
  // shows it in the footer prompt, as it does a checksum error.
  bool DecodeFailed = false;
  // Optional: called at every hand-over of a completed line, before the
  // output of CommandCode, with the line in DepthLine. Tools that want the
  // depth samples themselves (and tests) hook in here.
  std::function<void(const std::array<uint8_t, 1025>& line)> OnHandOver;
};

struct SynthState {
  std::array<uint8_t, 1281> DotRow{};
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
};

}  // namespace px
