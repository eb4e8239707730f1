#include "rlekit/rle_encode.h"

#include <algorithm>
#include <array>

namespace px::rlekit {
namespace {

constexpr int MaxRun = 223;     // a count value of 222
constexpr int MaxDistance = 128;  // references reach the last 128 tokens
constexpr int LineWidth = 78;
// Runs split at most while looking for a usable checksum character.
constexpr int MaxSplits = 400;

struct Chunk {
  uint8_t Depth = 0;
  int Length = 0;  // 1..223 samples
};

struct Token {
  bool Reference = false;
  uint8_t Depth = 0;
  uint8_t Count = 0;
  int Distance = 0;  // 1..128 for a reference
};

int CountedValue(uint8_t b) { return b > 33 ? b - 33 : 0; }

int TokenValue(const Token& t) { return t.Reference ? 63 + t.Distance : t.Depth + t.Count; }

// Tokens for a list of runs: each run is a reference to the latest equal run
// among the last 128 tokens when there is one (one byte), else a literal (two
// bytes). Literal or reference, a token puts the same run into the history,
// so choosing the reference wherever it exists gives the smallest stream.
std::vector<Token> Tokenize(const std::vector<Chunk>& chunks) {
  std::vector<long> last(64 * 256, -1);
  std::vector<Token> tokens;
  tokens.reserve(chunks.size());
  for (const Chunk& c : chunks) {
    Token t;
    t.Depth = c.Depth;
    t.Count = static_cast<uint8_t>(c.Length - 1);
    const long idx = static_cast<long>(tokens.size());
    long& seen = last[t.Depth * 256 + t.Count];
    if (seen >= 0 && idx - seen <= MaxDistance) {
      t.Reference = true;
      t.Distance = static_cast<int>(idx - seen);
    }
    seen = idx;
    tokens.push_back(t);
  }
  return tokens;
}

// Whether the lone checksum value v lets the reader finish cleanly. The
// reader takes it as one more reference, copying the run at ring position
// RingPos + 2 x (63 - v); that run must not complete another line. Slots past
// 255 read as 0; a slot this file never wrote holds whatever an earlier
// picture left there, so it is safe only when no run can fill a line.
bool LoneValueSafe(int v, const std::vector<Token>& tokens, int hRepeat, bool strict) {
  if (v < 1 || v > 63) return false;
  const long total = static_cast<long>(tokens.size());
  const int ringPos = static_cast<int>((2 * total) % 256);
  const int countSlot = ringPos + 2 * (63 - v) + 1;
  if (countSlot >= 256) return true;
  // Slot s holds the count of the latest token t with 2t mod 256 = s - 1.
  long t = -1;
  if (total >= 128) {
    const long base = total - 128;
    t = base + (((countSlot - 1) / 2 - base) % 128 + 128) % 128;
  } else if ((countSlot - 1) / 2 < total) {
    t = (countSlot - 1) / 2;
  }
  if (t < 0) return !strict || MaxRun * hRepeat < 512;
  return (tokens[t].Count + 1) * hRepeat < 512;
}

int SumModulo(int headerSum, const std::vector<Token>& tokens) {
  long sum = headerSum;
  for (const Token& t : tokens) sum += TokenValue(t);
  return static_cast<int>(sum % 64);
}

// Changes that leave the picture and the ring as they are: another earlier
// token with the same run (same size), or a literal in place of a reference
// (one byte more). Returns true when the sum then gives a safe checksum.
bool AdjustTokens(std::vector<Token>& tokens, int headerSum, int hRepeat, bool strict, std::string& note) {
  const int sum = SumModulo(headerSum, tokens);
  auto good = [&](int delta) {
    return LoneValueSafe(((sum + delta) % 64 + 64) % 64, tokens, hRepeat, strict);
  };
  if (good(0)) return true;
  const long n = static_cast<long>(tokens.size());
  for (long j = n - 1; j >= 0; --j) {
    Token& t = tokens[j];
    if (!t.Reference) continue;
    for (int k = t.Distance + 1; k <= MaxDistance && k <= j; ++k) {
      const Token& o = tokens[j - k];
      if (o.Depth == t.Depth && o.Count == t.Count && good(k - t.Distance)) {
        note = "token " + std::to_string(j + 1) + " refers to an earlier copy of its run";
        t.Distance = k;
        return true;
      }
    }
  }
  for (long j = n - 1; j >= 0; --j) {
    Token& t = tokens[j];
    if (t.Reference && good(t.Depth + t.Count - (63 + t.Distance))) {
      note = "token " + std::to_string(j + 1) + " is written as a literal";
      t.Reference = false;
      return true;
    }
  }
  return false;
}

void PutBody(std::vector<uint8_t>& out, int& column, uint8_t b) {
  if (column == LineWidth) {
    out.push_back('\r');
    out.push_back('\n');
    column = 0;
  }
  out.push_back(b);
  ++column;
}

}  // namespace

bool IsRepeatFactor(int n) { return n >= 1 && n <= 128 && (n & (n - 1)) == 0; }

std::string TitleProblem(std::string_view title) {
  if (title.empty()) return "the title is empty; the format needs at least one character";
  if (title.size() > 255) return "the title is " + std::to_string(title.size()) + " bytes long; at most 255 fit";
  if (static_cast<uint8_t>(title[0]) < 14)
    return "the title starts with byte " + std::to_string(static_cast<uint8_t>(title[0])) +
           ", which the reader skips; the first byte must be 14 or more";
  for (std::size_t i = 1; i < title.size(); ++i) {
    const uint8_t b = static_cast<uint8_t>(title[i]);
    if (b < 32)
      return "the title holds byte " + std::to_string(b) + " at position " + std::to_string(i + 1) +
             ", which would end the title line; bytes after the first must be 32 or more";
  }
  return {};
}

bool EncodeRle(const DepthGrid& grid, std::string_view title, int hRepeat, int vRepeat, EncodeResult& result,
               std::string& error) {
  if (!IsRepeatFactor(hRepeat) || !IsRepeatFactor(vRepeat)) {
    error = "the repeat factors must be 1, 2, 4, 8, 16, 32, 64 or 128";
    return false;
  }
  if (grid.Width != 512 / hRepeat || grid.Height != 512 / vRepeat ||
      grid.Depth.size() != static_cast<std::size_t>(grid.Width) * static_cast<std::size_t>(grid.Height)) {
    error = "the depth grid does not have 512 / H samples a line and 512 / V lines";
    return false;
  }
  if (std::string why = TitleProblem(title); !why.empty()) {
    error = why;
    return false;
  }
  for (uint8_t d : grid.Depth)
    if (d > 63) {
      error = "a depth sample is above 63";
      return false;
    }

  // Runs of equal samples along the whole stream (a run may pass from one
  // line into the next), cut into pieces of at most 223.
  std::vector<Chunk> chunks;
  const std::vector<uint8_t>& s = grid.Depth;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t j = i;
    while (j < s.size() && s[j] == s[i]) ++j;
    std::size_t len = j - i;
    while (len > 0) {
      const int piece = static_cast<int>(std::min<std::size_t>(len, MaxRun));
      chunks.push_back(Chunk{s[i], piece});
      len -= static_cast<std::size_t>(piece);
    }
    i = j;
  }

  int headerSum = 0;
  for (char c : title) headerSum += CountedValue(static_cast<uint8_t>(c));
  headerSum += hRepeat + vRepeat;

  // A sum of 0 modulo 64 has no checksum character, and some checksum values
  // would make the reader's last step complete another line. Try same-size
  // changes first, then a literal for a reference, then split a run in two
  // (more tokens move the ring and open other checksum values).
  // Strictly, the checksum character's run must be safe after any earlier
  // picture. A picture too small to reach that (fewer than 66 tokens with
  // H of 4 or more) settles for a run that is safe from the start of a run,
  // whose ring slots are zero.
  const std::vector<Chunk> original = chunks;
  std::vector<Token> tokens;
  std::string note;
  bool done = false;
  for (const bool strict : {true, false}) {
    chunks = original;
    tokens = Tokenize(chunks);
    note.clear();
    int splits = 0;
    std::size_t nextSplit = chunks.size();
    while (!(done = AdjustTokens(tokens, headerSum, hRepeat, strict, note))) {
      if (splits == MaxSplits) break;
      // Split the last run that can be split, moving back through the stream.
      bool split = false;
      while (nextSplit > 0 && !split) {
        --nextSplit;
        Chunk& c = chunks[nextSplit];
        if (c.Length >= 2) {
          const int first = c.Length / 2;
          const Chunk second{c.Depth, c.Length - first};
          c.Length = first;
          chunks.insert(chunks.begin() + static_cast<long>(nextSplit) + 1, second);
          split = true;
        }
      }
      if (!split) break;
      ++splits;
      tokens = Tokenize(chunks);
      nextSplit = chunks.size();
      note.clear();
    }
    if (done) {
      if (splits > 0)
        note = std::to_string(splits) + " run" + (splits == 1 ? "" : "s") + " split in two" +
               (note.empty() ? "" : "; " + note);
      if (!strict)
        note += std::string(note.empty() ? "" : "; ") +
                "too few tokens to keep the checksum character's run independent of earlier pictures";
      break;
    }
  }
  if (!done) {
    error = "no encoding of this picture with this title has a usable checksum character; change the title by one character";
    return false;
  }
  result.Adjustment = note;

  std::vector<uint8_t>& out = result.Bytes;
  out.clear();
  out.insert(out.end(), title.begin(), title.end());
  out.push_back('\r');
  out.push_back('\n');
  out.push_back(static_cast<uint8_t>(33 + hRepeat));
  out.push_back(static_cast<uint8_t>(33 + vRepeat));
  out.push_back('\r');
  out.push_back('\n');
  int column = 0;
  result.LiteralTokens = 0;
  result.ReferenceTokens = 0;
  for (const Token& t : tokens) {
    if (t.Reference) {
      ++result.ReferenceTokens;
      PutBody(out, column, static_cast<uint8_t>(33 + 63 + t.Distance));
    } else {
      ++result.LiteralTokens;
      PutBody(out, column, static_cast<uint8_t>(33 + t.Depth));
      PutBody(out, column, static_cast<uint8_t>(33 + t.Count));
    }
  }
  PutBody(out, column, static_cast<uint8_t>(33 + SumModulo(headerSum, tokens)));
  out.push_back('\r');
  out.push_back('\n');
  return true;
}

}  // namespace px::rlekit
