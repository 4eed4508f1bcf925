/*
 * A mutual-exclusion lock kept as an SRWLOCK built inside the Lock object's own storage.
 */
#include "platform/Lock.h"

#include <windows.h>

#include <new>

namespace platform {

class LockState {
 public:
  // The constructor's placement new made the SRWLOCK in state_; launder makes the cast pointer
  // valid for reaching it.
  static SRWLOCK* Of(Lock& lock) noexcept { return std::launder(reinterpret_cast<SRWLOCK*>(lock.state_)); }
  static_assert(sizeof(SRWLOCK) <= sizeof(Lock::state_) && alignof(SRWLOCK) <= 8);
};

Lock::Lock() noexcept { InitializeSRWLock(new (state_) SRWLOCK); }

// An SRWLOCK holds no resource.
Lock::~Lock() = default;

// Not recursive: a second Acquire by the owning thread deadlocks.
void Lock::Acquire() noexcept { AcquireSRWLockExclusive(LockState::Of(*this)); }

void Lock::Release() noexcept { ReleaseSRWLockExclusive(LockState::Of(*this)); }

}  // namespace platform
