#pragma once
// The whole call behind the export. Never throws: every outcome is a result of 0
// or 1 and a text in Retorno.
#include <cstdint>

namespace boundary {

std::int32_t SendSMS(const char16_t* number, const char16_t* message, char16_t** retorno) noexcept;

}  // namespace boundary
