#pragma once
// Which programs can load a Windows DLL: the machine its PE header names
// (IMAGE_FILE_HEADER.Machine), against the machine of this program.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sendsms {

inline constexpr std::uint16_t kMachineX86 = 0x014C;
inline constexpr std::uint16_t kMachineX64 = 0x8664;
inline constexpr std::uint16_t kMachineArm64 = 0xAA64;

// The machine of a PE file from its first bytes (the MZ header, its offset to the PE
// signature, and the file header after it); nullopt when they are not a PE file's.
std::optional<std::uint16_t> PeMachine(std::string_view fileStart);

// The machine this program was built for.
std::uint16_t OwnMachine();

// "32-bit (x86)", "64-bit (x64)", "ARM64", or the number in hexadecimal.
std::u16string MachineName(std::uint16_t machine);

}  // namespace sendsms
