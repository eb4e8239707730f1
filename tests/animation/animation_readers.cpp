// Reading written animations back with other code than the writers':
// giflib's decoder, libwebp's demuxing decoder, and the library's frame
// sources for animated PNG and video.
#include <gif_lib.h>
#include <webp/demux.h>

#include <cstdio>
#include <cstring>

#include "animation_fixture.h"

namespace px::animation::test {
namespace {

// Read position over bytes the caller owns. They must outlive the GIF handle, and At stays at or
// below their size because ReadMemory clips every step.
struct MemoryRead {
  const std::vector<uint8_t>* Bytes;
  std::size_t At = 0;
};

// Read callback for giflib, which passes the MemoryRead back through UserData. Near the end it
// returns a short count: with 10 bytes left, a request for 255 copies 10 and returns 10, and the
// next call returns 0.
int ReadMemory(GifFileType* gif, GifByteType* out, int size) {
  auto* in = static_cast<MemoryRead*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), in->Bytes->size() - in->At);
  std::memcpy(out, in->Bytes->data() + in->At, n);
  in->At += n;
  return static_cast<int>(n);
}

// Big-endian, as PNG stores its numbers. The bytes are widened before the shift, since a first
// byte of 0x80 or more shifted by 24 would not fit an int.
uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

}  // namespace

// Both pointers may be null when a test needs just the pixels. Delays are in centiseconds and are
// appended, so the caller passes an empty vector.
std::vector<Dots> ReadGif(const std::vector<uint8_t>& bytes, std::vector<int>* delays, int* loop) {
  MemoryRead in{&bytes};
  int code = 0;
  GifFileType* gif = DGifOpen(&in, ReadMemory, &code);
  EXPECT_NE(gif, nullptr) << GifErrorString(code);
  if (!gif) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK) << GifErrorString(gif->Error);
  std::vector<Dots> frames;
  if (loop) *loop = -1;  // no loop extension: played once
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    // The loop count sits in the block after the application name, so blocks are taken in pairs
    // and k + 1 has to stay inside the array.
    for (int k = 0; loop && k + 1 < image.ExtensionBlockCount; ++k) {
      const ExtensionBlock& b = image.ExtensionBlocks[k];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 && std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0) {
        // Byte 0 is the sub-block's id, followed by the count with its low byte first: 1, 2, 0
        // reads as 2.
        const ExtensionBlock& data = image.ExtensionBlocks[k + 1];
        *loop = data.Bytes[1] | data.Bytes[2] << 8;
      }
    }
    // A frame without a control block adds no delay, which the caller notices when it compares the
    // number of delays with the frames.
    GraphicsControlBlock control;
    if (delays && DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) delays->push_back(control.DelayTime);
    // A frame's own colour table takes precedence over the one shared by the whole GIF.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
    Dots d{gif->SWidth, gif->SHeight, std::vector<uint32_t>(static_cast<std::size_t>(gif->SWidth) * gif->SHeight)};
    // The loop below walks RasterBits by the screen's pixel count, with no offset or row step, so
    // a frame has to cover the whole screen.
    EXPECT_EQ(image.ImageDesc.Width, gif->SWidth);
    EXPECT_EQ(image.ImageDesc.Height, gif->SHeight);
    for (std::size_t p = 0; p < d.V.size(); ++p) {
      const GifColorType& c = map->Colors[image.RasterBits[p]];
      d.V[p] = static_cast<uint32_t>(c.Red) << 16 | static_cast<uint32_t>(c.Green) << 8 | c.Blue;
      // White becomes 1 and black is 0 already, so black and white frames hold plain dots; other
      // colours stay packed as 0xRRGGBB.
      if (d.V[p] == 0xFFFFFF) d.V[p] = 1;
    }
    frames.push_back(std::move(d));
  }
  DGifCloseFile(gif, &code);
  return frames;
}

std::vector<Dots> ReadWebP(const std::vector<uint8_t>& bytes, std::vector<int>* timestamps, int* loop) {
  WebPData data{bytes.data(), bytes.size()};
  WebPAnimDecoderOptions options;
  WebPAnimDecoderOptionsInit(&options);
  options.color_mode = MODE_RGBA;
  WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
  EXPECT_NE(decoder, nullptr);
  if (!decoder) return {};
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  if (loop) *loop = static_cast<int>(info.loop_count);
  std::vector<Dots> frames;
  while (WebPAnimDecoderHasMoreFrames(decoder)) {
    // The decoder owns this buffer and reuses it for the next frame, so the pixels are copied into
    // Dots before the loop goes on.
    uint8_t* rgba = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp)) {
      ADD_FAILURE() << "a WebP frame cannot be decoded";
      break;
    }
    if (timestamps) timestamps->push_back(timestamp);
    Dots d{static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height), {}};
    d.V.resize(static_cast<std::size_t>(d.Width) * d.Height);
    for (std::size_t p = 0; p < d.V.size(); ++p) {
      const uint8_t* q = rgba + 4 * p;
      d.V[p] = static_cast<uint32_t>(q[0]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[2];
      if (d.V[p] == 0xFFFFFF) d.V[p] = 1;
    }
    frames.push_back(std::move(d));
  }
  EXPECT_EQ(frames.size(), info.frame_count);
  WebPAnimDecoderDelete(decoder);
  return frames;
}

// Next hands out a ticket and Load turns it into pixels. If either fails the result is empty,
// without the frames read so far, and error holds the reason.
std::vector<Dots> ReadWithSource(const std::string& path, std::string& error) {
  std::vector<Dots> frames;
  auto source = OpenFrames({path}, error);
  if (!source) return frames;
  FrameTicket ticket;
  for (;;) {
    const Step step = source->Next(ticket, error);
    if (step == Step::End) break;
    stereo::DepthMap map;
    if (step == Step::Failed || !source->Load(ticket, map, error)) return {};
    Dots d{map.Width, map.Height, std::vector<uint32_t>(map.Z.size())};
    // Splits grey at half of Max, which turns a video's blurred dots back into 0 or 1. With Max
    // 255, 127 gives 254 and stays 0, while 128 gives 256 and becomes 1.
    for (std::size_t p = 0; p < map.Z.size(); ++p) d.V[p] = 2 * map.Z[p] > map.Max;
    frames.push_back(std::move(d));
  }
  return frames;
}

PngAnimation ReadPngChunks(const std::vector<uint8_t>& b) {
  PngAnimation out;
  // Starts after the 8-byte signature. 12 bytes is the smallest chunk: length, type and CRC around
  // no data.
  for (std::size_t at = 8; at + 12 <= b.size();) {
    const uint32_t length = Be32(&b[at]);
    const std::string type(reinterpret_cast<const char*>(&b[at + 4]), 4);
    const uint8_t* d = &b[at + 8];
    if (type == "acTL") out.Frames = static_cast<int>(Be32(d)), out.Plays = static_cast<int>(Be32(d + 4));
    // The delay is a fraction of a second, numerator at byte 20 and denominator at byte 22: 83
    // over 1000 gives 83 ms.
    if (type == "fcTL") out.DelaysMs.push_back(1000.0 * (d[20] << 8 | d[21]) / (d[22] << 8 | d[23]));
    at += 12 + length;
  }
  return out;
}


// Standard error is not captured and the exit status is not reported. A command that cannot run
// gives an empty string, so the caller's searches in it fail.
std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, p)) out += buffer;
  pclose(p);
  return out;
}

}  // namespace px::animation::test
