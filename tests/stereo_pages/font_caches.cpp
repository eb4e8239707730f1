// Cairo and fontconfig keep the caption font in caches that live until the
// process ends; the tests empty them at the end, so the leak checker of the
// sanitizer build sees only what the page writers themselves leave behind.
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

namespace {

class FontCaches : public testing::Environment {
 public:
  void TearDown() override {
    cairo_debug_reset_static_data();
    FcFini();
  }
};

const testing::Environment* const Registered = testing::AddGlobalTestEnvironment(new FontCaches);

}  // namespace
