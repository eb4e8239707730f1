/*
 * Describes the command's options as data: how each is named and explained, how its value is
 * stored in the Job, and which combinations are refused. An entry's first function reads one value
 * into the Job and throws OptionError when the value is bad. Its second, where there is one, looks
 * at other settings in the Job and returns a message, or an empty string if it has no objection.
 * Those checks need the finished Job, since the options they look at may come later on the command
 * line. Options hands out the whole table, and FindOption finds the entry for one argument.
 */
#include "parallaxor-stereogram/option_table.h"

#include "parallaxor-stereogram/value_parsers.h"
#include "scenes/depth_tools.h"

namespace px::stereogram_tool {
namespace {

// Checks shared by several options.
std::string NotWithAnaglyph(const Job& job, const char* option) {
  // An empty string means no objection. The option's name is passed in so that the checks share
  // one wording, such as "an anaglyph takes no --cross (it is for single-image stereograms)".
  if (job.Settings.Glasses == stereo::Anaglyph::None) return "";
  return std::string("an anaglyph takes no ") + option + " (it is for single-image stereograms)";
}

// Both bounds are included, and what opens the message: a --tile of 0 gives "tile width '0' is not
// a whole number from 1 to ...". Callers narrow the result to int, so high must fit in one.
uint64_t Whole(const std::string& v, uint64_t low, uint64_t high, const std::string& what) {
  uint64_t n = 0;
  if (!ParseWhole(v, n) || n < low || n > high)
    throw OptionError{what + " '" + v + "' is not a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high)};
  return n;
}

// Each entry holds the long name, the short letter (0 for none), the value's placeholder (null
// when it takes no value), a section heading, the help text, the setter and the check (null for
// none). A heading stands only on the first entry of its section, so the order of entries matters:
// one inserted ahead of a heading belongs to the section before. A newline in a help text starts a
// continuation line.
const std::vector<Option> Table = {
    // Size
    {"--size", 0, "WxH", "Size (default: the depth image's own size in dots)",
     "in dots (2480x3508) or on paper (8x10in, 20x25cm, 200x250mm)",
     [](const std::string& v, Job& j) { j.Size = ParseSize(v); },
     [](const Job& j) -> std::string { return j.Has("--paper") ? "give --size or --paper, not both" : ""; }},
    {"--paper", 0, "NAME", nullptr,
     "a0, a1, a2, a3, a4, a5, letter or legal, turned to the depth\nimage's orientation; NAME,portrait or NAME,landscape fixes it",
     [](const std::string& v, Job& j) { j.Size = ParsePaper(v); }, nullptr},
    {"--dpi", 0, "N", nullptr,
     "dots per inch, 1 to 10000 (default: 96, for a screen; 300 for\nprint: with --paper, a size in in, cm or mm, or a page)",
     [](const std::string& v, Job& j) {
       double dpi = 0;
       // The bound is stereo::MaxDpi, but the message and the help text spell out 10000, so the
       // three have to change together. The default is not set here because it depends on the size
       // and the output kind, which may be given later.
       if (!ParseDecimal(v, dpi) || dpi < 1 || dpi > stereo::MaxDpi)
         throw OptionError{"DPI '" + v + "' is not a number from 1 to 10000"};
       j.Settings.Geo.Dpi = dpi;
     },
     nullptr},
    {"--nearest", 0, nullptr, nullptr, "scale the depth with crisp steps (default: bilinear)",
     [](const std::string&, Job& j) { j.Settings.Nearest = true; }, nullptr},
    {"--fill", 0, nullptr, nullptr,
     "cover the picture with the depth image, cutting off what\noverhangs (default: all of it, the rest far back)",
     [](const std::string&, Job& j) { j.Settings.Fill = true; }, nullptr},
    // Page
    {"--title", 0, "TEXT", "Page (.pdf, .ps)", "a caption line under the picture",
     [](const std::string& v, Job& j) { j.Title = v; },
     [](const Job& j) -> std::string {
       // Kind is set by --output, which may follow --title, so this cannot be tested in the
       // setter. Without --output the Kind is still Png and the title is refused.
       return IsPage(j.Kind) ? "" : "--title is the caption of a page: write a .pdf or .ps";
     }},
    // Depth from words and models
    {"--text", 0, "TEXT", "Depth from words and models (instead of a depth image)",
     "the words stand out of the far plane (no INPUT then;\nlines split at \\n or a newline)",
     [](const std::string& v, Job& j) { j.Depth.Text = TextWithLineBreaks(v); }, nullptr},
    {"--font", 0, "FONT", nullptr, "a font description for --text (default \"DejaVu Sans Bold\")",
     [](const std::string& v, Job& j) {
       // FromText takes an empty Font to mean the default, so an empty value would be silently
       // ignored if it were let through.
       if (v.empty()) throw OptionError{"--font needs a font description such as \"DejaVu Serif Bold\""};
       j.Depth.Font = v;
     },
     [](const Job& j) -> std::string { return j.Depth.Text ? "" : "--font is the font of --text"; }},
    {"--bevel", 0, "R", nullptr, "round the letters' edges over R dots (or 2mm, 0.1in)",
     [](const std::string& v, Job& j) { j.Depth.Bevel = ParseDotLength(v, "bevel"); },
     [](const Job& j) -> std::string { return j.Depth.Text ? "" : "--bevel rounds the letters of --text"; }},
    {"--view", 0, "YAW,PITCH[,ROLL]", nullptr,
     "a 3D model (STL, OBJ, PLY, glTF, 3MF, OFF...) as INPUT\nis seen from here, in degrees (default 0,0: the front)",
     [](const std::string& v, Job& j) { ParseView(v, j.Depth); }, nullptr},
    {"--perspective", 0, "DEGREES", nullptr, "a model in perspective with this field of view\n(default: parallel)",
     [](const std::string& v, Job& j) {
       double d = 0;
       // Both ends are excluded: 0 is the stored value for a parallel view, and at 180 degrees the
       // tangent of half the angle has no finite value.
       if (!ParseDecimal(v, d) || d <= 0 || d >= 180)
         throw OptionError{"perspective '" + v + "' is not a field of view above 0 and below 180 degrees"};
       j.Depth.Perspective = d;
     },
     nullptr},
    {"--model-depth", 0, "SHARE", nullptr, "the share of the depth range a model takes, above 0 to 1\n(default 0.5)",
     [](const std::string& v, Job& j) {
       double d = 0;
       // A share of 1 is allowed and takes the whole depth range; 0 would leave the model no depth
       // at all.
       if (!ParseDecimal(v, d) || d <= 0 || d > 1)
         throw OptionError{"model depth '" + v + "' is not a share above 0 and at most 1"};
       j.Depth.ModelDepth = d;
     },
     nullptr},
    {"--blur", 0, "R", "Depth tools (for images, words and models)",
     "a Gaussian blur reaching R dots (or 1mm): softer cliffs", [](const std::string& v, Job& j) {
       // The unit is kept with the value because the resolution may not be known yet. AdjustDepth
       // turns it into dots later: 2mm at 300 DPI is about 23.6 dots.
       j.Depth.Blur = ParseDotLength(v, "blur");
     },
     nullptr},
    {"--levels", 0, "LOW:HIGH[:GAMMA]", nullptr,
     "depth from LOW to HIGH (fractions 0 to 1) stretched to the\nwhole range, bent by GAMMA; auto: the map's own range",
     [](const std::string& v, Job& j) {
       // Parsed here only to refuse a bad value before any input is read. The result is dropped
       // and the text is kept, which AdjustDepth parses again when it has the image.
       scenes::Levels levels;
       std::string why;
       if (!scenes::ParseLevels(v, levels, why)) throw OptionError{"levels '" + v + "': " + why};
       j.Depth.Levels = v;
     },
     nullptr},
    {"--save-depth", 0, "FILE", nullptr,
     "also write the depth the picture is made from as a 16-bit\ngrey PNG (white near); -o may then be left out",
     [](const std::string& v, Job& j) {
       // An empty SaveDepth means that nothing is to be saved, so an empty file name has to be
       // refused here.
       if (v.empty()) throw OptionError{"--save-depth needs a file"};
       j.Depth.SaveDepth = v;
     },
     nullptr},
    // Geometry
    {"--eye", 0, "LENGTH", "Geometry", "distance between the eyes (default 2.5in; in, cm or mm)",
     [](const std::string& v, Job& j) {
       // The value is held in inches whatever unit was typed: 63mm is stored as about 2.48.
       double in = 0;
       if (!ParseLength(v, in) || in <= 0 || in > stereo::MaxEyeInches)
         throw OptionError{"eye separation '" + v + "' is not a length such as 2.5in, 6.3cm or 63mm"};
       j.Settings.Geo.EyeInches = in;
     },
     nullptr},
    {"--depth", 0, "MU", nullptr, "depth of the near plane, between 0 and 1 (default 1/3)",
     [](const std::string& v, Job& j) { j.Settings.Geo.Mu = ParseDepth(v); }, nullptr},
    {"--invert", 0, nullptr, nullptr, "white is far, black near",
     [](const std::string&, Job& j) { j.Settings.Invert = true; }, nullptr},
    {"--cross", 0, nullptr, nullptr,
     "for cross-eyed viewing: the depth turned round, near for far\n(with --invert: a white-far image, turned round)",
     [](const std::string&, Job& j) { j.Settings.Cross = true; },
     [](const Job& j) { return NotWithAnaglyph(j, "--cross"); }},
    {"--no-hidden-surface", 0, nullptr, nullptr, "keep points that one eye cannot see (to compare)",
     [](const std::string&, Job& j) { j.Settings.HiddenSurface = false; },
     [](const Job& j) { return NotWithAnaglyph(j, "--no-hidden-surface"); }},
    // Dots
    {"--density", 0, "N", "Dots", "white dots of 256, 1 to 255 (default 125, as in the viewer)",
     [](const std::string& v, Job& j) {
       uint64_t n = 0;
       // The range check has to come before the cast to uint8_t, in which 256 would wrap round to
       // 0. The default of 125 makes about 49 % of the dots white.
       if (!ParseWhole(v, n) || n < 1 || n > 255)
         throw OptionError{"density '" + v + "' is not a whole number from 1 to 255"};
       j.Settings.Dots.Density = static_cast<uint8_t>(n);
     },
     nullptr},
    {"--dots", 0, "KIND", nullptr,
     "bw (default), grey:N (N grey levels), colours:N, or\nhex colours: ff0000,00ff00,0000ff",
     [](const std::string& v, Job& j) { j.Settings.Dots = ParseDots(v, j.Settings.Dots.Density); },
     [](const Job& j) -> std::string {
       // The setter replaces the whole pattern, handing on only the density, so a --texture given
       // earlier would lose its kind. Refusing the pair here makes the order of the two
       // irrelevant.
       if (j.Has("--texture")) return "give --dots or --texture, not both";
       // Grey dots pass this test, as an anaglyph can use them; only a pattern that counts as
       // colour is refused.
       if (j.Settings.Glasses != stereo::Anaglyph::None && j.Settings.Dots.IsColour())
         return "an anaglyph takes black and white or grey dots, not colours or a texture";
       return "";
     }},
    {"--texture", 0, "FILE", nullptr,
     "a picture (PNG, PGM/PPM or JPEG) under the depth instead of\ndots, scaled so one tile is one far-plane separation wide",
     [](const std::string& v, Job& j) {
       if (v.empty()) throw OptionError{"--texture needs a file"};
       // Only the pattern's kind and the file's name are recorded here; the file is not opened, so
       // a missing one is not noticed at this point.
       j.Settings.Dots.What = stereo::Pattern::Kind::Texture;
       j.Texture = v;
     },
     [](const Job& j) -> std::string {
       // --anaglyph may come before or after --texture, so the clash is looked for once both have
       // been stored.
       return j.Settings.Glasses != stereo::Anaglyph::None
                  ? "an anaglyph takes black and white or grey dots, not colours or a texture"
                  : "";
     }},
    {"--tile", 0, "WIDTH", nullptr,
     "a texture tile's width in dots, or own for the texture's\nown size (default: one far-plane separation)",
     [](const std::string& v, Job& j) {
       // Both branches set Fit, so when --tile is repeated the last one decides. After "--tile 40
       // --tile own" the TileWidth of 40 remains, but Fit says Own.
       if (Lower(v) == "own") {
         j.Settings.Dots.Fit = stereo::Pattern::TileFit::Own;
         return;
       }
       j.Settings.Dots.Fit = stereo::Pattern::TileFit::Width;
       j.Settings.Dots.TileWidth = static_cast<int>(Whole(v, 1, stereo::MaxSide, "tile width"));
     },
     [](const Job& j) -> std::string { return j.Has("--texture") ? "" : "--tile is the width of a --texture"; }},
    {"--oversample", 0, "N", nullptr,
     "rows built N times wider (1 to 8) and filtered down:\nfiner depth steps (black and white dots turn grey)",
     [](const std::string& v, Job& j) {
       uint64_t n = 0;
       // As with --dpi, the limit is a constant of the library while the message and the help text
       // write it out as 8.
       if (!ParseWhole(v, n) || n < 1 || n > stereo::MaxOversample)
         throw OptionError{"oversampling '" + v + "' is not a whole number from 1 to 8"};
       j.Settings.Oversample = static_cast<int>(n);
     },
     [](const Job& j) { return NotWithAnaglyph(j, "--oversample"); }},
    {"--seed", 0, "N", nullptr, "the same picture, byte for byte, on every run",
     [](const std::string& v, Job& j) {
       uint64_t n = 0;
       // Any value that fits 64 bits is a seed, so there is no range test beyond the parser's.
       // Seed is optional in the Job, which keeps a given 0 apart from no seed at all.
       if (!ParseWhole(v, n)) throw OptionError{"seed '" + v + "' is not a whole number from 0 to 18446744073709551615"};
       j.Seed = n;
     },
     nullptr},
    // Extras
    {"--anaglyph", 0, "GLASSES", "Extras",
     "a random-dot anaglyph for red-cyan, red-green or red-blue\nglasses (red over the left eye) instead",
     [](const std::string& v, Job& j) { j.Settings.Glasses = ParseGlasses(v); }, nullptr},
    {"--guides", 0, nullptr, nullptr,
     "two marks above the picture, one far-plane separation\napart, to find the eye position by (in the margin of "
     "a\npage; on an image in a strip that the picture gives up,\nso the image keeps the size asked for)",
     [](const std::string&, Job& j) { j.Settings.Guides = true; },
     [](const Job& j) { return NotWithAnaglyph(j, "--guides"); }},
    // Animation
    {"--fps", 0, "N", "Animation (several INPUTs, a pattern, an animated GIF or PNG, a video)",
     "frames a second, 0.1 to 1000 (default 12)",
     [](const std::string& v, Job& j) {
       double fps = 0;
       // Fractions are allowed, so 29.97 is accepted; both 0.1 and 1000 are in range.
       if (!ParseDecimal(v, fps) || fps < 0.1 || fps > 1000)
         throw OptionError{"frame rate '" + v + "' is not a number from 0.1 to 1000"};
       j.Animation.Fps = fps;
     },
     nullptr},
    {"--loop", 0, "N", nullptr, "times the animation plays, 0 for ever (default 0;\nvideos ignore it)",
     [](const std::string& v, Job& j) { j.Animation.Loop = static_cast<int>(Whole(v, 0, 65535, "loop count")); },
     nullptr},
    {"--shimmer", 0, nullptr, nullptr,
     "fresh dots in every frame (default: the same dots, so\nnothing flickers where nothing moves)",
     [](const std::string&, Job& j) { j.Animation.Shimmer = true; }, nullptr},
    {"--turntable", 0, "N", nullptr, "N frames of the 3D model INPUT turning once about its\nup axis, from --view",
     [](const std::string& v, Job& j) { j.Animation.Turntable = static_cast<int>(Whole(v, 1, 100000, "turntable frames")); },
     nullptr},
    // Running
    {"--threads", 0, "N", "Running", "threads to build rows (default and most: one a core)",
     [](const std::string& v, Job& j) { j.Threads = static_cast<int>(Whole(v, 1, stereo::MaxThreads, "threads")); },
     nullptr},
    {"--quiet", 0, nullptr, nullptr, "no progress bar and no summary line",
     [](const std::string&, Job& j) { j.Quiet = true; }, nullptr},
    {"--output", 'o', "FILE", nullptr, "the picture or animation to write (required)",
     [](const std::string& v, Job& j) {
       j.Output = v;
       // The kind follows from the name given, and the checks of --title and --output read it. A
       // repeated --output replaces name and kind together, so the two stay in step.
       j.Kind = ParseOutputKind(v);
     },
     [](const Job& j) -> std::string {
       // PGM holds grey levels only, so coloured dots and anaglyphs, which need separate colour
       // channels, are refused for it.
       if (j.Kind == OutputKind::Pgm && (j.Settings.Dots.IsColour() || j.Settings.Glasses != stereo::Anaglyph::None))
         return "a colour picture cannot be written as '" + j.Output + "': use .png or .ppm";
       return "";
     }},
    {"--help", 'h', nullptr, nullptr, "show this help", [](const std::string&, Job& j) { j.Help = true; }, nullptr},
    {"--version", 0, nullptr, nullptr, "show the version", [](const std::string&, Job& j) { j.Version = true; },
     nullptr},
};

}  // namespace

// The reference is to the table itself, which is constant and lasts as long as the program, so it
// and the pointers from FindOption can be kept.
const std::vector<Option>& Options() { return Table; }

// Matches the whole long name, or a dash with the one short letter, so "-o" and "--output" give
// the same entry. Forms such as "-ofile" or "--output=file" do not match; the caller has to split
// a value off first. Returns null for an unknown name.
const Option* FindOption(const std::string& name) {
  for (const Option& o : Table) {
    if (name == o.Name) return &o;
    // Testing Short first skips the entries whose letter is 0, which have no short form.
    if (o.Short && name.size() == 2 && name[0] == '-' && name[1] == o.Short) return &o;
  }
  return nullptr;
}

}  // namespace px::stereogram_tool
