#include "platform/frontend/terminal/input_parser.h"

#include <array>
#include <charconv>

#include "platform/cp437.h"

namespace px {
namespace {

// PC scan codes of the printable ASCII characters on a US keyboard, 0x20..0x7E.
constexpr std::array<uint8_t, 95> kPrintableScan = {
    57, 2,  40, 4,  5,  6,  8,  40, 10, 11, 9,  13, 51, 12, 52, 53,  //  !"#$%&'()*+,-./
    11, 2,  3,  4,  5,  6,  7,  8,  9,  10, 39, 39, 51, 13, 52, 53,  // 0123456789:;<=>?
    3,  30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // @ABCDEFGHIJKLMNO
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 7,  12,  // PQRSTUVWXYZ[\]^_
    41, 30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24,  // `abcdefghijklmno
    25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44, 26, 43, 27, 41,      // pqrstuvwxyz{|}~
};

uint8_t LetterScan(uint8_t letter) { return kPrintableScan[(letter | 0x20) - 0x20]; }

// The extended keys: BIOS scan codes plain, with Shift, with Ctrl, with Alt.
struct Extended {
  uint8_t Plain, Shift, Ctrl, Alt;
};
constexpr Extended kUp{72, 72, 141, 152}, kDown{80, 80, 145, 160}, kLeft{75, 75, 115, 155},
    kRight{77, 77, 116, 157}, kHome{71, 71, 119, 151}, kEnd{79, 79, 117, 159},
    kPgUp{73, 73, 132, 153}, kPgDn{81, 81, 118, 161}, kIns{82, 82, 146, 162},
    kDel{83, 83, 147, 163}, kF11{133, 135, 137, 139}, kF12{134, 136, 138, 140};

Extended FunctionKey(int n) {  // F1..F10
  uint8_t k = static_cast<uint8_t>(n - 1);
  return Extended{static_cast<uint8_t>(59 + k), static_cast<uint8_t>(84 + k),
                  static_cast<uint8_t>(94 + k), static_cast<uint8_t>(104 + k)};
}

// xterm modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
uint8_t WithModifier(const Extended& k, int modParam) {
  int bits = modParam > 1 ? modParam - 1 : 0;
  if (bits & 4) return k.Ctrl;
  if (bits & (2 | 8)) return k.Alt;
  if (bits & 1) return k.Shift;
  return k.Plain;
}

// The keys that CSI and SS3 sequences share by their final byte: the
// cursor keys, Home, End and F1..F4. Null for any other final byte.
const Extended* CursorOrPfKey(uint8_t final, Extended& fn) {
  switch (final) {
    case 'A': return &kUp;
    case 'B': return &kDown;
    case 'C': return &kRight;
    case 'D': return &kLeft;
    case 'H': return &kHome;
    case 'F': return &kEnd;
    case 'P': case 'Q': case 'R': case 'S':
      fn = FunctionKey(final - 'P' + 1);
      return &fn;
    default:
      return nullptr;
  }
}

// The numeric parameters of a CSI sequence; a private marker (< ? > =) in
// front is returned separately. Empty parameters read as 0.
struct Params {
  char Marker = 0;
  std::vector<int> Values;
  bool Intermediates = false;
  bool Valid = true;
};

Params ParseParams(std::string_view seq) {
  Params p;
  if (!seq.empty() && seq[0] >= '<' && seq[0] <= '?') {
    p.Marker = seq[0];
    seq.remove_prefix(1);
  }
  if (seq.empty()) return p;
  std::size_t start = 0;
  while (true) {
    std::size_t end = seq.find(';', start);
    std::string_view part = seq.substr(start, end == std::string_view::npos ? seq.npos : end - start);
    int v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') {
        if (c >= 0x20 && c <= 0x2F) p.Intermediates = true;
        else p.Valid = false;
        break;
      }
      if (v < 100000) v = v * 10 + (c - '0');
    }
    p.Values.push_back(v);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return p;
}

int Param(const Params& p, std::size_t i, int fallback) {
  return i < p.Values.size() && p.Values[i] != 0 ? p.Values[i] : fallback;
}

// The code page 437 character of a typed Unicode code point, 0 when none.
uint8_t Cp437FromUnicode(char32_t cp) {
  for (int ch = 128; ch < 256; ++ch)
    if (Cp437ToUnicode(static_cast<uint8_t>(ch)) == cp) return static_cast<uint8_t>(ch);
  return 0;
}

constexpr std::size_t kMaxSequence = 64;
constexpr std::size_t kMaxString = 64 * 1024;

}  // namespace

void InputParser::Feed(std::string_view bytes, int64_t nowMs) {
  if (bytes.empty()) return;
  // An unfinished sequence whose wait ran out before these bytes came is
  // settled first, so that a late byte does not join it.
  Expire(nowMs);
  LastByteMs_ = nowMs;
  for (char c : bytes) Byte(static_cast<uint8_t>(c));
}

int64_t InputParser::Deadline() const {
  switch (State_) {
    case State::Ground:
      return -1;
    case State::String:
    case State::StringEscape:
      return LastByteMs_ + StringTimeoutMs;
    default:
      return LastByteMs_ + EscTimeoutMs;
  }
}

void InputParser::Expire(int64_t nowMs) {
  int64_t deadline = Deadline();
  if (deadline < 0 || nowMs < deadline) return;
  if (State_ == State::Escape) Key(27, 1);
  // Anything else unfinished (a cut-off sequence, half a UTF-8 character,
  // an unterminated string) is dropped whole.
  State_ = State::Ground;
  Seq_.clear();
  Overflow_ = false;
}

std::vector<InputEvent> InputParser::TakeEvents() {
  std::vector<InputEvent> out;
  out.swap(Events_);
  return out;
}

void InputParser::Key(uint8_t ch, uint8_t scan) {
  InputEvent e;
  e.What = InputEvent::Kind::Key;
  e.Stroke = KeyStroke{ch, scan};
  Events_.push_back(e);
}

void InputParser::Byte(uint8_t b) {
  switch (State_) {
    case State::Ground:
      Ground(b);
      return;

    case State::Escape:
      if (b == '[') {
        State_ = State::Csi;
        Seq_.clear();
        Overflow_ = false;
      } else if (b == 'O') {
        State_ = State::Ss3;
        Seq_.clear();
      } else if (b == 'P' || b == ']' || b == '_' || b == '^' || b == 'X') {
        // DCS, OSC, APC, PM, SOS: terminal answers; swallowed up to ST or BEL.
        State_ = State::String;
        Seq_.clear();
      } else if (b == 0x1B) {
        Key(27, 1);  // Esc twice: the first is a key, the second may start a sequence
      } else {
        // Esc and then a key typed quickly (or Alt+key sent as ESC + key):
        // the program has no use for Alt, so both keys count as typed.
        State_ = State::Ground;
        Key(27, 1);
        Ground(b);
      }
      return;

    case State::Csi:
      if (b >= 0x40 && b <= 0x7E) {
        State_ = State::Ground;
        if (b == '[' && Seq_.empty()) {
          State_ = State::LinuxFn;  // Linux console F1..F5: ESC [ [ A..E
          return;
        }
        if (!Overflow_) DispatchCsi(b);
        Seq_.clear();
        Overflow_ = false;
      } else if (b >= 0x20 && b <= 0x3F) {
        if (Seq_.size() < kMaxSequence) Seq_ += static_cast<char>(b);
        else Overflow_ = true;
      } else {
        // Not part of a sequence: what came so far is dropped, the byte counts.
        State_ = State::Ground;
        Seq_.clear();
        Overflow_ = false;
        Ground(b);
      }
      return;

    case State::Ss3:
      if (b >= '0' && b <= '9' && Seq_.size() < 2) {
        Seq_ += static_cast<char>(b);  // a modifier, as some terminals send it
      } else if (b >= 0x40 && b <= 0x7E) {
        State_ = State::Ground;
        DispatchSs3(b);
        Seq_.clear();
      } else {
        State_ = State::Ground;
        Seq_.clear();
        Ground(b);
      }
      return;

    case State::LinuxFn:
      State_ = State::Ground;
      if (b >= 'A' && b <= 'E') Key(0, FunctionKey(b - 'A' + 1).Plain);
      else if (b < 0x20 || b >= 0x7F) Ground(b);
      return;

    case State::String:
      if (b == 0x07) {
        State_ = State::Ground;
      } else if (b == 0x1B) {
        State_ = State::StringEscape;
      } else if (Seq_.size() < kMaxString) {
        Seq_ += static_cast<char>(b);
      } else {
        State_ = State::Ground;  // runaway: give up on it
        Seq_.clear();
      }
      return;

    case State::StringEscape:
      if (b == '\\') {
        State_ = State::Ground;
        Seq_.clear();
      } else {
        // An ESC that does not end the string starts something new.
        State_ = State::Escape;
        Seq_.clear();
        Byte(b);
      }
      return;

    case State::Utf8:
      if ((b & 0xC0) != 0x80) {
        State_ = State::Ground;
        Ground(b);  // broken character: dropped
        return;
      }
      Code_ = (Code_ << 6) | (b & 0x3F);
      if (--Utf8Left_ == 0) {
        State_ = State::Ground;
        Utf8Done();
      }
      return;
  }
}

void InputParser::Ground(uint8_t b) {
  if (b >= 0x20 && b < 0x7F) {
    Key(b, kPrintableScan[b - 0x20]);
    return;
  }
  switch (b) {
    case 0x1B:
      State_ = State::Escape;
      return;
    case 0x03: {
      InputEvent e;
      e.What = InputEvent::Kind::Interrupt;
      Events_.push_back(e);
      return;
    }
    case 0x0D:
      Key(13, 28);
      return;
    case 0x0A:
      Key(10, 28);  // Ctrl+Enter
      return;
    case 0x09:
      Key(9, 15);
      return;
    case 0x08:
    case 0x7F:
      Key(8, 14);  // Backspace, whichever byte the terminal sends for it
      return;
    case 0x00:
      Key(0, 3);  // Ctrl+2 / Ctrl+Space: the NUL key
      return;
    case 0x1C:
      Key(28, 43);
      return;
    case 0x1D:
      Key(29, 27);
      return;
    case 0x1E:
      Key(30, 7);
      return;
    case 0x1F:
      Key(31, 12);
      return;
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) {
    Key(b, LetterScan(static_cast<uint8_t>('a' + b - 1)));  // Ctrl+letter
    return;
  }
  // UTF-8 lead bytes; stray continuation bytes and invalid leads are dropped.
  if (b >= 0xC2 && b <= 0xDF) {
    Code_ = b & 0x1F;
    Utf8Left_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    Code_ = b & 0x0F;
    Utf8Left_ = 2;
  } else if (b >= 0xF0 && b <= 0xF4) {
    Code_ = b & 0x07;
    Utf8Left_ = 3;
  } else {
    return;
  }
  State_ = State::Utf8;
}

void InputParser::Utf8Done() {
  uint8_t ch = Cp437FromUnicode(Code_);
  if (ch != 0) Key(ch, 0);  // a character the PC has, as an Alt+keypad entry gives it
}

void InputParser::DispatchCsi(uint8_t final) {
  Params p = ParseParams(Seq_);
  if (!p.Valid || p.Intermediates) return;

  if (p.Marker == '<') {
    if ((final != 'M' && final != 'm') || p.Values.size() != 3) return;
    int code = p.Values[0];
    InputEvent e;
    e.What = InputEvent::Kind::Mouse;
    e.Mouse.Col = p.Values[1] > 0 ? p.Values[1] : 1;
    e.Mouse.Row = p.Values[2] > 0 ? p.Values[2] : 1;
    e.Mouse.Button = code & 3;
    if (code & 64) e.Mouse.Act = MouseReport::Action::Wheel;
    else if (final == 'm') e.Mouse.Act = MouseReport::Action::Release;
    else if (code & 32) e.Mouse.Act = MouseReport::Action::Move;
    else e.Mouse.Act = MouseReport::Action::Press;
    if (code & 128) return;  // extra buttons 8..11: nothing on a PC mouse
    Events_.push_back(e);
    return;
  }
  if (p.Marker != 0) return;  // answers to queries that came late: dropped

  if (final == 't') {
    if (p.Values.size() == 3 && p.Values[0] == 4) {
      InputEvent e;
      e.What = InputEvent::Kind::PixelSize;
      e.Height = p.Values[1];
      e.Width = p.Values[2];
      Events_.push_back(e);
    }
    return;
  }

  int mod = Param(p, 1, 1);
  Extended fn{};
  const Extended* k = CursorOrPfKey(final, fn);
  if (k) {
    Key(0, WithModifier(*k, mod));
    return;
  }
  switch (final) {
    case 'Z':
      Key(0, 15);  // Shift+Tab
      return;
    case '~':
      switch (Param(p, 0, 0)) {
        case 1: case 7: k = &kHome; break;
        case 2: k = &kIns; break;
        case 3: k = &kDel; break;
        case 4: case 8: k = &kEnd; break;
        case 5: k = &kPgUp; break;
        case 6: k = &kPgDn; break;
        case 11: case 12: case 13: case 14: case 15:
          fn = FunctionKey(Param(p, 0, 0) - 10);
          k = &fn;
          break;
        case 17: case 18: case 19: case 20: case 21:
          fn = FunctionKey(Param(p, 0, 0) - 11);
          k = &fn;
          break;
        case 23: k = &kF11; break;
        case 24: k = &kF12; break;
        default: return;
      }
      break;
    default:
      return;
  }
  Key(0, WithModifier(*k, mod));
}

void InputParser::DispatchSs3(uint8_t final) {
  int mod = 1;
  if (!Seq_.empty()) std::from_chars(Seq_.data(), Seq_.data() + Seq_.size(), mod);
  Extended fn{};
  const Extended* k = CursorOrPfKey(final, fn);
  if (k) {
    Key(0, WithModifier(*k, mod));
    return;
  }
  if (final == 'M') Key(13, 28);  // keypad Enter in application mode
}

MouseTracker::Motion MouseTracker::Take(const MouseReport& r, int64_t nowMs) {
  Expire(nowMs);
  Motion m;
  if (Have_) {
    m.Dx = (r.Col - Col_) * PixelsPerCell;
    m.Dy = (r.Row - Row_) * PixelsPerCell;
  }
  Have_ = true;
  Col_ = r.Col;
  Row_ = r.Row;
  int b = r.Button == 0 ? 0 : r.Button == 2 ? 1 : -1;  // the middle button is not the PC's
  switch (r.Act) {
    case MouseReport::Action::Press:
      if (b >= 0) {
        Buttons_ |= static_cast<uint16_t>(1u << b);
        PressedMs_[b] = nowMs;
        ReleaseDueMs_[b] = -1;
      }
      break;
    case MouseReport::Action::Release:
      if (b >= 0) {
        if (nowMs - PressedMs_[b] < MinClickMs) ReleaseDueMs_[b] = PressedMs_[b] + MinClickMs;
        else Buttons_ &= static_cast<uint16_t>(~(1u << b));
      }
      break;
    case MouseReport::Action::Move:
      if (r.Button == 3) {
        // Motion with no button down; it also mends a release that went
        // missing. Releases held back keep their time.
        for (int i = 0; i < 2; ++i)
          if (ReleaseDueMs_[i] < 0) Buttons_ &= static_cast<uint16_t>(~(1u << i));
      } else if (b >= 0) {
        Buttons_ |= static_cast<uint16_t>(1u << b);
      }
      break;
    case MouseReport::Action::Wheel:
      break;
  }
  return m;
}

void MouseTracker::Expire(int64_t nowMs) {
  for (int i = 0; i < 2; ++i) {
    if (ReleaseDueMs_[i] >= 0 && nowMs >= ReleaseDueMs_[i]) {
      Buttons_ &= static_cast<uint16_t>(~(1u << i));
      ReleaseDueMs_[i] = -1;
    }
  }
}

int64_t MouseTracker::Deadline() const {
  int64_t d = -1;
  for (int64_t due : ReleaseDueMs_)
    if (due >= 0 && (d < 0 || due < d)) d = due;
  return d;
}

}  // namespace px
