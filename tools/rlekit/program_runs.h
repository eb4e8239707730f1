// Runs the program's own imaging code on one .RLE file, as the first picture
// of a run: a fresh Program over the headless front-end, with drive C mapped
// onto the file's directory. So what the tool writes is what the program
// shows and prints.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/output_file.h"
#include "platform/graphics.h"
#include "rle/rle_decode.h"

namespace px::rlekit {

struct PictureSettings {
  uint8_t Density = 125;
  bool InvertDepth = false;
};

enum class ViewKind { WhiteBlack, RedGreen, RedBlue };

struct RunOutcome {
  enum class Kind {
    Done,
    Invalid,  // the program refuses the file (checksum, format)
    Failed,   // the file could not be read, or the output not written
  } What = Kind::Done;
  std::string Message;  // for Invalid and Failed
  bool Ok() const { return What == Kind::Done; }
};

// The DOS name under which the program lists a host file.
std::string DosNameOf(const std::string& hostFile);

// Where rlekit puts the PostScript file of a picture by default: beside it,
// under the picture's own host name with its extension replaced by ".ps"
// (MyPicture.rle gives MyPicture.ps, FACE.RLE gives FACE.ps).
std::string DefaultPostScriptPath(const std::string& hostFile);

// The checksum check and a decoding pass with the program's reader.
RunOutcome ProgramCheck(const std::string& hostFile);

// The PostScript file of command 3, run on the picture where it is and
// written to outHost through files::OutputFile (output_file.h): complete or not at
// all for a file, directly to a device or FIFO. A name the tool made up is
// never followed through a link.
RunOutcome ProgramPostScript(const std::string& hostFile, const PictureSettings& settings,
                             const std::string& outHost, files::OutputName name = files::OutputName::Given);

// The 640 x 480 screen at the end of a view, with the footer prompt shown.
RunOutcome ProgramView(const std::string& hostFile, ViewKind view, const PictureSettings& settings,
                       Graphics::Framebuffer& screen);

// Every hand-over of the program's reader, one depth row each.
RunOutcome ProgramDepthRows(const std::string& hostFile, std::vector<rle::DepthRow>& rows);

}  // namespace px::rlekit
