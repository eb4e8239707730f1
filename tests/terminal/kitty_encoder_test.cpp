// The kitty picture taken apart as the terminal would: escape sequences,
// chunks, base64, then the image data, which must be the framebuffer pixel
// for pixel in the VGA colours.
#include <gtest/gtest.h>
#include <png.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/frontend/terminal/picture_output.h"
#include "platform/vga_palette.h"

namespace px {
namespace {

using Framebuffer = Graphics::Framebuffer;

struct Command {
  std::map<std::string, std::string> Keys;
  std::string Payload;
};

// Splits the bytes into graphics commands (ESC _ G keys ; payload ESC \);
// whatever lies outside them is returned in rest.
std::vector<Command> ParseCommands(const std::string& bytes, std::string& rest) {
  // Searches for one command start after another. Text before a start, or after the last command,
  // goes to rest, so a test can check that nothing unexpected is sent.
  std::vector<Command> commands;
  size_t at = 0;
  while (at < bytes.size()) {
    size_t start = bytes.find("\x1b_G", at);
    if (start == std::string::npos) {
      rest += bytes.substr(at);
      break;
    }
    rest += bytes.substr(at, start - at);
    size_t end = bytes.find("\x1b\\", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "unterminated graphics command";
      break;
    }
    // Skips the three bytes ESC _ G and stops before the terminator. With start 0 and end 7,
    // "a=d;" is what remains.
    std::string body = bytes.substr(start + 3, end - start - 3);
    Command c;
    size_t semi = body.find(';');
    // Without a semicolon semi is npos, so substr takes the whole body as keys and the payload
    // stays empty.
    std::string control = body.substr(0, semi);
    if (semi != std::string::npos) c.Payload = body.substr(semi + 1);
    size_t k = 0;
    while (k < control.size()) {
      size_t comma = control.find(',', k);
      // The last pair has no comma after it; using the end instead puts k past control.size() and
      // ends the loop.
      if (comma == std::string::npos) comma = control.size();
      std::string pair = control.substr(k, comma - k);
      size_t eq = pair.find('=');
      c.Keys[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
      k = comma + 1;
    }
    commands.push_back(c);
    // Steps over the two bytes of the terminator.
    at = end + 2;
  }
  return commands;
}

// Collects 6 bits per character and emits a byte whenever 8 are there. For "TW" the values 19 and
// 22 make 19 * 64 + 22 = 1238 in 12 bits; shifted right by 4 that is 77, the letter M, and 4 bits
// stay for the next byte.
std::string DecodeBase64(const std::string& text) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    // Padding ends the data, and bits short of a whole byte are dropped.
    if (c == '=') break;
    int v = value(c);
    if (v < 0) {
      ADD_FAILURE() << "not base64: " << int(c);
      return {};
    }
    bits = (bits << 6) | unsigned(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      // bits is never cleared; the mask cuts off bytes already emitted, and older bits fall off
      // the top of the unsigned value.
      out += char((bits >> count) & 0xFF);
    }
  }
  return out;
}

// libpng's simplified reader, asked for plain 8-bit RGB.
std::vector<Rgb> DecodePng(const std::string& file, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) {
    ADD_FAILURE() << "not a PNG: " << image.message;
    return {};
  }
  // Set after the header is read, which fills in the image's own format, and before the pixels
  // are, so that libpng converts to RGB.
  image.format = PNG_FORMAT_RGB;
  width = int(image.width);
  height = int(image.height);
  std::vector<Rgb> pixels(size_t(width) * height);
  // libpng writes three bytes per pixel straight into the vector, so Rgb may have no padding.
  static_assert(sizeof(Rgb) == 3);
  // A row stride of 0 means rows packed without gaps.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "PNG did not decode: " << image.message;
    return {};
  }
  return pixels;
}

struct Picture {
  std::vector<Command> Commands;
  std::string Outside;  // the bytes around the commands
  int Width = 0;
  int Height = 0;
  std::vector<Rgb> Pixels;
};

Picture TakeApart(const std::string& bytes) {
  Picture p;
  p.Commands = ParseCommands(bytes, p.Outside);
  std::string payload;
  // The chunks are pieces of one base64 text, so they are joined before decoding.
  for (const Command& c : p.Commands) payload += c.Payload;
  if (!p.Commands.empty()) {
    const auto& first = p.Commands.front().Keys;
    auto f = first.find("f");
    if (f != first.end() && f->second == "100") {
      p.Pixels = DecodePng(DecodeBase64(payload), p.Width, p.Height);
    } else if (f != first.end() && f->second == "24") {
      std::string raw = DecodeBase64(payload);
      // Raw RGB carries no size of its own, so it comes from the keys of the first command; a PNG
      // has it in its header.
      p.Width = std::stoi(first.at("s"));
      p.Height = std::stoi(first.at("v"));
      for (size_t i = 0; i + 2 < raw.size(); i += 3)
        p.Pixels.push_back({uint8_t(raw[i]), uint8_t(raw[i + 1]), uint8_t(raw[i + 2])});
    } else {
      ADD_FAILURE() << "no image format f=24 or f=100";
    }
  }
  return p;
}

// A fixed seed gives the same dots on every run. The remainder keeps the values in 0 to colours -
// 1, so 2 gives just colours 0 and 1.
Framebuffer RandomDots(unsigned seed, int colours) {
  std::mt19937 random(seed);
  Framebuffer fb{};
  for (auto& p : fb) p = uint8_t(random() % colours);
  return fb;
}

TEST(KittyEncoder, DecodesToTheFramebufferPixelForPixel) {
  Framebuffer frame{};
  // Pixel x,y is at y * 640 + x, so 479 * 640 starts the bottom row. A one-pixel frame at the
  // edges shows up any shift or lost row or column.
  for (int x = 0; x < Graphics::Width; ++x) frame[x] = frame[479 * 640 + x] = 15;
  for (int y = 0; y < Graphics::Height; ++y) frame[y * 640] = frame[y * 640 + 639] = 15;
  const std::vector<std::pair<const char*, Framebuffer>> cases = {
      {"random dots in all 16 colours", RandomDots(3, 16)},
      {"white frame on black", frame},
      {"all black", Framebuffer{}},
  };
  // One encoder serves all cases, so each picture is also shown after a different one.
  auto encoder = MakeKittyEncoder();
  for (const auto& [name, pixels] : cases) {
    SCOPED_TRACE(name);
    Picture p = TakeApart(encoder->Show(pixels));
    ASSERT_EQ(p.Width, Graphics::Width);
    ASSERT_EQ(p.Height, Graphics::Height);
    ASSERT_EQ(p.Pixels.size(), pixels.size());
    int wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Counts every wrong pixel but prints only the first three, so a broken picture does not
      // flood the log.
      if (!(p.Pixels[i] == VgaPalette[pixels[i]]) && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << i % 640 << "," << i / 640;
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(KittyEncoder, SendsChunksOfAtMost4096UnderOneIdAtTheTopLeftUnscaled) {
  auto encoder = MakeKittyEncoder();
  // Random dots make the largest picture, so many chunks.
  Picture p = TakeApart(encoder->Show(RandomDots(11, 16)));
  // 640 x 480 random dots of 4 bits each hold 153,600 bytes that compression cannot shrink
  // noticeably, far more than two chunks.
  ASSERT_GT(p.Commands.size(), 2u);
  // The literals are split because "\x1b7" would be read as one longer hex escape. The joined
  // bytes save the cursor, move it home and, after the picture, restore it.
  EXPECT_EQ(p.Outside, "\x1b" "7" "\x1b[H" "\x1b" "8") << "homed, cursor put back, nothing else";

  const auto& first = p.Commands.front().Keys;
  EXPECT_EQ(first.at("a"), "T");
  EXPECT_EQ(first.at("i"), std::to_string(KittyImageId));
  EXPECT_EQ(first.count("p"), 1u);
  EXPECT_EQ(first.at("q"), "2") << "answers would land in the key queue";
  EXPECT_EQ(first.at("C"), "1") << "the cursor must not move";
  for (const char* scaling : {"c", "r", "w", "h", "x", "y", "X", "Y"})
    EXPECT_EQ(first.count(scaling), 0u) << scaling << "= would crop, shift or scale";

  for (size_t i = 0; i < p.Commands.size(); ++i) {
    SCOPED_TRACE(i);
    const Command& c = p.Commands[i];
    EXPECT_LE(c.Payload.size(), KittyChunkBytes);
    // Base64 works in groups of four characters, so no group may be cut between chunks.
    EXPECT_EQ(c.Payload.size() % 4, 0u);
    const bool last = i + 1 == p.Commands.size();
    // m=1 says that more chunks follow; m=0 ends the picture.
    EXPECT_EQ(c.Keys.at("m"), last ? "0" : "1");
    if (i > 0) {
      EXPECT_EQ(c.Keys.size(), 1u) << "later chunks carry only m";
    }
  }

  // A changed picture replaces the first in place: same image and placement.
  Picture again = TakeApart(encoder->Show(RandomDots(12, 2)));
  ASSERT_FALSE(again.Commands.empty());
  // The same image id and placement id make the terminal replace the picture instead of adding a
  // second one.
  EXPECT_EQ(again.Commands.front().Keys.at("i"), first.at("i"));
  EXPECT_EQ(again.Commands.front().Keys.at("p"), first.at("p"));
}

TEST(KittyEncoder, RemoveDeletesTheImageAndItsData) {
  auto encoder = MakeKittyEncoder();
  std::string outside;
  // Called before anything was shown, and the delete command must come all the same.
  std::vector<Command> commands = ParseCommands(encoder->Remove(), outside);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(outside, "");
  EXPECT_EQ(commands[0].Keys.at("a"), "d");
  EXPECT_EQ(commands[0].Keys.at("d"), "I");
  EXPECT_EQ(commands[0].Keys.at("i"), std::to_string(KittyImageId));
  EXPECT_EQ(commands[0].Payload, "");
}

}  // namespace
}  // namespace px
