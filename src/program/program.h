// One run of the program: the emulated PC and every subsystem's state. A test
// builds a fresh Program over a scripted front-end; nothing outlives it.
#pragma once

#include "program/app_state.h"
#include "program/imaging_state.h"
#include "platform/machine.h"
#include "tui/directory_picker.h"
#include "tui/key_input.h"
#include "tui/win_kit.h"

namespace px {

struct Program {
  explicit Program(Machine& m) : M(m), Win(m), Input(m), Picker(m, Win, Input) {}
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  Machine& M;
  WinKit Win;
  KeyInput Input;
  DirectoryPicker Picker;
  AppState App;
  ReaderState Reader;
  SynthState Synth;
  RenderState Render;
  PrintState Print;
};

}  // namespace px
