#include "boundary/OutcomeTexts.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <vector>

#include "boundary/HostString.h"

namespace boundary {
namespace {

// Every outcome text handed out and not yet given back. Unloading the library
// destroys this registry and with it the storage of every text still out. Kept as
// a sorted vector: a host holds few texts at a time, and a call that hands one out
// and takes the previous back then allocates nothing here once the vector has grown.
class OutcomeRegistry {
 public:
  ~OutcomeRegistry() {
    for (void* text : texts_) std::free(HeaderOf(text));
  }

  char16_t* Create(std::u16string_view text) {
    const std::size_t bytes = sizeof(HostStringHeader) + (text.size() + 1) * sizeof(char16_t);
    auto* block = static_cast<unsigned char*>(std::malloc(bytes));
    if (block == nullptr) throw std::bad_alloc();
    auto* header = reinterpret_cast<HostStringHeader*>(block);
    header->codePage = kUtf16CodePage;
    header->elementSize = sizeof(char16_t);
    header->refCount = 1;
    header->length = static_cast<std::int32_t>(text.size());
    auto* units = reinterpret_cast<char16_t*>(block + sizeof(HostStringHeader));
    if (!text.empty()) std::memcpy(units, text.data(), text.size() * sizeof(char16_t));
    units[text.size()] = u'\0';
    try {
      std::lock_guard lock(mutex_);
      texts_.insert(std::lower_bound(texts_.begin(), texts_.end(), units, std::less<void*>()), units);
    } catch (...) {
      std::free(block);
      throw;
    }
    return units;
  }

  // Gives up the reference held in a Retorno value, if the library made it.
  void Release(char16_t* text) {
    if (text == nullptr) return;
    std::lock_guard lock(mutex_);
    const auto found = std::lower_bound(texts_.begin(), texts_.end(), static_cast<void*>(text), std::less<void*>());
    if (found == texts_.end() || *found != text) return;  // not ours: never touched
    std::atomic_ref<std::int32_t> count(HeaderOf(text)->refCount);
    if (count.fetch_sub(1) == 1) {
      texts_.erase(found);
      std::free(HeaderOf(text));
    }
  }

  std::size_t Size() {
    std::lock_guard lock(mutex_);
    return texts_.size();
  }

 private:
  std::mutex mutex_;
  std::vector<void*> texts_;
};

OutcomeRegistry& Registry() {
  static OutcomeRegistry registry;
  return registry;
}

}  // namespace

void AssignRetorno(char16_t** retorno, std::u16string_view text) {
  if (retorno == nullptr) return;
  char16_t* fresh = Registry().Create(text);  // first, so a failure leaves Retorno as it was
  char16_t* previous = *retorno;
  *retorno = fresh;
  Registry().Release(previous);
}

std::size_t OutcomeTextsHeld() { return Registry().Size(); }

}  // namespace boundary
