/*
 * Reads the processor type from the first bytes of a Windows image and puts such a number into
 * words. PeMachine follows the offset stored in the MZ header to the PE signature and takes the
 * two bytes after it. OwnMachine answers from the same set of constants, so both results compare
 * directly.
 */
#include "sendsms/LibraryMachine.h"

namespace sendsms {
namespace {

std::uint32_t LittleEndian(std::string_view bytes, std::size_t at, std::size_t size) {
  std::uint32_t value = 0;
  // Goes from the last byte down, so the lowest address ends up least significant: 64 86 gives
  // 0x8664.
  for (std::size_t i = size; i > 0; --i) value = value << 8 | static_cast<unsigned char>(bytes[at + i - 1]);
  return value;
}

}  // namespace

std::optional<std::uint16_t> PeMachine(std::string_view fileStart) {
  constexpr std::size_t kPeOffsetAt = 0x3C;  // IMAGE_DOS_HEADER.e_lfanew
  if (fileStart.size() < kPeOffsetAt + 4 || !fileStart.starts_with("MZ")) return std::nullopt;
  const std::size_t pe = LittleEndian(fileStart, kPeOffsetAt, 4);
  // The first test keeps the unsigned subtraction from wrapping. Six bytes are the signature (4)
  // and the machine field (2).
  if (pe > fileStart.size() || fileStart.size() - pe < 6 || fileStart.substr(pe, 4) != std::string_view("PE\0\0", 4)) {
    return std::nullopt;
  }
  return static_cast<std::uint16_t>(LittleEndian(fileStart, pe + 4, 2));
}

std::uint16_t OwnMachine() {
#if defined(__aarch64__) || defined(_M_ARM64)
  return kMachineArm64;
#else
  return sizeof(void*) == 8 ? kMachineX64 : kMachineX86;
#endif
}

std::u16string MachineName(std::uint16_t machine) {
  switch (machine) {
    case kMachineX86: return u"32-bit (x86)";
    case kMachineX64: return u"64-bit (x64)";
    case kMachineArm64: return u"ARM64";
    default: break;
  }
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string name = u"machine 0x0000";
  // Writes digits from the right over the zeros; 16 bits fill at most four places, so "0x" stays
  // intact.
  for (std::size_t i = name.size(); machine != 0; machine >>= 4) name[--i] = kHex[machine & 0xF];
  return name;
}

}  // namespace sendsms
