// Values as the options write them: numbers, lengths with units, sizes in
// dots or on paper, dot patterns. Each throws OptionError with the message
// for the user.
#pragma once

#include <cstdint>
#include <string>

#include "parallaxor-stereogram/job.h"

namespace px::stereogram_tool {

std::string Lower(std::string s);

// A plain decimal number ("2.5"); a whole number of at most 20 digits.
bool ParseDecimal(const std::string& text, double& v);
bool ParseWhole(const std::string& text, uint64_t& v);

// "2.5in", "6.3cm", "63mm" (a bare number is inches) as inches.
bool ParseLength(const std::string& text, double& inches);

// A decimal number that may start with a minus sign.
bool ParseSignedDecimal(const std::string& text, double& v);

// "12" (dots) or "2mm", "0.1in", "0.2cm": a length at the picture's DPI.
DotLength ParseDotLength(const std::string& text, const std::string& what);

// --view: "YAW,PITCH" or "YAW,PITCH,ROLL" in degrees.
void ParseView(const std::string& text, DepthSource& depth);

// --text: "\n" (backslash, n) starts a new line as a real newline does;
// "\\" is one backslash.
std::string TextWithLineBreaks(const std::string& text);

// --size: "2480x3508" in dots, "8x10in", "20x25cm", "200x250mm".
SizeRequest ParseSize(const std::string& text);
// --paper: a0..a5, letter, legal, with ",landscape" or ",portrait".
SizeRequest ParsePaper(const std::string& text);
// --depth: "0.33" or "1/3", strictly between 0 and 1.
double ParseDepth(const std::string& text);
// --dots: bw, grey:N, colours:N or hex colours.
stereo::Pattern ParseDots(const std::string& text, uint8_t density);
// --anaglyph: red-cyan, red-green, red-blue.
stereo::Anaglyph ParseGlasses(const std::string& text);
// The output's kind from its name; "-" is PNG on standard output.
OutputKind ParseOutputKind(const std::string& name);

}  // namespace px::stereogram_tool
