#pragma once
// A URL taken apart without copying it: the views point into the URL, and the
// target still holds its backslashes (they become "/" when the head is written).
#include <string>
#include <string_view>

namespace http {

struct UrlView {
  std::u16string_view host;
  std::u16string_view target;
};

UrlView SplitUrlView(std::u16string_view url);
// The request head for a host and a target, backslashes in either written as "/".
std::string RequestHeadFor(std::u16string_view host, std::u16string_view target);

}  // namespace http
