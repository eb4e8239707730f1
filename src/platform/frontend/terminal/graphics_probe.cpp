// Which picture protocol the terminal speaks. The probe asks two questions
// at once: a tiny kitty graphics query and the primary device attributes
// (DA1). Terminals answer in order, so a kitty answer that arrives before the
// DA1 answer means the kitty protocol; a terminal without it answers only
// DA1, whose parameter 4 announces sixel graphics.
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/frontend/terminal/picture_output.h"

namespace px {

namespace {

constexpr char Esc = '\x1b';
constexpr char Bel = '\x07';

// Longest answer the probe waits for before deciding that the held bytes
// are not an answer after all (a kitty answer carries at most an error
// message, DA1 a few dozen parameters).
constexpr size_t MaxApcBytes = 512;
constexpr size_t MaxCsiBytes = 128;

constexpr int ProbeTimeoutMs = 1000;

// True when the DA1 parameter list ("62;4;22") holds the parameter 4.
bool HasParameterFour(std::string_view params) {
  size_t start = 0;
  while (start <= params.size()) {
    size_t end = params.find(';', start);
    if (end == std::string_view::npos) end = params.size();
    std::string_view p = params.substr(start, end - start);
    while (p.size() > 1 && p.front() == '0') p.remove_prefix(1);
    if (p == "4") return true;
    start = end + 1;
  }
  return false;
}

// True when the body of a kitty answer ("i=31;OK") is the OK to our query.
bool IsQueryOk(std::string_view body) {
  size_t semi = body.find(';');
  if (semi == std::string_view::npos) return false;
  std::string_view control = body.substr(0, semi);
  std::string_view payload = body.substr(semi + 1);
  if (payload != "OK") return false;
  const std::string wanted = "i=" + std::to_string(KittyQueryId);
  size_t start = 0;
  while (start <= control.size()) {
    size_t end = control.find(',', start);
    if (end == std::string_view::npos) end = control.size();
    if (control.substr(start, end - start) == wanted) return true;
    start = end + 1;
  }
  return false;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

struct GraphicsProbe::State {
  bool Skip = false;       // nothing worth asking: no query, no answers
  bool AskKitty = true;    // send the kitty query before DA1
  bool KittyOk = false;    // the kitty query was answered with OK
  bool Settled = false;    // DA1 arrived (or the time is up)
  PictureKind Kind = PictureKind::None;
  std::string Held;        // bytes that may be the start of an answer

  // Takes one byte while the probe is still waiting.
  void Take(char b, std::string& passthrough);
  // The held bytes turned out not to be an answer: they go out as they
  // came, except the last retake ones, which are looked at afresh (they may
  // start an answer).
  void Reject(std::string& passthrough, size_t retake = 1);
  void AnswerComplete(std::string& passthrough);
};

void GraphicsProbe::State::Reject(std::string& passthrough, size_t retake) {
  std::string again = Held.substr(Held.size() - retake);
  Held.resize(Held.size() - retake);
  passthrough += Held;
  Held.clear();
  for (char c : again) Take(c, passthrough);
}

void GraphicsProbe::State::Take(char b, std::string& passthrough) {
  if (Settled) {
    passthrough += b;
    return;
  }
  if (Held.empty()) {
    if (b == Esc) {
      Held += b;
    } else {
      passthrough += b;
    }
    return;
  }
  Held += b;
  const size_t n = Held.size();
  if (n == 2) {
    if (b != '[' && b != '_') Reject(passthrough);
    return;
  }
  if (Held[1] == '[') {
    // DA1 answer: ESC [ ? digits and semicolons c
    if (n == 3) {
      if (b != '?') Reject(passthrough);
    } else if (b == 'c') {
      AnswerComplete(passthrough);
    } else if (!(std::isdigit(static_cast<unsigned char>(b)) || b == ';') || n > MaxCsiBytes) {
      Reject(passthrough);
    }
    return;
  }
  // Kitty answer: ESC _ G body, ended by ST (ESC \) or BEL
  if (n == 3) {
    if (b != 'G') Reject(passthrough);
    return;
  }
  if (Held[n - 2] == Esc) {
    if (b == '\\') {
      AnswerComplete(passthrough);
    } else {
      Reject(passthrough, 2);  // that ESC may begin the next sequence
    }
    return;
  }
  if (b == Bel) {
    AnswerComplete(passthrough);
    return;
  }
  if (b == Esc) return;  // the first half of ST
  if (n > MaxApcBytes || static_cast<unsigned char>(b) < 0x20) Reject(passthrough);
}

void GraphicsProbe::State::AnswerComplete(std::string& passthrough) {
  (void)passthrough;  // an answer is swallowed whole
  if (Held[1] == '[') {
    std::string_view params(Held);
    params = params.substr(3, params.size() - 4);
    if (KittyOk) {
      Kind = PictureKind::Kitty;
    } else if (HasParameterFour(params)) {
      Kind = PictureKind::Sixel;
    } else {
      Kind = PictureKind::None;
    }
    Settled = true;
  } else {
    std::string_view body(Held);
    body.remove_prefix(3);
    body.remove_suffix(body.back() == Bel ? 1 : 2);
    // Only an OK to our own query counts; an error answer (or an answer to
    // something else) is a graphics reply all the same and is swallowed.
    if (IsQueryOk(body)) KittyOk = true;
  }
  Held.clear();
}

GraphicsProbe::GraphicsProbe(std::string_view term, std::string_view termProgram,
                             bool kittyWindow)
    : S_(std::make_unique<State>()) {
  // A kitty hint (TERM=xterm-kitty, KITTY_WINDOW_ID, TERM_PROGRAM) cannot
  // end the probe early: the DA1 answer still on its way must be swallowed,
  // and an inherited hint may be wrong (kitty's variables survive into a
  // tmux inside it). The hints only leave out questions that cannot help.
  (void)kittyWindow;
  if (term == "dumb") {
    // A dumb terminal would print the questions as text and answer nothing.
    S_->Skip = true;
    S_->Settled = true;
  } else if (term == "linux") {
    // The Linux console has no kitty graphics, and may not skip the APC
    // string but print it; DA1 alone still tells what it can do.
    S_->AskKitty = false;
  } else if (term.starts_with("screen") && termProgram != "tmux") {
    // GNU screen takes an APC string as its hardstatus text and would show
    // the query there; it passes no kitty pictures through anyway. (tmux
    // also uses TERM=screen*, but names itself in TERM_PROGRAM.)
    S_->AskKitty = false;
  }
}

GraphicsProbe::~GraphicsProbe() = default;

std::string GraphicsProbe::Query() const {
  if (S_->Skip) return {};
  std::string q;
  if (S_->AskKitty) {
    q += Esc;
    q += "_Gi=" + std::to_string(KittyQueryId) + ",s=1,v=1,a=q,t=d,f=24;AAAA";
    q += Esc;
    q += '\\';
  }
  q += Esc;
  q += "[c";
  return q;
}

int GraphicsProbe::TimeoutMs() const { return S_->Skip ? 0 : ProbeTimeoutMs; }

void GraphicsProbe::Feed(std::string_view bytes, std::string& passthrough) {
  for (char b : bytes) S_->Take(b, passthrough);
}

bool GraphicsProbe::Done() const { return S_->Settled; }

void GraphicsProbe::Finish(std::string& passthrough) {
  passthrough += S_->Held;
  S_->Held.clear();
  if (!S_->Settled) {
    // No DA1 answer in time. A kitty OK still proves the protocol.
    S_->Kind = S_->KittyOk ? PictureKind::Kitty : PictureKind::None;
    S_->Settled = true;
  }
}

PictureKind GraphicsProbe::Result() const { return S_->Kind; }

bool PictureKindFromEnvironment(PictureKind& kind) {
  const char* value = std::getenv("PARALLAXOR_GRAPHICS");
  if (!value) return false;
  std::string v = Lower(value);
  if (v == "kitty") {
    kind = PictureKind::Kitty;
  } else if (v == "sixel") {
    kind = PictureKind::Sixel;
  } else if (v == "none") {
    kind = PictureKind::None;
  } else {
    return false;
  }
  return true;
}

std::unique_ptr<PictureEncoder> MakePictureEncoder(PictureKind kind) {
  switch (kind) {
    case PictureKind::Sixel:
      return MakeSixelEncoder();
    case PictureKind::Kitty:
      return MakeKittyEncoder();
    case PictureKind::None:
      break;
  }
  return nullptr;
}

}  // namespace px
