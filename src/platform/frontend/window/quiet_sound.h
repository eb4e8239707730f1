// Keeps the sound libraries' own complaints (ALSA's "ALSA lib ..." lines on
// a machine without a sound card) off the terminal the window was started
// from: a missing sound device only means silence.
#pragma once

namespace px {

// Gives ALSA's library, when it is installed, an error handler that prints
// nothing. The library stays loaded until the returned handle is passed to
// ReleaseAlsa, so SDL's audio driver later finds the same, silenced, copy.
void* SilenceAlsa();
void ReleaseAlsa(void* handle);

// Points standard error at /dev/null while it lives, for the calls that open
// the sound device (other sound libraries print as well).
class StderrMuted {
 public:
  StderrMuted();
  ~StderrMuted();
  StderrMuted(const StderrMuted&) = delete;
  StderrMuted& operator=(const StderrMuted&) = delete;

 private:
  int Saved_ = -1;
};

}  // namespace px
