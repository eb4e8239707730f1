// libpng reports an error by calling back and never returning: the callback
// keeps the message and jumps back to the caller's setjmp. One place for the
// readers and writers that use libpng.
#pragma once

#include <png.h>

#include <string>

namespace px::image {

struct PngErrorState {
  std::string Message;
};

// Give these to png_create_read_struct / png_create_write_struct with a
// PngErrorState as the error pointer.
inline void PngError(png_structp png, png_const_charp msg) {
  auto* st = static_cast<PngErrorState*>(png_get_error_ptr(png));
  if (st) st->Message = msg;
  png_longjmp(png, 1);
}

// Warnings change nothing the caller sees.
inline void PngWarning(png_structp, png_const_charp) {}

}  // namespace px::image
