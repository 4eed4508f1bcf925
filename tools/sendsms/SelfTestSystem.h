#pragma once
// What sendsms --selftest asks of the system besides the library and the
// simulator: what system this is, Wine or not, and the host-style misuse of
// Windows Sockets. One source per system (unix/, win/).
#include <optional>
#include <string>

namespace sendsms {

// The system's name, version and build, as one line ("Windows 10.0.22631.3007
// (23H2, Windows 11 Pro)", "Linux 6.1.0-18-amd64 x86_64").
std::u16string SystemDescription();

// Wine's version when this program runs under Wine (ntdll's wine_get_version
// export), with the host system Wine runs on; nullopt on Windows itself and
// natively on Linux.
std::optional<std::u16string> WineVersion();

// The system's TLS, which the library uses for https:// ("Schannel", "OpenSSL").
std::u16string_view SystemTlsName();

// Line ends as the system's text files have them.
std::string SystemLineEnds(std::string text);

// A host that calls WSACleanup more often than WSAStartup, as old code and some
// component libraries do: rounds of one WSAStartup and two WSACleanup calls
// until a socket call of the process says Windows Sockets is not started (at most
// a few rounds). Returns the rounds it took, or 0 when the sockets stayed started.
// nullopt where there are no Windows Sockets to take away.
std::optional<int> TakeWindowsSocketsAway();
// Starts Windows Sockets for sendsms's own simulator again, after the above; the
// reference is given back by GiveSocketsBack.
void StartSocketsForSimulator();
void GiveSocketsBack();

}  // namespace sendsms
