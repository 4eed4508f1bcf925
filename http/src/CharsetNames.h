#pragma once
// The registered charset names and aliases the client knows, and how each decodes.
#include <optional>
#include <string_view>

#include "BodyCharset.h"

namespace http {

// The charset of a registered name or alias, letter case ignored; nullopt for any other name.
std::optional<BodyCharset> RegisteredCharset(std::string_view name);

}  // namespace http
