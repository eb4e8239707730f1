/*
 * Quiets sound errors in two ways: a silent handler set inside ALSA itself, and a scoped
 * redirection of standard error that covers whatever else prints.
 */
#include "platform/frontend/window/quiet_sound.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace px {
namespace {

// ALSA's error handler type: where, which error, then a printf format.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetHandler = int (*)(AlsaErrorHandler);

void SayNothing(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void* SilenceAlsa() {
  void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!alsa) return nullptr;
  auto set = reinterpret_cast<AlsaSetHandler>(::dlsym(alsa, "snd_lib_error_set_handler"));
  if (set) set(&SayNothing);
  return alsa;
}

void ReleaseAlsa(void* handle) {
  if (handle) ::dlclose(handle);
}

StderrMuted::StderrMuted() {
  std::fflush(stderr);
  int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  // The copy is numbered 3 or higher, so it cannot take the place of a standard stream.
  Saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (Saved_ >= 0 && ::dup2(null, STDERR_FILENO) < 0) {
    ::close(Saved_);
    Saved_ = -1;
  }
  ::close(null);
}

StderrMuted::~StderrMuted() {
  if (Saved_ < 0) return;
  // Text still buffered goes to /dev/null here, before the real standard error returns.
  std::fflush(stderr);
  ::dup2(Saved_, STDERR_FILENO);
  ::close(Saved_);
}

}  // namespace px
