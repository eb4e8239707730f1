#include "rle/rle_decode.h"

#include "files/input_file.h"

namespace px::rle {
namespace {

std::string Num(long v) { return std::to_string(v); }

// The decoding pass over the body values, with the reader's ring of the last
// 128 runs. Slots 256..511 of the ring are never written and read as 0.
// Values come one at a time; a value below 64 waits for the next one, which
// is its count, or for the end of the body, which makes it the lone
// checksum value.
class BodyDecoder {
 public:
  BodyDecoder(DecodedRle& out, bool keepLines) : Out_(out), KeepLines_(keepLines) {}

  bool TookAny() const { return TookAny_; }

  void Take(uint8_t v) {
    TookAny_ = true;
    if (Stopped_) return;
    if (Pending_) {
      Pending_ = false;
      ++Out_.LiteralTokens;
      Ring_[RingPos_] = PendingDepth_;
      Written_[RingPos_] = true;
      ++RingPos_;
      Ring_[RingPos_] = v;
      Written_[RingPos_] = true;
      ++RingPos_;
      ExpandRun(PendingDepth_, v);
      EndToken();
      return;
    }
    if (v < 64) {
      Pending_ = true;
      PendingDepth_ = v;
      return;
    }
    if (v >= 192) {
      Out_.ViewerRefuses = true;
      Fault("byte " + Num(v + 33) + " stands where a token must start (token " + Num(TokenIndex_ + 1) + ")");
      return;
    }
    const int d = 2 * (v - 63);
    const int source = RingPos_ >= d ? RingPos_ - d : RingPos_ + 256 - d;
    if (v - 63 > TokenIndex_ && !ReachedBack_) {
      // The viewer reads such a run from its ring all the same (empty at
      // the start of a run), so decoding goes on as it does.
      ReachedBack_ = true;
      Out_.Faults.push_back("token " + Num(TokenIndex_ + 1) + " refers to a run " + Num(v - 63) +
                            " tokens back, before the file's first token");
    }
    ++Out_.ReferenceTokens;
    CopyPair(source);
    EndToken();
  }

  // The body has ended. Returns false when a fault stopped the decoding.
  bool End() {
    if (Stopped_) return false;
    Out_.LeftoverEntries = LineIndex_;
    if (!Pending_) {
      // The last value was taken as the count of a literal or was a
      // reference: nothing is left to serve as the checksum character.
      return true;
    }
    // The lone last value: the reader takes it as a reference with a
    // distance of zero or less, copied from ahead of the ring position.
    Out_.HasLoneValue = true;
    Out_.LoneValue = PendingDepth_;
    const int source = RingPos_ + 2 * (63 - PendingDepth_);
    if (source + 1 < 256 && !Written_[source + 1]) Out_.LoneReadsEarlierFile = true;
    const long before = Out_.HandOvers;
    CopyPair(source);
    Out_.LoneHandOvers = Out_.HandOvers - before;
    return true;
  }

 private:
  void Fault(std::string what) {
    Out_.Faults.push_back(std::move(what));
    Stopped_ = true;
  }

  void EndToken() {
    if (RingPos_ == 256) RingPos_ = 0;
    ++TokenIndex_;
  }

  void CopyPair(int source) {
    Ring_[RingPos_] = Ring_[source];
    Written_[RingPos_] = true;
    const uint8_t depth = Ring_[RingPos_];
    ++RingPos_;
    Ring_[RingPos_] = Ring_[source + 1];
    Written_[RingPos_] = true;
    const uint8_t count = Ring_[RingPos_];
    ++RingPos_;
    ExpandRun(depth, count);
    if (RingPos_ == 256) RingPos_ = 0;
  }

  void ExpandRun(uint8_t depth, uint8_t count) {
    const int h = Out_.HRepeat;
    for (int k = 0; k <= count; ++k) {
      for (int j = 0; j < h; ++j) Line_[LineIndex_++] = depth;
      if (LineIndex_ == 512) {
        if (KeepLines_) Out_.Lines.push_back(Line_);
        ++Out_.LineCount;
        Out_.HandOvers += Out_.VRepeat;
        LineIndex_ = 0;
      }
    }
  }

  DecodedRle& Out_;
  bool KeepLines_;
  std::array<uint8_t, 512> Ring_{};
  std::array<bool, 512> Written_{};
  int RingPos_ = 0;
  DepthRow Line_{};
  int LineIndex_ = 0;
  long TokenIndex_ = 0;
  bool Pending_ = false;
  uint8_t PendingDepth_ = 0;
  bool TookAny_ = false;
  bool Stopped_ = false;
  bool ReachedBack_ = false;  // a reference before the first token was met
};

bool DividesLine(int h) { return h >= 1 && 512 % h == 0; }

// Where the reading of the file stands.
enum class Stage {
  BeforeTitle,    // control bytes up to 13 before the title are skipped
  Title,          // up to the first byte below 32
  BeforeRepeats,  // control bytes up to 13 again
  SecondRepeat,   // the H byte is read, the V byte is next
  Body,           // bytes of 33 and above are the values
  Stopped,        // a fault ended the decoding; only the checksum goes on
};

}  // namespace

struct RleStreamDecoder::State {
  explicit State(bool keepLines) : Body(Out, keepLines) {}

  void Take(uint8_t b) {
    switch (Where) {
      case Stage::BeforeTitle:
        if (b <= 13) return;
        Out.Title.push_back(static_cast<char>(b));
        Where = Stage::Title;
        return;
      case Stage::Title:
        if (b < 32)
          Where = Stage::BeforeRepeats;
        else if (Out.Title.size() < 255)
          Out.Title.push_back(static_cast<char>(b));
        return;
      case Stage::BeforeRepeats:
        if (b <= 13) return;
        HByte = b;
        Where = Stage::SecondRepeat;
        return;
      case Stage::SecondRepeat: TakeRepeats(HByte, b); return;
      case Stage::Body:
        if (b >= 33) Body.Take(static_cast<uint8_t>(b - 33));
        return;
      case Stage::Stopped: return;
    }
  }

  void TakeRepeats(uint8_t hb, uint8_t vb) {
    Where = Stage::Stopped;
    if (hb < 33 || vb < 33) {
      Out.ViewerRefuses = true;
      Out.Faults.push_back("a byte below 33 stands where the repeat bytes belong");
      return;
    }
    Out.HRepeat = hb - 33;
    Out.VRepeat = vb - 33;
    Out.HeaderComplete = true;
    if (!DividesLine(Out.HRepeat))
      Out.Faults.push_back("horizontal repeat " + Num(Out.HRepeat) + " does not divide the 512 entries of a line");
    if (Out.VRepeat < 1) Out.Faults.push_back("vertical repeat is 0");
    Out.ViewerRefuses = !Out.Faults.empty();
    if (Out.Faults.empty()) Where = Stage::Body;
  }

  void Finish() {
    Out.Checksum = Checksum.Result();
    // A file cut short in its header, or with an empty body, the viewer
    // refuses too.
    if (Where != Stage::Body || !Body.TookAny()) Out.ViewerRefuses = true;
    switch (Where) {
      case Stage::BeforeTitle: Out.Faults.push_back("the file ends before the title"); return;
      case Stage::Title: Out.Faults.push_back("the file ends inside the title line"); return;
      case Stage::BeforeRepeats:
      case Stage::SecondRepeat: Out.Faults.push_back("the file ends before the repeat bytes"); return;
      case Stage::Stopped: return;
      case Stage::Body: break;
    }
    if (!Body.TookAny()) {
      Out.Faults.push_back("the body is empty");
      return;
    }
    if (!Body.End()) return;
    if (!Out.HasLoneValue) Out.Faults.push_back("the body does not end in a lone checksum value");
    if (Out.LeftoverEntries != 0)
      Out.Faults.push_back("the last line is incomplete (" + Num(Out.LeftoverEntries) + " of 512 entries)");
    if (Out.LineCount == 0) Out.Faults.push_back("the body holds no complete line");

    if (Out.HandOvers != 512)
      Out.Notes.push_back(Num(Out.HandOvers) + " hand-overs; the PostScript page is made for 512");
    if (Out.LoneHandOvers > 0)
      Out.Notes.push_back("the checksum character's run completes " + Num(Out.LoneHandOvers) + " more hand-overs");
    if (Out.LoneReadsEarlierFile && Out.HRepeat >= 4)
      Out.Notes.push_back(
          "the checksum character's run comes from a ring slot this file never wrote; after another "
          "picture it may add hand-overs");
  }

  DecodedRle Out;
  ChecksumCounter Checksum;
  BodyDecoder Body;
  Stage Where = Stage::BeforeTitle;
  uint8_t HByte = 0;
};

std::vector<DepthRow> DecodedRle::HandOverRows() const {
  std::vector<DepthRow> rows;
  rows.reserve(Lines.size() * static_cast<std::size_t>(VRepeat > 0 ? VRepeat : 0));
  for (const DepthRow& line : Lines)
    for (int r = 0; r < VRepeat; ++r) rows.push_back(line);
  return rows;
}

ChecksumResult ChecksumCounter::Result() const {
  ChecksumResult c;
  c.HasCountedByte = Counted_;
  c.LastValue = Last_;
  c.Expected = static_cast<uint16_t>(Sum_ - Last_) % 64;
  return c;
}

RleStreamDecoder::RleStreamDecoder(bool keepLines) : S_(std::make_unique<State>(keepLines)) {}

RleStreamDecoder::~RleStreamDecoder() = default;

void RleStreamDecoder::Feed(const uint8_t* data, std::size_t size) {
  State& s = *S_;
  for (std::size_t i = 0; i < size; ++i) {
    const uint8_t b = data[i];
    // Bytes up to 13 mean something only in the title line and as the V
    // byte; elsewhere, and for the checksum, they are nothing, so a run of
    // them (line ends, padding, a hole of a sparse file) is passed quickly.
    if (b <= 13 && s.Where != Stage::Title && s.Where != Stage::SecondRepeat) continue;
    s.Checksum.Add(b);
    s.Take(b);
  }
}

DecodedRle RleStreamDecoder::Finish() {
  S_->Finish();
  return std::move(S_->Out);
}

DecodedRle DecodeRle(const std::vector<uint8_t>& bytes, bool keepLines) {
  RleStreamDecoder decoder(keepLines);
  decoder.Feed(bytes.data(), bytes.size());
  return decoder.Finish();
}

bool DecodeRleFile(const std::string& path, DecodedRle& out, std::string& error, bool keepLines) {
  RleStreamDecoder decoder(keepLines);
  if (!files::ReadInPieces(path, [&](const uint8_t* data, std::size_t n) { decoder.Feed(data, n); }, error)) return false;
  out = decoder.Finish();
  return true;
}

}  // namespace px::rle
