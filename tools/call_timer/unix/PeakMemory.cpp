#include "call_timer/PeakMemory.h"

#include <sys/resource.h>

namespace call_timer {

std::size_t PeakMemoryBytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // Linux counts in KiB
}

}  // namespace call_timer
