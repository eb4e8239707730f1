// The directory picker: a framed grid of the entries of a directory, one
// page at a time. Only one page of entries is held; paging forward goes on
// with the running directory search, paging back starts it over and passes
// over the earlier pages.
#include "tui/directory_picker.h"

#include <algorithm>
#include <string>

namespace px {

namespace {

constexpr char RightTriangle = '\x10';
constexpr char LeftTriangle = '\x11';
constexpr char LowerRightCorner = '\xD9';
constexpr uint8_t HorizontalLine = 196;
constexpr uint8_t FrameSingle = 1;

Text PadTo(std::string_view s, std::size_t width) {
  Text t(s.substr(0, width));
  t.resize(width, ' ');
  return t;
}

// Text centred in a field: a shorter one gets (field - length) div 2 blanks
// before it and blanks after; a longer one keeps its middle characters.
Text CentreIn(const Text& text, std::size_t field) {
  if (text.size() >= field) return text.substr((text.size() - field) / 2, field);
  Text t((field - text.size()) / 2, ' ');
  t += text;
  t.resize(field, ' ');
  return t;
}

// "512  5-3-93  9:7" from a size and a packed DOS date and time.
Text FileDetails(const PickerEntry& e) {
  unsigned date = e.Time >> 16, time = e.Time & 0xFFFFu;
  unsigned day = date & 31u, month = date >> 5 & 15u, year = (1980u + (date >> 9)) % 100u;
  unsigned hour = time >> 11, minute = time >> 5 & 63u;
  return JoinText({e.Name, "  ", std::to_string(e.Size), "  ", std::to_string(day), "-", std::to_string(month), "-",
                   std::to_string(year), "  ", std::to_string(hour), ":", std::to_string(minute)});
}

// Path without its closing "\", its last name and the "\" before it; a
// drive root keeps its "\".
Text ParentOf(const Text& path) {
  Text p = path;
  if (!p.empty() && p.back() == '\\') p.pop_back();
  std::size_t cut = p.find_last_of('\\');
  p = cut == Text::npos ? Text{} : p.substr(0, cut);
  if (p.size() == 2 && p[1] == ':') p += '\\';
  return p;
}

bool IsDir(const PickerEntry& e) { return (e.Attr & 0x10) != 0; }

}  // namespace

struct DirectoryPicker::Call {
  Call(DirectoryPicker& owner, Text& path, const Text& mask)
      : P(owner), S(owner.Settings), Path(path), Mask(mask), Entries(MaxEntries) {}

  DirectoryPicker& P;
  PickerSettings& S;
  Text& Path;
  Text Mask;
  std::vector<PickerEntry> Entries;
  PickerPage Page;
  DosSearch Search;
  bool HaveMatch = false;  // the search holds a match not yet put on a page
  int C = 0, R = 0, Details = 0;
  int Left = 0, Top = 0, Right = 0, Bottom = 0;

  WinKit& Win() { return P.Win_; }
  const PickerEntry& Entry(int k) const { return Entries[static_cast<std::size_t>(k - 1)]; }
  int Cols(int k) const { return (k - 1) % C + 1; }
  int Rows(int k) const { return (k + C - 1) / C; }

  // The settings corrected in place, then the box measured from them.
  void CorrectSettings() {
    int cols = S.PickerColumns;
    if (S.PickerShowDetails && cols < 4) cols = 4;
    if (cols < 1 || cols > 6) cols = 6;
    Details = S.PickerShowDetails ? 1 : 0;
    int rows = S.PickerRows;
    if (rows < 1 || rows > 23 - Details) rows = 23 - Details;
    int left = S.PickerLeft;
    if (left < 1 || left > 79 - 13 * cols) left = std::max(1, 40 - (13 * cols + 2) / 2);
    int top = S.PickerTop;
    if (top < 1 || top > 24 - rows - Details) top = std::max(1, (23 - rows - Details) / 2);
    S.PickerColumns = static_cast<uint8_t>(cols);
    S.PickerRows = static_cast<uint8_t>(rows);
    S.PickerLeft = static_cast<uint8_t>(left);
    S.PickerTop = static_cast<uint8_t>(top);
    C = cols;
    R = rows;
    Left = left;
    Top = top;
    Right = Left + 13 * C + 2;
    Bottom = Top + R + Details + 1;
  }

  // On a monochrome screen some of the colour pairs come out as the same
  // colour twice; such text is shown in the opposite colour instead.
  uint8_t Visible(uint8_t fore, uint8_t back) const {
    if (fore != back) return fore;
    return back == 0 ? 15 : 0;
  }

  void DrawBox() { Win().DrawFilledFrame(Left, Top, Right, Bottom, S.PickerFrameFore, S.PickerBack, FrameSingle); }

  void DrawPlain(int k) {
    const PickerEntry& e = Entry(k);
    uint8_t fore = IsDir(e) ? S.PickerDirFore : S.PickerFileFore;
    Win().PutText(Left + 1 + 13 * (Cols(k) - 1), Top + Details + Rows(k), fore, S.PickerBack,
                  JoinText({" ", PadTo(e.Name, 13)}));
  }

  void DrawField(const Text& text, uint8_t fore) {
    Win().PutText(Left + 1, Top + 1, Visible(fore, S.PickerBack), S.PickerBack,
                  CentreIn(text, static_cast<std::size_t>(13 * C)));
  }

  void DrawBar(int k) {
    const PickerEntry& e = Entry(k);
    uint8_t fore = IsDir(e) ? S.PickerDirFore : S.PickerBarFore;
    Text bar = PadTo(JoinText({std::string(1, RightTriangle), e.Name}), 13);
    bar += LeftTriangle;
    Win().PutText(Left + 1 + 13 * (Cols(k) - 1), Top + Details + Rows(k),
                  IsDir(e) ? Visible(fore, S.PickerBarBack) : fore, S.PickerBarBack, bar);
    if (!S.PickerShowDetails) return;
    if (e.Name == "..")
      DrawField(JoinText({"Directory ", ParentOf(Path)}), fore);
    else if (IsDir(e))
      DrawField(JoinText({"Directory ", Path, e.Name}), fore);
    else
      DrawField(FileDetails(e), fore);
  }

  void MoveBar(int to) {
    DrawPlain(Page.Cursor);
    Page.Cursor = static_cast<uint8_t>(to);
    DrawBar(to);
  }

  void DrawPage() {
    for (int k = 1; k <= Page.Count; ++k) DrawPlain(k);
    if (Page.Count == 0) {
      Page.Cursor = 0;
      DrawField("No File(s)", S.PickerBarFore);
      return;
    }
    Page.Cursor = (Page.Count > 1 && Path.size() > 3 && S.PickerSkipParent) ? 2 : 1;
    DrawBar(Page.Cursor);
  }

  // Fills the page from the search: a new one on page 1, else the running
  // one goes on where it stopped.
  void ReadOnePage() {
    Page.Count = 0;
    // The search pattern is handed straight to the search, not kept as a
    // text: cut at 255 characters, a long Path would lose its mask.
    if (Page.Page == 1) HaveMatch = P.M_.Disk.FindFirst(Path + Mask, S.PickerSearchAttr, Search) == DosOk;
    while (Page.Count < C * R && HaveMatch) {
      PickerEntry& e = Entries[Page.Count];
      e.Name = Search.Name;
      e.Size = Search.Size;
      e.Time = Search.Time;
      e.Attr = Search.Attr;
      HaveMatch = P.M_.Disk.FindNext(Search) == DosOk;
      if (e.Name != ".") ++Page.Count;
    }
    Page.More = HaveMatch;
  }

  void ReadPage(int16_t p) {
    DrawBox();
    Win().PutText(Left + 1, Top, S.PickerDirFore, S.PickerBack, "Reading Directory...");
    std::fill(Entries.begin(), Entries.end(), PickerEntry{});
    if (p < Page.Page) {
      Page.Page = 1;
      for (int16_t i = 1; i < p; ++i) {
        ReadOnePage();
        ++Page.Page;
      }
    }
    Page.Page = p;
    ReadOnePage();
    Win().PutText(Left + 1, Top, S.PickerFrameFore, S.PickerBack, WinKit::RepeatChar(20, HorizontalLine));
    Text title = JoinText({" Directory ", Path, Mask, " "});
    if (static_cast<int>(title.size()) >= Right - Left) title = JoinText({" ", Mask, " "});
    Win().PutText(Left + 1, Top, S.PickerFrameFore, S.PickerBack, title);
    DrawPage();
    Text help = " Esc-quit";
    if (Page.Count > 0) help += JoinText({"  ", std::string(1, LeftTriangle), std::string(1, LowerRightCorner), " to select "});
    if (Page.Page > 1) help += "  PgUp ";
    if (Page.More) help += "  PgDn ";
    if (static_cast<int>(help.size()) < Right - Left) Win().PutText(Left + 1, Bottom, S.PickerFrameFore, S.PickerBack, help);
  }

  // Bar movement by the cursor keys, in entry numbers.
  int Up(int c, int n) const {
    if (c > C) return c - C;
    int t = c == 1 ? C * R : (c - 1) + C * (R - 1);
    while (t > n) t -= C;
    return t <= 0 ? n : t;
  }
  int Down(int c, int n) const {
    if (c + C <= n) return c + C;
    int t = c % C == 0 ? 1 : (c - 1) % C + 2;
    return t > n ? 1 : t;
  }

  // Makes the directory under the bar current and lists it from page 1 with
  // every entry shown.
  void Enter(const PickerEntry& e) {
    if (P.M_.Disk.ChangeDir(e.Name) != DosOk) {
      // Gone or unreadable since it was listed: the listing stays as it is.
      P.Keys_.Beep();
      return;
    }
    Path = P.M_.Disk.CurrentDir(0);
    if (Path.empty() || Path.back() != '\\') Path = JoinText({Path, "\\"});
    Mask = "*.*";
    ReadPage(1);
  }
};

void DirectoryPicker::InitPicker() {
  Settings = PickerSettings{};
  if (Win_.ScreenSegment == 0xB000) {
    Settings.PickerFrameFore = 15;
    Settings.PickerBack = 0;
    Settings.PickerFileFore = 15;
    Settings.PickerDirFore = 7;
    Settings.PickerBarFore = 0;
    Settings.PickerBarBack = 7;
  }
  Keys_.MouseDeadZone = 3;
}

Text DirectoryPicker::PickFile(Text& path, const Text& mask) {
  if (path.empty() || path.back() != '\\') path = JoinText({path, "\\"});
  if (path.back() != '\\') return {};  // no room left for the backslash
  bool driveRoot = path.size() == 3 && path[1] == ':';
  if (M_.Disk.ChangeDir(driveRoot ? path : path.substr(0, path.size() - 1)) != DosOk) return {};
  if (M_.HeapFree < MinHeapFree) return {};

  Call c(*this, path, mask);
  c.CorrectSettings();
  c.ReadPage(1);
  const Text escResult(1, static_cast<char>(KeyEsc));
  for (;;) {
    uint8_t code = Keys_.ReadKeyCode();
    bool button = code == MouseLeftButton || code == MouseRightButton;
    if (button) Keys_.WaitMouseRelease();
    bool quit = (code == KeyEsc || code == MouseRightButton) && Settings.PickerAllowEsc;
    int n = c.Page.Count, cur = c.Page.Cursor;
    if (n == 0) {
      if (code == KeyEnter || code == MouseLeftButton || quit) return escResult;
      continue;
    }
    switch (code) {
      case KeyUp: c.MoveBar(c.Up(cur, n)); break;
      case KeyDown: c.MoveBar(c.Down(cur, n)); break;
      case KeyLeft: c.MoveBar(cur > 1 ? cur - 1 : n); break;
      case KeyRight: c.MoveBar(cur < n ? cur + 1 : 1); break;
      case MouseUp:
        if (cur > c.C) c.MoveBar(cur - c.C);
        break;
      case MouseDown:
        if (cur + c.C <= n) c.MoveBar(cur + c.C);
        break;
      case MouseLeft:
        if ((cur - 1) % c.C != 0) c.MoveBar(cur - 1);
        break;
      case MouseRight:
        if (cur % c.C != 0 && cur < n) c.MoveBar(cur + 1);
        break;
      case KeyPgUp:
        if (c.Page.Page > 1) c.ReadPage(static_cast<int16_t>(c.Page.Page - 1));
        break;
      case KeyPgDn:
        if (c.Page.More) c.ReadPage(static_cast<int16_t>(c.Page.Page + 1));
        break;
      case KeyEnter:
      case MouseLeftButton: {
        PickerEntry e = c.Entry(cur);
        if (!IsDir(e)) return e.Name;
        c.Enter(e);
        break;
      }
      default:
        if (quit) return escResult;
        break;
    }
  }
}

}  // namespace px
