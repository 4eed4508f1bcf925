#pragma once
// A lock on the system's own primitive: an SRWLOCK on Windows, a pthread mutex
// elsewhere. The standard library's mutex would link a POSIX threads library into
// Mivora.dll, with imports (SuspendThread, SetThreadContext, SetSystemTime...) the
// library never calls.
#include <cstddef>

namespace platform {

class Lock {
 public:
  Lock() noexcept;
  ~Lock();
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void Acquire() noexcept;
  void Release() noexcept;

 private:
  friend class LockState;
  // Room for either system's lock object; each source checks that its own fits.
  alignas(8) unsigned char state_[64];
};

// Holds a lock for the life of a scope.
class Locked {
 public:
  explicit Locked(Lock& lock) noexcept : lock_(lock) { lock_.Acquire(); }
  ~Locked() { lock_.Release(); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  Lock& lock_;
};

}  // namespace platform
