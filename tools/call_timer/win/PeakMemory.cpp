/*
 * Asks Windows for this process's memory counters and returns the peak working set in bytes.
 */
#include "call_timer/PeakMemory.h"

#include <windows.h>

#include <psapi.h>  // needs windows.h first

namespace call_timer {

std::size_t PeakMemoryBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

}  // namespace call_timer
