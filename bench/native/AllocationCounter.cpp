#include "AllocationCounter.h"

#include <cstddef>

// glibc's own allocator, which the replacements below forward to.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);
}

namespace {

// Per thread: only the calling thread's own allocations count.
thread_local bool counting = false;
// Never reset: a scope subtracts its starting value, so 40 at the start and 52 now gives 12.
thread_local std::uint64_t allocations = 0;

inline void Count() {
  if (counting) ++allocations;
}

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
  Count();
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
  Count();
  return __libc_calloc(count, size);
}

// Counts as one allocation even when the block grows in place.
void* realloc(void* block, std::size_t size) {
  Count();
  return __libc_realloc(block, size);
}

void free(void* block) { __libc_free(block); }

void* memalign(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  Count();
  void* block = __libc_memalign(alignment, size);
  // posix_memalign reports failure through its return value and leaves *out untouched.
  if (block == nullptr) return 12;  // ENOMEM
  *out = block;
  return 0;
}

}  // extern "C"

namespace bench {

// The flag is not a depth count, so a thread should hold one scope at a time.
CountedScope::CountedScope() : start_(allocations) { counting = true; }

CountedScope::~CountedScope() { counting = false; }

std::uint64_t CountedScope::Allocations() const { return allocations - start_; }

}  // namespace bench
