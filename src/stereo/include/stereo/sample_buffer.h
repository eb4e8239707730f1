// Storage for the large sample arrays of a depth map: a buffer of a few
// megabytes or more is aligned to and advised for the kernel's huge pages,
// so filling it costs a handful of page faults instead of one per 4 kB, and
// growing a buffer leaves its new samples unset (the reader writes every one
// of them) instead of clearing them first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

namespace px::stereo {

// Raw memory for size bytes (huge-page aligned and advised when large), and
// its release with the same size. Throws std::bad_alloc.
void* AllocateSamples(std::size_t size);
void FreeSamples(void* p, std::size_t size) noexcept;

template <typename T>
struct SampleAllocator {
  using value_type = T;
  SampleAllocator() = default;
  template <typename U>
  SampleAllocator(const SampleAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(AllocateSamples(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { FreeSamples(p, n * sizeof(T)); }

  // Growing without a value leaves the samples unset; with one, as usual.
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  friend bool operator==(const SampleAllocator&, const SampleAllocator&) { return true; }
};

// One byte a sample.
using ByteSamples = std::vector<uint8_t, SampleAllocator<uint8_t>>;

}  // namespace px::stereo
