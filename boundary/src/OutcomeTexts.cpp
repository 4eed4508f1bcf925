#include "boundary/OutcomeTexts.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <unordered_map>
#include <utility>
#include <vector>

#include "boundary/HostString.h"
#include "platform/Lock.h"

namespace boundary {
namespace {

// Texts looked at by each call for a count the host has brought to 0. A call adds
// one text and checks this many, a freed one included, so the sweep's cursor moves
// about seven places per call: a round over S texts takes S/7 calls and leaves as
// many new ones, and the texts released but not yet freed stay near a sixth of
// those the host keeps, plus a few. The cost of a call does not grow with them.
constexpr std::size_t kChecksPerCall = 8;

std::atomic_ref<std::int32_t> CountOf(const void* text) { return std::atomic_ref(HeaderOf(text)->ref_count); }

// The start of the allocation behind one of the library's outcome texts.
void* BlockOf(char16_t* text) { return reinterpret_cast<unsigned char*>(text) - kOutcomeHeaderBytes; }

// Storage for the index's nodes, kept when a node is freed and handed out again:
// each call adds a text and frees one, so once the host's texts have all been seen
// the index allocates nothing. Used only under the registry's lock.
class NodePool {
 public:
  NodePool() = default;
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;
  ~NodePool() {
    while (free_ != nullptr) ::operator delete(std::exchange(free_, free_->next));
  }

  void* Take(std::size_t bytes) {
    if (bytes != nodeBytes_ || free_ == nullptr) {
      if (nodeBytes_ == 0) nodeBytes_ = bytes;
      return ::operator new(std::max(bytes, sizeof(Free)));
    }
    return std::exchange(free_, free_->next);
  }

  void Give(void* block, std::size_t bytes) {
    if (bytes != nodeBytes_) {
      ::operator delete(block);
      return;
    }
    free_ = new (block) Free{free_};
  }

 private:
  struct Free {
    Free* next;
  };
  std::size_t nodeBytes_ = 0;  // single objects of this size are kept; anything else goes back at once
  Free* free_ = nullptr;
};

// The allocator of the index: single nodes through the pool, bucket arrays straight.
template <class T>
struct PooledAllocator {
  using value_type = T;
  NodePool* pool;

  explicit PooledAllocator(NodePool* p) noexcept : pool(p) {}
  template <class U>
  PooledAllocator(const PooledAllocator<U>& other) noexcept : pool(other.pool) {}

  T* allocate(std::size_t n) {
    if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
    return static_cast<T*>(pool->Take(sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept {
    if (n != 1) {
      ::operator delete(block);
    } else {
      pool->Give(block, sizeof(T));
    }
  }
  template <class U>
  bool operator==(const PooledAllocator<U>& other) const noexcept {
    return pool == other.pool;
  }
};

// Every outcome text handed out and not yet freed. A text leaves it when the host
// passes it back in Retorno holding its last reference, or when a later call's
// sweep finds that the host has brought its count to 0. Unloading the library
// destroys this registry and with it the storage of every text still out.
class OutcomeRegistry {
 public:
  ~OutcomeRegistry() {
    for (char16_t* text : texts_) std::free(BlockOf(text));
  }

  // Stores a fresh copy of text in *retorno, gives up the reference the previous
  // value held, and frees a few texts the host has released. A failure (out of
  // memory) leaves Retorno as it was.
  void Replace(char16_t** retorno, std::u16string_view text) {
    char16_t* fresh = Allocate(text);
    platform::Locked locked(lock_);
    try {
      texts_.push_back(fresh);
      try {
        slots_.emplace(fresh, texts_.size() - 1);
      } catch (...) {
        texts_.pop_back();
        throw;
      }
    } catch (...) {
      std::free(BlockOf(fresh));
      throw;
    }
    char16_t* previous = *retorno;
    *retorno = fresh;
    // The previous value first: its count may be 0 already, and the sweep would free it.
    Release(previous);
    Sweep();
  }

  std::size_t Size() {
    platform::Locked locked(lock_);
    return texts_.size();
  }

 private:
  static char16_t* Allocate(std::u16string_view text) {
    const std::size_t bytes = kOutcomeHeaderBytes + (text.size() + 1) * sizeof(char16_t);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (block == nullptr) throw std::bad_alloc();
    if constexpr (kOutcomeHeaderBytes > sizeof(HostStringHeader)) {
      std::memset(block, 0, kOutcomeHeaderBytes - sizeof(HostStringHeader));  // the padding
    }
    auto* header = reinterpret_cast<HostStringHeader*>(block + kOutcomeHeaderBytes - sizeof(HostStringHeader));
    header->code_page = kUtf16CodePage;
    header->element_size = sizeof(char16_t);
    header->ref_count = 1;
    header->length = static_cast<std::int32_t>(text.size());
    auto* units = reinterpret_cast<char16_t*>(block + kOutcomeHeaderBytes);
    if (!text.empty()) std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
    units[text.size()] = u'\0';
    return units;
  }

  // Gives up the reference held in a Retorno value. A text of the library's is
  // freed when that was its last one; a foreign text loses the reference only when
  // another holder remains (count 2 or more), and is never freed.
  void Release(char16_t* text) {
    if (text == nullptr) return;
    const auto found = slots_.find(text);
    auto count = CountOf(text);
    std::int32_t seen = count.load(std::memory_order_acquire);
    // Compare-and-swap, not a plain decrement: another holder may give up its
    // reference at the same moment, and a count must never be taken below 1 here.
    while (seen >= 2) {
      if (count.compare_exchange_weak(seen, seen - 1, std::memory_order_acq_rel)) return;
    }
    if (found != slots_.end()) Forget(found->second);  // the variable held the last reference
  }

  // Checks the next few texts, round-robin, and frees those the host has released;
  // fewer texts than that are each checked once.
  void Sweep() {
    const std::size_t checks = std::min(kChecksPerCall, texts_.size());
    for (std::size_t checked = 0; checked < checks && !texts_.empty(); ++checked) {
      if (cursor_ >= texts_.size()) cursor_ = 0;
      if (CountOf(texts_[cursor_]).load(std::memory_order_acquire) <= 0) {
        Forget(cursor_);  // the last text moves here and is checked next
      } else {
        ++cursor_;
      }
    }
  }

  // Frees the text at slot and fills the hole with the last one.
  void Forget(std::size_t slot) {
    char16_t* text = texts_[slot];
    slots_.erase(text);
    if (slot + 1 != texts_.size()) {
      texts_[slot] = texts_.back();
      slots_.find(texts_[slot])->second = slot;
    }
    texts_.pop_back();
    std::free(BlockOf(text));
  }

  using SlotAllocator = PooledAllocator<std::pair<const void* const, std::size_t>>;

  platform::Lock lock_;
  std::vector<char16_t*> texts_;  // in sweep order
  NodePool pool_;                 // before slots_, which gives its nodes back to it
  // text -> its index in texts_
  std::unordered_map<const void*, std::size_t, std::hash<const void*>, std::equal_to<const void*>, SlotAllocator>
      slots_{16, std::hash<const void*>(), std::equal_to<const void*>(), SlotAllocator(&pool_)};
  std::size_t cursor_ = 0;  // next text the sweep checks
};

OutcomeRegistry& Registry() {
  static OutcomeRegistry registry;
  return registry;
}

}  // namespace

void AssignRetorno(char16_t** retorno, std::u16string_view text) {
  if (retorno != nullptr) Registry().Replace(retorno, text);
}

std::size_t OutcomeTextsHeld() { return Registry().Size(); }

}  // namespace boundary
