#include "stereo/sample_buffer.h"

#include <sys/mman.h>

#include <cstdlib>

namespace px::stereo {
namespace {

// The huge page of x86-64 and most other machines; a buffer of at least
// one is worth aligning to them.
constexpr std::size_t HugePage = std::size_t{2} << 20;

bool Large(std::size_t size) { return size >= HugePage; }

}  // namespace

void* AllocateSamples(std::size_t size) {
  if (!Large(size)) {
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
  }
  const std::size_t rounded = (size + HugePage - 1) / HugePage * HugePage;
  void* p = std::aligned_alloc(HugePage, rounded);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only the whole huge pages the samples fill: the part-filled last one
  // stays in small pages, so memory holds the samples and no more. Only
  // advice: where the kernel has no huge pages to give, small ones come.
  madvise(p, size / HugePage * HugePage, MADV_HUGEPAGE);
#endif
  return p;
}

void FreeSamples(void* p, std::size_t) noexcept { std::free(p); }

}  // namespace px::stereo
