// The directory file picker: a framed grid of the entries of a directory
// that match a mask, one page at a time, with a bar moved by keys or mouse.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos.h"
#include "platform/text.h"
#include "tui/key_input.h"
#include "tui/win_kit.h"

namespace px {

struct PickerSettings {
  uint8_t PickerLeft = 15;
  uint8_t PickerTop = 5;
  uint8_t PickerColumns = 4;
  uint8_t PickerRows = 15;
  bool PickerShowDetails = true;
  bool PickerSkipParent = true;
  bool PickerAllowEsc = true;
  uint8_t PickerSearchAttr = 0x3F;

  uint8_t PickerFrameFore = 4;
  uint8_t PickerBack = 7;
  uint8_t PickerFileFore = 0;
  uint8_t PickerDirFore = 14;
  uint8_t PickerBarFore = 15;
  uint8_t PickerBarBack = 1;
};

// One directory entry as the search gave it.
struct PickerEntry {
  Text Name;          // 8.3 name, no directory
  int32_t Size = 0;   // bytes
  uint32_t Time = 0;  // packed DOS date and time
  uint8_t Attr = 0;   // 0x10 marks a directory
};

// The page on the screen.
struct PickerPage {
  uint8_t Cursor = 0;  // entry under the bar, 1-based
  uint8_t Count = 0;   // entries on the page
  int16_t Page = 0;    // page number, 1-based
  bool More = false;   // further entries follow this page
};

class DirectoryPicker {
 public:
  DirectoryPicker(Machine& m, WinKit& win, KeyInput& keys) : M_(m), Win_(win), Keys_(keys) {}

  PickerSettings Settings;

  // Once at start-up, after the kit and the key reader: defaults, colours by
  // the screen kind, and the mouse dead zone 3.
  void InitPicker();

  // Lets the user choose a file in Path (which gains a closing backslash and
  // follows the directories the user enters). Returns the file name, a text
  // of the single character 27 when left, or an empty text when it could not
  // run.
  Text PickFile(Text& path, const Text& mask);

  // Entries allocated for one call: 6 columns x 23 rows.
  static constexpr int MaxEntries = 6 * 23;
  // Free heap a call needs.
  static constexpr long MinHeapFree = 3036;

 private:
  // The state of one call: the page, its entries, the search, the box.
  struct Call;

  Machine& M_;
  WinKit& Win_;
  KeyInput& Keys_;
};

}  // namespace px
