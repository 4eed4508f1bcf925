#include "boundary/HostString.h"

#include <atomic>

#include "platform/CodePage.h"
#include "text/CodePages.h"

namespace boundary {

HeldInput::HeldInput(const void* text) noexcept : text_(text), counted_(false) {
  if (text_ == nullptr) return;
  std::atomic_ref<std::int32_t> count(HeaderOf(text_)->ref_count);
  // Constants (-1) are never touched; nor is anything that is not a valid count.
  if (count.load() >= 1) {
    count.fetch_add(1);
    counted_ = true;
  }
}

HeldInput::~HeldInput() {
  // Never freed here: the host still holds the reference it passed.
  if (counted_) std::atomic_ref<std::int32_t>(HeaderOf(text_)->ref_count).fetch_sub(1);
}

std::u16string_view HeldInput::Units() const {
  if (text_ == nullptr) return {};
  const HostStringHeader& header = *HeaderOf(text_);
  if (header.length <= 0) return {};
  const auto length = static_cast<std::size_t>(header.length);
  if (header.element_size != 1) return std::u16string_view(static_cast<const char16_t*>(text_), length);
  if (converted_.empty()) {
    const std::string_view bytes(static_cast<const char*>(text_), length);
    if (auto decoded = platform::SystemDecodeCodePage(header.code_page, bytes)) {
      converted_ = std::move(*decoded);
    } else {
      converted_ = text::DecodeCodePageByTables(header.code_page, bytes);
    }
  }
  return converted_;
}

}  // namespace boundary
