#pragma once
// Counts the heap allocations (malloc, calloc, realloc, aligned forms, and so every
// operator new) that the current thread makes while a CountedScope is alive. The
// bench programs replace the C allocator's entry points with counting ones that
// forward to glibc, which covers the library, libcurl and the C++ run time alike.
#include <cstdint>

namespace bench {

class CountedScope {
 public:
  CountedScope();
  ~CountedScope();
  CountedScope(const CountedScope&) = delete;
  CountedScope& operator=(const CountedScope&) = delete;
  // Allocations this thread made since the scope began.
  std::uint64_t Allocations() const;

 private:
  std::uint64_t start_;
};

}  // namespace bench
