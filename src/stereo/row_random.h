// The random stream of one picture row, derived from the seed and the row
// number alone, so a picture is the same whatever thread builds which row.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace px::stereo {

class RowRandom {
 public:
  RowRandom(uint64_t seed, uint64_t row) : State_(Mix(seed ^ Mix(row + 0x632BE59BD9B4E019ull))) {}

  uint64_t Next() { return Mix(State_ += Gamma); }

  // One random bit, from a word drawn 64 bits at a time.
  unsigned Bit() {
    if (BitsLeft_ == 0) {
      Bits_ = Next();
      BitsLeft_ = 64;
    }
    --BitsLeft_;
    const unsigned b = static_cast<unsigned>(Bits_ & 1);
    Bits_ >>= 1;
    return b;
  }

  // The word Next would return after `skipped` other draws, without
  // drawing: the stream is a counter put through a mixer, so any draw can
  // be read directly.
  uint64_t Ahead(uint64_t skipped) const { return Draws().Ahead(skipped); }

  // Ahead for a row's loop: the stream's position copied out, so that it
  // stays in a register while the loop stores bytes (which the compiler
  // must assume could change the stream's members).
  struct Counter {
    uint64_t State;
    uint64_t Ahead(uint64_t skipped) const { return Mix(State + (skipped + 1) * Gamma); }
  };
  Counter Draws() const { return {State_}; }

  // Likewise the byte Byte would return after `skipped` other bytes.
  uint8_t ByteAhead(uint64_t skipped) const {
    const auto left = static_cast<uint64_t>(BytesLeft_);
    if (skipped < left) return static_cast<uint8_t>(Bytes_ >> (8 * skipped));
    skipped -= left;
    return static_cast<uint8_t>(Ahead(skipped / 8) >> (8 * (skipped % 8)));
  }

  // ByteAhead(0) .. ByteAhead(n - 1) into out: one draw for eight bytes.
  void BytesAhead(std::size_t n, uint8_t* out) const {
    std::size_t k = 0;
    uint64_t bytes = Bytes_;
    for (; k < n && k < static_cast<std::size_t>(BytesLeft_); ++k, bytes >>= 8) out[k] = static_cast<uint8_t>(bytes);
    const Counter draws = Draws();
    uint64_t word = 0;
    if constexpr (std::endian::native == std::endian::little) {
      // A word's bytes, lowest first, are its bytes in memory.
      for (; k + 8 <= n; k += 8, ++word) {
        const uint64_t v = draws.Ahead(word);
        std::memcpy(out + k, &v, 8);
      }
    }
    for (; k < n; ++word) {
      uint64_t v = draws.Ahead(word);
      for (int b = 0; b < 8 && k < n; ++b, ++k, v >>= 8) out[k] = static_cast<uint8_t>(v);
    }
  }

  // Whether Byte has no bytes of a word left: the next eight bytes are then
  // those of Next's word, lowest first.
  bool BytesUsedUp() const { return BytesLeft_ == 0; }

  // One random byte, from a word drawn 8 bytes at a time.
  uint8_t Byte() {
    if (BytesLeft_ == 0) {
      Bytes_ = Next();
      BytesLeft_ = 8;
    }
    --BytesLeft_;
    const uint8_t b = static_cast<uint8_t>(Bytes_);
    Bytes_ >>= 8;
    return b;
  }

 private:
  static constexpr uint64_t Gamma = 0x9E3779B97F4A7C15ull;
  // The splitmix64 finaliser.
  static uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint64_t State_;
  uint64_t Bits_ = 0;
  uint64_t Bytes_ = 0;
  int BitsLeft_ = 0;
  int BytesLeft_ = 0;
};

}  // namespace px::stereo
