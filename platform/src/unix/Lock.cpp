#include "platform/Lock.h"

#include <pthread.h>

#include <new>

namespace platform {

class LockState {
 public:
  static pthread_mutex_t* Of(Lock& lock) noexcept {
    return std::launder(reinterpret_cast<pthread_mutex_t*>(lock.state_));
  }
  static_assert(sizeof(pthread_mutex_t) <= sizeof(Lock::state_) && alignof(pthread_mutex_t) <= 8);
};

// A default mutex cannot fail to initialise, lock or unlock when used in pairs.
Lock::Lock() noexcept { pthread_mutex_init(new (state_) pthread_mutex_t, nullptr); }

Lock::~Lock() { pthread_mutex_destroy(LockState::Of(*this)); }

void Lock::Acquire() noexcept { pthread_mutex_lock(LockState::Of(*this)); }

void Lock::Release() noexcept { pthread_mutex_unlock(LockState::Of(*this)); }

}  // namespace platform
