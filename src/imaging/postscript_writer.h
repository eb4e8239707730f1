// The PostScript page of a stereogram: a fixed prolog with the title and a
// one-bit image procedure, nine rows of alignment marks, two rows of 1280
// dots for every hand-over, and "showpage". Lines end in CR LF and go
// through a 25000-byte buffer.
#pragma once

#include <string>
#include <string_view>

#include "program/program.h"

namespace px {

inline constexpr int PrintDataRows = 1024;
inline constexpr std::size_t PrintBufferBytes = 25000;

// Creates Dir + BaseName + "ps" and writes everything before the first data
// row. On the host the file gets the name PostScriptHostName gives for the
// picture's own host name; Print.CreateOutput, when set, makes the writer
// instead. When the file cannot be created, p.Print.Out stays empty.
void WritePostScriptHeader(Program& p, std::string_view dir, std::string_view baseName,
                           std::string_view title);

// Builds one row of dots from DepthLine, writes it (up to the 1024 rows the
// page declares) and updates the progress text on row 12.
void EmitPrintRow(Program& p);

// Fills any data rows still missing with white rows, so the image matches
// its declared height, writes "showpage" and puts the file in place.
// False when the file could not be written; nothing of it is then left.
bool WritePostScriptTrailer(Program& p);

// Drops a file being written: nothing of it is left.
void AbandonPostScript(Program& p);

// The host name of the page for a picture's host name: its extension
// replaced by "ps" (MyPicture.rle gives MyPicture.ps, FACE.RLE gives
// FACE.ps). baseName is the DOS name's part up to its first dot; a DOS name
// without a dot has an empty one and gives just "ps".
std::string PostScriptHostName(std::string_view pictureHostName, std::string_view baseName);

// The title as one PostScript string body: "\", "(" and ")" get a "\".
std::string EscapePostScriptText(std::string_view title);

}  // namespace px
