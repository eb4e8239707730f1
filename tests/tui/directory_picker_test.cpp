#include "tui/directory_picker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>

#include "support/scripted_frontend.h"
#include "support/faulty_host_fs.h"
#include "support/temp_dir.h"

namespace px {
namespace {
namespace fs = std::filesystem;

// The scripted front-end with a hook that runs when the program waits for
// input, before the next scripted event arrives: a test changes the disk
// there, while a screen is shown.
struct HookedFrontend : ScriptedFrontend {
  std::function<void(int wait)> OnWait;  // wait counted from 1
  int WaitNumber = 0;
  void WaitForInput(Machine& m) override {
    ++WaitNumber;
    if (OnWait) OnWait(WaitNumber);
    ScriptedFrontend::WaitForInput(m);
  }
};

// A picker on drive C mapped onto a fresh temporary directory, with the
// settings the drive prompt uses: 4 columns, 10 rows, details line. The box
// then spans columns 15..69 and rows 5..17, entries start on row 7.
struct PickerRig {
  explicit PickerRig(std::shared_ptr<HostFs> hostFs = HostFs::Real()) {
    DosConfig c;
    c.DriveC = Root.string();
    c.StartDir = Root.string();
    D = std::make_unique<Dos>(c, std::move(hostFs));
    M = std::make_unique<Machine>(Fe, *D);
    M->Pointer.Installed = true;
    Win = std::make_unique<WinKit>(*M);
    Input = std::make_unique<KeyInput>(*M);
    Picker = std::make_unique<DirectoryPicker>(*M, *Win, *Input);
    Input->InitKeyInput();
    Win->Init();
    Picker->InitPicker();
    Picker->Settings.PickerColumns = 4;
    Picker->Settings.PickerRows = 10;
  }
  void File(const std::string& rel, std::size_t size = 1) {
    fs::create_directories((Root / rel).parent_path());
    std::ofstream(Root / rel, std::ios::binary) << std::string(size, 'x');
  }
  void Files(const std::string& dir, int n) {
    for (int i = 1; i <= n; ++i) File(dir + "F" + std::to_string(100 + i) + ".RLE");
  }
  // Script: key codes as the key reader gives them; extended keys go in as
  // their scan codes.
  void Script(std::initializer_list<uint8_t> codes) {
    for (uint8_t code : codes) {
      if (code == MouseLeftButton) Fe.Click(1);
      else if (code == MouseRightButton) Fe.Click(2);
      else if (code == MouseLeft) Fe.MoveMouse(-8 * 4, 0);
      else if (code == MouseRight) Fe.MoveMouse(8 * 5, 0);
      else if (code == MouseUp) Fe.MoveMouse(0, -8 * 2);
      else if (code == MouseDown) Fe.MoveMouse(0, 8 * 2);
      else if (code > 133) Fe.Extended(static_cast<uint8_t>(code - 128));
      else Fe.Key(code);
    }
  }
  Text Pick(Text& path, const Text& mask, std::initializer_list<uint8_t> codes) {
    Script(codes);
    return Picker->PickFile(path, mask);
  }
  std::string Chars(int col, int row, int len) const {
    std::string s;
    for (int i = 0; i < len; ++i) s += static_cast<char>(M->Screen.Get(col + i, row).Ch);
    return s;
  }
  uint8_t Attr(int col, int row) const { return M->Screen.Get(col, row).Attr; }
  // The entry under the bar: the name behind the triangle of the bar.
  std::string BarName() const {
    for (int row = 7; row <= 16; ++row)
      for (int col = 16; col <= 55; col += 13)
        if (M->Screen.Get(col, row).Ch == 16) {
          std::string s = Chars(col + 1, row, 12);
          return s.substr(0, s.find(' '));
        }
    return {};
  }
  std::string KeyHelp() const {
    std::string s = Chars(16, 17, 53);
    return s.substr(0, s.find_last_not_of('\xC4') + 1);
  }
  std::string Details() const {
    std::string s = Chars(16, 6, 52);
    std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string{} : s.substr(a, b - a + 1);
  }

  test::TempDir Temp;
  fs::path Root = Temp.Path();
  HookedFrontend Fe;
  std::unique_ptr<Dos> D;
  std::unique_ptr<Machine> M;
  std::unique_ptr<WinKit> Win;
  std::unique_ptr<KeyInput> Input;
  std::unique_ptr<DirectoryPicker> Picker;
};

const Text Esc(1, '\x1b');
const std::string EnterSign = "\x11\xD9";

TEST(DirectoryPicker, EntersThePathGivingItItsBackslashOrReturnsEmptyWithoutDrawing) {
  PickerRig r;
  r.Files("DATA/", 2);
  Text path = "C:\\DATA";
  EXPECT_EQ(r.Pick(path, "*.RLE", {KeyEsc}), Esc);
  EXPECT_EQ(path, "C:\\DATA\\");
  EXPECT_EQ(r.D->CurrentDir(0), "C:\\DATA");
  EXPECT_EQ(r.Chars(15, 5, 1), "\xDA");
  EXPECT_EQ(r.Chars(69, 17, 1), "\xD9");

  Text root = "C:\\";
  EXPECT_EQ(r.Pick(root, "*.RLE", {KeyEsc}), Esc);
  EXPECT_EQ(root, "C:\\");

  struct Case {
    const char* Path;
    long Heap;
  };
  for (Case c : {Case{"C:\\NOPE", 512 * 1024}, Case{"A:\\", 512 * 1024}, Case{"C:\\DATA", 3035}}) {
    PickerRig fresh;
    fresh.Files("DATA/", 2);
    fresh.M->HeapFree = c.Heap;
    Text p = c.Path;
    std::string before = fresh.M->Screen.DumpRows();
    EXPECT_EQ(fresh.Picker->PickFile(p, "*.RLE"), "") << c.Path;
    EXPECT_EQ(fresh.M->Screen.DumpRows(), before) << c.Path;
  }
  PickerRig enough;
  enough.Files("", 1);
  enough.M->HeapFree = 3036;
  Text p = "C:\\";
  EXPECT_EQ(enough.Pick(p, "*.RLE", {KeyEnter}), "F101.RLE");
}

TEST(DirectoryPicker, SettingsAreCorrectedInPlaceAndPlaceTheBox) {
  struct Case {
    int Cols, Rows, Left, Top;
    bool Details;
    int WantCols, WantRows, WantLeft, WantTop;
  };
  const Case cases[] = {
      {4, 10, 15, 5, true, 4, 10, 15, 5},   {2, 10, 15, 5, true, 4, 10, 15, 5},
      {0, 10, 15, 5, true, 4, 10, 15, 5},   {0, 10, 15, 5, false, 6, 10, 1, 5},
      {2, 10, 15, 5, false, 2, 10, 15, 5},  {7, 0, 15, 5, true, 6, 22, 1, 1},
      {4, 23, 15, 5, false, 4, 23, 15, 1},  {4, 23, 15, 5, true, 4, 22, 15, 1},
      {4, 10, 0, 0, true, 4, 10, 13, 6},    {4, 10, 28, 14, true, 4, 10, 13, 6},
      {4, 10, 27, 13, true, 4, 10, 27, 13},
  };
  for (const Case& c : cases) {
    PickerRig r;
    PickerSettings& s = r.Picker->Settings;
    s.PickerColumns = static_cast<uint8_t>(c.Cols);
    s.PickerRows = static_cast<uint8_t>(c.Rows);
    s.PickerLeft = static_cast<uint8_t>(c.Left);
    s.PickerTop = static_cast<uint8_t>(c.Top);
    s.PickerShowDetails = c.Details;
    Text path = "C:\\";
    r.Pick(path, "*.*", {KeyEsc});
    std::string what = ::testing::PrintToString(std::vector<int>{c.Cols, c.Rows, c.Left, c.Top, c.Details});
    EXPECT_EQ(s.PickerColumns, c.WantCols) << what;
    EXPECT_EQ(s.PickerRows, c.WantRows) << what;
    EXPECT_EQ(s.PickerLeft, c.WantLeft) << what;
    EXPECT_EQ(s.PickerTop, c.WantTop) << what;
    int right = c.WantLeft + 13 * c.WantCols + 2, bottom = c.WantTop + c.WantRows + (c.Details ? 1 : 0) + 1;
    EXPECT_EQ(r.Chars(c.WantLeft, c.WantTop, 1), "\xDA") << what;
    if (right <= 80) {
      EXPECT_EQ(r.Chars(right, bottom, 1), "\xD9") << what;
    }
  }
}

TEST(DirectoryPicker, StartUpGivesDefaultsColoursByScreenAndDeadZoneThree) {
  PickerRig r;
  r.Picker->Settings.PickerRows = 3;
  r.Win->ScreenSegment = 0xB000;
  r.Picker->InitPicker();
  const PickerSettings& s = r.Picker->Settings;
  EXPECT_EQ(s.PickerRows, 15);
  EXPECT_EQ(r.Input->MouseDeadZone, 3);
  EXPECT_EQ(std::vector<int>({s.PickerFrameFore, s.PickerBack, s.PickerFileFore, s.PickerDirFore, s.PickerBarFore,
                              s.PickerBarBack}),
            std::vector<int>({15, 0, 15, 7, 0, 7}));
  // Monochrome pairs that would be one colour twice are shown inverted.
  r.File("SUB/A.RLE");
  Text path = "C:\\";
  r.Pick(path, "*.*", {KeyEsc});
  EXPECT_EQ(r.Attr(17, 7), WinKit::ComposeAttribute(0, 7)) << "the bar over a directory";
  path = "C:\\SUB";
  r.Pick(path, "*.*", {KeyRight, KeyEsc});
  EXPECT_EQ(r.Attr(r.Chars(16, 6, 52).find('A') + 16, 6), WinKit::ComposeAttribute(15, 0)) << "details of a file";
}

TEST(DirectoryPicker, BarStartsOnEntryOneInARootAndOnEntryTwoElsewhereOnEveryPage) {
  PickerRig r;
  r.Files("", 3);
  r.Files("SUB/", 45);  // ".." and 45 files: two pages
  Text path = "C:\\";
  r.Script({KeyEsc});
  r.Picker->PickFile(path, "*.*");
  EXPECT_EQ(r.BarName(), "F101.RLE");

  path = "C:\\SUB\\";
  r.Script({KeyPgDn, KeyPgDn, KeyEsc});  // the second PgDn: nothing more, ignored
  r.Picker->PickFile(path, "*.*");
  EXPECT_EQ(r.BarName(), "F141.RLE") << "entry 2 of page 2";

  path = "C:\\SUB\\";
  EXPECT_EQ(r.Pick(path, "*.*", {KeyEnter}), "F101.RLE");
}

TEST(DirectoryPicker, PagingAtExactlyAPageAndOneMore) {
  PickerRig r;
  r.Files("FULL/", 40);
  r.Files("MORE/", 41);
  Text path = "C:\\FULL";
  EXPECT_EQ(r.Pick(path, "*.RLE", {KeyPgDn, KeyEsc}), Esc);
  EXPECT_EQ(r.KeyHelp(), " Esc-quit  " + EnterSign + " to select ");
  EXPECT_EQ(r.Chars(55, 16, 14), " F140.RLE     ") << "the last entry, still on page 1";

  path = "C:\\MORE";
  r.Script({KeyEsc});
  r.Picker->PickFile(path, "*.RLE");
  EXPECT_EQ(r.KeyHelp(), " Esc-quit  " + EnterSign + " to select   PgDn ");

  r.Script({KeyPgDn, KeyEsc});
  r.Picker->PickFile(path, "*.RLE");
  EXPECT_EQ(r.KeyHelp(), " Esc-quit  " + EnterSign + " to select   PgUp ");
  EXPECT_EQ(r.Chars(16, 7, 14), "\x10" "F141.RLE    \x11");
  EXPECT_EQ(r.Chars(30, 7, 13), std::string(13, ' ')) << "one entry only";

  // PgUp reads page 1 again from the start of the directory: a file added
  // while page 2 is shown, and sorting first, is there.
  r.Fe.OnWait = [&](int wait) {
    if (wait == 2) r.File("MORE/A000.RLE");
  };
  r.Fe.WaitNumber = 0;
  r.Script({KeyPgDn, KeyPgUp, KeyEnter});
  EXPECT_EQ(r.Picker->PickFile(path, "*.RLE"), "F101.RLE") << "the bar on entry 2";
  EXPECT_EQ(r.Chars(16, 7, 14), " A000.RLE    \x10");
  EXPECT_EQ(r.KeyHelp(), " Esc-quit  " + EnterSign + " to select   PgDn ");
}

TEST(DirectoryPicker, TitleAndKeyHelpOfAnEmptyPage) {
  PickerRig r;
  r.File("NOTES.TXT");
  Text path = "C:\\";
  r.Script({'x', KeyLeft, KeyEnter});
  EXPECT_EQ(r.Picker->PickFile(path, "*.RLE"), Esc);
  EXPECT_TRUE(r.Fe.Empty()) << "other keys are read over";
  EXPECT_EQ(r.Chars(16, 5, 21), " Directory C:\\*.RLE \xC4");
  EXPECT_EQ(r.KeyHelp(), " Esc-quit");
  EXPECT_EQ(r.Details(), "No File(s)");
  EXPECT_EQ(r.Attr(37, 6), WinKit::ComposeAttribute(15, 7));
  EXPECT_EQ(r.BarName(), "");

  // Without Esc allowed only Enter and the left button end it.
  r.Picker->Settings.PickerAllowEsc = false;
  r.Script({KeyEsc, MouseRightButton, MouseLeftButton});
  EXPECT_EQ(r.Picker->PickFile(path, "*.RLE"), Esc);
  EXPECT_TRUE(r.Fe.Empty());

  // A title that does not fit between the corners is the mask alone.
  std::string deep = "AAAAAAAA/BBBBBBBB/CCCCCCCC/DDDDDDDD/EEEEEEEE";
  fs::create_directories(r.Root / deep);
  Text longPath = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE";
  r.Script({KeyEnter});
  r.Picker->PickFile(longPath, "*.RLE");
  EXPECT_EQ(r.Chars(16, 5, 9), " *.RLE \xC4\xC4");
}

TEST(DirectoryPicker, ArrowsAndMouseMovesInAGridWithAnIncompleteLastRow) {
  // 7 entries in 4 columns:   1 2 3 4
  //                           5 6 7
  struct Case {
    std::vector<uint8_t> Codes;
    int Want;
  };
  const std::vector<Case> cases = {
      {{KeyLeft}, 7},  {{MouseLeft}, 1},       {{KeyRight}, 2},           {{KeyLeft, KeyRight}, 1},
      {{KeyUp}, 4},    {{KeyRight, KeyUp}, 5}, {{KeyDown}, 5},            {{KeyDown, KeyDown}, 2},
      {{KeyRight, KeyRight, KeyRight, KeyDown}, 1},  // from the last column back to entry 1
      {{KeyLeft, KeyDown}, 4},                       // 7: nothing below, top of the next column
      {{KeyLeft, KeyUp}, 3},                         {{KeyDown, KeyUp}, 1},
      {{KeyLeft, KeyLeft, KeyDown}, 3},              // 6: to the top of column 3
      {{MouseRight, MouseRight, MouseRight, MouseRight}, 4},  // nothing in the last column
      {{MouseDown, MouseDown}, 5},                   {{MouseUp}, 1},
      {{KeyLeft, MouseRight}, 7},                    // nothing on the last entry
      {{KeyRight, MouseLeft}, 1},
  };
  for (const Case& c : cases) {
    PickerRig r;
    r.Files("", 7);
    for (uint8_t code : c.Codes) r.Script({code});
    r.Script({KeyEnter});
    Text path = "C:\\";
    Text got = r.Picker->PickFile(path, "*.RLE");
    std::string keys;
    for (uint8_t code : c.Codes) keys += std::to_string(code) + " ";
    EXPECT_EQ(got, "F10" + std::to_string(c.Want) + ".RLE") << keys;
  }
}

TEST(DirectoryPicker, DetailsLineOfAFileAndOfDirectories) {
  PickerRig r;
  r.File("PICS/FACE.RLE", 512);
  fs::create_directories(r.Root / "PICS/INNER");
  std::tm tm{};
  tm.tm_year = 93;
  tm.tm_mon = 2;
  tm.tm_mday = 5;
  tm.tm_hour = 9;
  tm.tm_min = 7;
  tm.tm_isdst = -1;
  fs::last_write_time(r.Root / "PICS/FACE.RLE",
                      fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(std::mktime(&tm))));
  Text path = "C:\\PICS\\";
  // Listing: ..  FACE.RLE  INNER; the bar starts on FACE.RLE.
  r.Script({KeyEsc});
  r.Picker->PickFile(path, "*.*");
  EXPECT_EQ(r.Details(), "FACE.RLE  512  5-3-93  9:7");
  EXPECT_EQ(r.Chars(16, 6, 13), std::string(13, ' ')) << "centred in 52 characters";
  EXPECT_EQ(r.Attr(29, 6), WinKit::ComposeAttribute(15, 7));
  EXPECT_EQ(r.Chars(16, 7, 27), " ..          \x10" "FACE.RLE    \x11");
  EXPECT_EQ(r.Attr(16, 7), WinKit::ComposeAttribute(14, 7));
  EXPECT_EQ(r.Attr(30, 7), WinKit::ComposeAttribute(15, 1));

  r.Script({KeyLeft, KeyEsc});
  r.Picker->PickFile(path, "*.*");
  EXPECT_EQ(r.Details(), "Directory C:\\");
  r.Script({KeyRight, KeyEsc});
  r.Picker->PickFile(path, "*.*");
  EXPECT_EQ(r.Details(), "Directory C:\\PICS\\INNER");
  EXPECT_EQ(r.Attr(43, 7), WinKit::ComposeAttribute(14, 1)) << "the bar over a directory";
}

TEST(DirectoryPicker, EnteringDirectoriesListsEverythingFromThen) {
  PickerRig r;
  r.File("TOP.RLE");
  r.File("SUB.RLE/INSIDE.TXT");
  r.File("SUB.RLE/PIC.RLE");
  r.File("PLAIN/X.RLE");
  Text path = "C:\\";
  // Root with *.RLE: SUB.RLE (a directory whose name matches) and TOP.RLE;
  // PLAIN does not match. Enter SUB.RLE, then INSIDE.TXT (entry 2).
  r.Script({KeyEnter, KeyEnter});
  EXPECT_EQ(r.Picker->PickFile(path, "*.RLE"), "INSIDE.TXT");
  EXPECT_EQ(path, "C:\\SUB.RLE\\");
  EXPECT_EQ(r.D->CurrentDir(0), "C:\\SUB.RLE");
  EXPECT_EQ(r.Chars(16, 5, 25), " Directory C:\\SUB.RLE\\*.*");

  // Up again through "..": the root now lists every entry.
  path = "C:\\";
  r.Script({KeyEnter, KeyLeft, KeyEnter, KeyEnter, KeyEnter});
  EXPECT_EQ(r.Picker->PickFile(path, "*.RLE"), "X.RLE");
  EXPECT_EQ(path, "C:\\PLAIN\\");
}

TEST(DirectoryPicker, VanishedAndUnreadableDirectoriesDoNotBreakIt) {
  auto faulty = std::make_shared<FaultyHostFs>();
  PickerRig r(faulty);
  r.File("A.RLE");
  r.File("GONE/X.RLE");
  r.File("LOCKED/Y.RLE");
  r.File("SUB/Z.RLE");
  faulty->Unreadable.insert((r.Root / "LOCKED").string());
  Text path = "C:\\LOCKED";
  EXPECT_EQ(r.Picker->PickFile(path, "*.RLE"), "") << "cannot be entered";

  // Listing A.RLE GONE LOCKED SUB. GONE is removed while it is shown; Enter
  // on it, and on LOCKED, beeps and leaves the listing as it is.
  path = "C:\\";
  r.Fe.OnWait = [&](int wait) {
    if (wait == 2) fs::remove_all(r.Root / "GONE");
  };
  r.Fe.WaitNumber = 0;
  r.Script({KeyRight, KeyEnter, KeyRight, KeyEnter, KeyLeft, KeyLeft, KeyEnter});
  EXPECT_EQ(r.Picker->PickFile(path, "*.*"), "A.RLE");
  EXPECT_EQ(r.Fe.Beeps, 2);
  EXPECT_EQ(path, "C:\\");

  // The directory shown is removed, and a file in it, before the user picks
  // it: the picker gives the listed name (opening it then fails), and ".."
  // still leads out.
  path = "C:\\SUB";
  r.Fe.OnWait = [&](int wait) {
    if (wait == 1) fs::remove_all(r.Root / "SUB");
  };
  r.Fe.WaitNumber = 0;
  r.Script({KeyEnter});
  EXPECT_EQ(r.Picker->PickFile(path, "*.*"), "Z.RLE");
  EXPECT_FALSE(r.D->OpenRead("Z.RLE"));
  r.File("SUB/Z.RLE");
  path = "C:\\SUB";
  r.Fe.WaitNumber = 0;
  r.Script({KeyLeft, KeyEnter, KeyEnter});
  EXPECT_EQ(r.Picker->PickFile(path, "*.*"), "A.RLE");
  EXPECT_EQ(path, "C:\\");
  EXPECT_EQ(r.KeyHelp().substr(0, 9), " Esc-quit");
  r.Fe.OnWait = nullptr;
}

}  // namespace
}  // namespace px

namespace px {
namespace {

TEST(DirectoryPicker, ADirectoryNearThePathLimitStillListsItsMatchingFiles) {
  PickerRig rig;
  // 27 levels of 8-character names and one of 5: C:\ and 27 x 9 + 6
  // characters, 252 in all.
  std::string rel;
  for (int i = 0; i < 27; ++i) rel += "DEEPNAME/";
  rig.File(rel + "SHORT/FACE.RLE");
  Text path = "C:\\";
  for (int i = 0; i < 27; ++i) path += "DEEPNAME\\";
  path += "SHORT\\";
  ASSERT_EQ(path.size(), 252u);
  // The path and the mask are longer than a text together; the search
  // must still see the mask.
  EXPECT_EQ(rig.Pick(path, "*.RLE", {KeyEnter}), "FACE.RLE");
}

}  // namespace
}  // namespace px
