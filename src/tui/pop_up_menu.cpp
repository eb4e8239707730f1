#include "tui/pop_up_menu.h"

#include <algorithm>
#include <string>

#include "platform/vga_palette.h"

namespace px {
namespace {

constexpr int MaxItems = 30;
constexpr int MaxLetterItems = 26;
constexpr std::string_view Letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint8_t MarkerChar = 16;     // right-pointing triangle
constexpr uint8_t UpperHalfBlock = 223;
constexpr uint8_t HorizontalLine = 196;
constexpr int16_t MenuDeadZone = 2;

enum Prefix : uint8_t { NoPrefix = 0, Numbers = 1, LettersPrefix = 2, FunctionKeys = 3 };

// One call's menu: the caller's record copied and adjusted, with the layout
// derived from it.
struct Layout {
  MenuRecord Menu;
  int N = 0;   // items in use
  int C = 1;   // items per row
  int W = 0;   // common item width
  int X = 0, X2 = 0, Y = 0, Y2 = 0;
  int H = 0;   // header rows
  int Style = 0;
};

int WidthAllowance(int style) {
  if (style == 0) return 0;
  if (style <= 4) return 2;
  if (style == 5) return 1;
  return 3;
}

int FrameRows(int style) {
  if (style == 0) return 0;
  if (style <= 5) return 2;
  return 3;
}

bool HasShadow(int style) { return style >= 5; }

std::string Number(int n) { return std::to_string(n); }

Layout Prepare(const MenuRecord& record, int16_t& choice) {
  Layout l;
  l.Menu = record;
  MenuRecord& m = l.Menu;
  l.N = std::clamp<int>(m.ItemCount, 0, MaxItems);
  int n = l.N;

  // Hot-key prefixes, and the columns (never more than there are items, so
  // that the layout and the wrap of KeyUp stay inside the menu).
  l.C = std::max<int>(m.Columns, 1);
  l.C = std::min(l.C, std::max(n, 1));
  if (n == 10 && m.PrefixStyle == Numbers) m.PrefixStyle = FunctionKeys;
  if (n > 10 && (m.PrefixStyle == Numbers || m.PrefixStyle == FunctionKeys)) m.PrefixStyle = LettersPrefix;
  if (m.PrefixStyle > FunctionKeys || n > MaxLetterItems) m.PrefixStyle = NoPrefix;
  for (int i = 1; i <= n; ++i) {
    std::string prefix;
    switch (m.PrefixStyle) {
      case Numbers: prefix = Number(i) + " "; break;
      case LettersPrefix: prefix = std::string(1, Letters[static_cast<std::size_t>(i - 1)]) + " "; break;
      case FunctionKeys:
        if (n < 10) prefix = "F" + Number(i) + " ";
        else prefix = i < 10 ? "F" + Number(i) + "  " : "F10 ";
        break;
      default: break;
    }
    m.Items[static_cast<std::size_t>(i)] = JoinText({prefix, m.Items[static_cast<std::size_t>(i)]});
  }

  int w = 0;
  for (int i = 1; i <= n; ++i) w = std::max(w, static_cast<int>(m.Items[static_cast<std::size_t>(i)].size()));

  l.Style = m.BoxStyle <= 9 ? m.BoxStyle : 0;
  int b = WidthAllowance(l.Style);
  int margin = m.Margin;
  int a = 79 - 2 * margin - b;

  // Fit the columns into the available width: first by cutting the items by
  // up to three characters, then by dropping columns.
  int c = l.C;
  if (c * (w + 1) > a) {
    if (c * (w - 2) <= a) {
      w = a / c - 1;
    } else {
      while (c > 0 && c * (w + 1) > a) --c;
      if (c == 0) {
        w = a - 1;
        c = 1;
      }
    }
  }
  w = std::max(w, 0);
  l.C = c;
  l.W = w;
  for (int i = 1; i <= n; ++i) {
    Text& t = m.Items[static_cast<std::size_t>(i)];
    t.resize(static_cast<std::size_t>(w), ' ');
  }

  // Horizontal placement. The box never starts left of column 1.
  int s = 2 * margin + c * (w + 1) + b;
  int x = m.BoxLeft == 0 ? (80 - s) / 2 : m.BoxLeft;
  if (x + s < 80) {
    l.X2 = x + s;
  } else {
    l.X2 = 80;
    x = 81 - s;
  }
  if (x < 1) {
    x = 1;
    l.X2 = std::min(80, x + s);
  }
  l.X = x;

  // Vertical placement; a menu too tall for the screen keeps the items
  // whose rows fit.
  int frameRows = FrameRows(l.Style);
  int h = (m.Title.empty() ? 0 : 1) + (m.Subtitle.empty() ? 0 : 1);
  if (h > 0) ++h;
  if (l.Style == 5) ++h;
  l.H = h;
  int rows = (n + c - 1) / c;
  int extra = h > 0 ? 1 : 0;
  int t = frameRows + rows + h + extra;
  if (t > 25) {
    n = std::min(n, c * (25 - frameRows - h - extra));
    t = 25;
  }
  l.N = n;
  int y = m.BoxTop == 0 ? (25 - t) / 2 + 1 : m.BoxTop;
  int shadowRow = HasShadow(l.Style) ? 1 : 0;
  if (y + t - 1 <= 25) {
    l.Y2 = y + t - 1 - shadowRow;
  } else {
    l.Y2 = 25 - shadowRow;
    y = 26 - t;
  }
  l.Y = y;

  // A first choice outside the menu starts on item 1.
  if (choice < 1 || choice > n) choice = 1;
  return l;
}

void DrawItem(WinKit& win, const Layout& l, int i, bool selected) {
  const MenuRecord& m = l.Menu;
  int c = i % l.C;
  if (c == 0) c = l.C;
  int r = (i + l.C - 1) / l.C;
  int row = l.Y + r + l.H - (l.Style == 0 ? 1 : 0);
  int col = l.X + m.Margin + (c - 1) * (l.W + 1) + 1 + (l.Style != 0 ? 1 : 0);
  const Text& text = m.Items[static_cast<std::size_t>(i)];
  if (selected) {
    win.PutText(col, row, m.HiFore, m.HiBack, text);
    win.PutText(col - 1, row, m.FrameFore, m.HiBack, Text(1, static_cast<char>(MarkerChar)));
  } else {
    win.PutText(col, row, m.LoFore, m.LoBack, text);
    win.PutText(col - 1, row, m.LoFore, m.LoBack, " ");
  }
}

void Draw(WinKit& win, const Layout& l, int choice) {
  const MenuRecord& m = l.Menu;
  win.ClearRect(l.X, l.Y, l.X2, l.Y2, m.LoFore, m.LoBack);
  if (HasShadow(l.Style) && l.X > 1) {
    for (int row = l.Y + 1; row <= l.Y2 + 1; ++row) win.PutText(l.X - 1, row, m.LoFore, vga::Black, " ");
    win.PutText(l.X, l.Y2 + 1, m.LoFore, vga::Black, WinKit::RepeatChar(l.X2 - l.X - 1, ' '));
  }
  if (l.Style >= 1 && l.Style <= 4) {
    win.DrawFrame(l.X, l.Y, l.X2, l.Y2, m.FrameFore, m.LoBack, static_cast<uint8_t>(l.Style));
  } else if (l.Style == 5) {
    int span = l.X2 - l.X + 1;
    win.PutText(l.X, l.Y, m.FrameFore, m.LoBack, WinKit::RepeatChar(span, UpperHalfBlock));
    win.PutText(l.X, l.Y + l.H - 1, m.FrameFore, m.LoBack, WinKit::RepeatChar(span, HorizontalLine));
  } else if (l.Style >= 6) {
    win.DrawFrame(l.X, l.Y, l.X2, l.Y2, m.FrameFore, m.LoBack, static_cast<uint8_t>(l.Style - 5));
  }
  int titleRow = l.Y + (l.Style != 0 ? 1 : 0);
  win.PutTextBetween(l.X, l.X2, titleRow, m.HiFore, m.LoBack, m.Title);
  win.PutTextBetween(l.X, l.X2, l.H == 2 ? titleRow : titleRow + 1, m.HiFore, m.LoBack, m.Subtitle);
  for (int i = 1; i <= l.N; ++i) DrawItem(win, l, i, false);
  DrawItem(win, l, choice, true);
}

// The item a navigation code moves the bar to, or 0 when the code is not a
// move. Hot keys and the closing codes are handled by the caller.
int MoveFor(uint8_t code, int sel, int n, int c) {
  switch (code) {
    case KeyDown: {
      int to = sel + c;
      if (to > n) to = sel % c + 1;
      return to <= n ? to : 1;
    }
    case KeyUp: {
      int to = sel - c;
      if (to < 1) {
        int t = (n / c) * c - c + sel - 1;
        to = t + c <= n ? t + c : t;
      }
      return to >= 1 && to <= n ? to : n;
    }
    case KeyLeft: return sel - 1 < 1 ? n : sel - 1;
    case KeyRight:
    case KeySpace: return sel + 1 > n ? 1 : sel + 1;
    case KeyHome: return 1;
    case KeyEnd: return n;
    case MouseDown: return sel + c <= n ? sel + c : sel;
    case MouseUp: return sel - c >= 1 ? sel - c : sel;
    case MouseLeft: return sel >= 2 && sel % c != 1 ? sel - 1 : sel;
    case MouseRight: return sel + 1 <= n && sel % c != 0 ? sel + 1 : sel;
    default: return 0;
  }
}

// The item a hot key stands for under the prefix style, or 0.
int HotKeyItem(uint8_t code, uint8_t style) {
  if (style == FunctionKeys && code >= KeyF1 && code <= KeyF10) return code - KeyF1 + 1;
  if ((style == Numbers || style == FunctionKeys) && code >= '1' && code <= '9') return code - '0';
  if (style == LettersPrefix && code >= 'A' && code <= 'Z') return code - 'A' + 1;
  return 0;
}

}  // namespace

void ShowMenu(WinKit& win, KeyInput& keys, const MenuRecord& menu, bool keepScreen, int16_t& choice,
              int16_t& cancelled) {
  Layout l = Prepare(menu, choice);
  cancelled = 1;
  if (l.N < 1) return;  // nothing to choose from

  Machine& m = win.Host();
  std::array<Cell, TextScreen::CellCount> saved{};
  if (keepScreen) saved = m.Screen.Cells();

  int sel = choice;
  Draw(win, l, sel);
  keys.MouseDeadZone = MenuDeadZone;

  uint8_t code = 0;
  for (;;) {
    // Keys typed while the bar moved are dropped, so that a held key moves
    // it one step per pass instead of piling up.
    while (keys.KeyWaiting()) (void)keys.ReadKeyCode();
    cancelled = 1;
    code = keys.ReadKeyCode();

    int to = MoveFor(code, sel, l.N, l.C);
    bool done = false;
    if (to == 0) {
      if (code == KeyEnter || code == MouseLeftButton) {
        cancelled = 0;
        done = true;
      } else if (code == KeyEsc || code == MouseRightButton) {
        if (l.Menu.AllowEsc) done = true;
        else to = l.N;
      } else {
        int k = HotKeyItem(code, l.Menu.PrefixStyle);
        if (k >= 1 && k <= l.N) {
          to = k;
          cancelled = 0;
          done = true;
        }
      }
    }
    if (to != 0 && to != sel) {
      DrawItem(win, l, sel, false);
      DrawItem(win, l, to, true);
      sel = to;
    }
    if (done) break;
  }

  choice = static_cast<int16_t>(sel);
  keys.LastKey = code;
  if (keepScreen) m.Screen.SetCells(saved);
}

}  // namespace px
