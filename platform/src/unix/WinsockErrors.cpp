// POSIX errors as Windows Sockets numbers, so that a failure reads the same on every platform.
#include "unix/WinsockErrors.h"

#include <netdb.h>

#include <cerrno>

#include "platform/SocketErrorTable.h"

namespace platform {
namespace {

constexpr int kNoErrno = -1;

struct ErrnoNumber {
  int error;
  int number;
};

#define MIVORA_ERRNO_ROWS(number, error, otherError, description) {error, number}, {otherError, number},
constexpr ErrnoNumber kErrnoNumbers[] = {MIVORA_SOCKET_ERRORS(MIVORA_ERRNO_ROWS)};
#undef MIVORA_ERRNO_ROWS

}  // namespace

int WinsockNumber(int error) {
  if (error == kNoErrno) return error;
  for (const ErrnoNumber& row : kErrnoNumbers) {
    if (row.error == error) return row.number;
  }
  return error;
}

int ResolverNumber(int code) {
  switch (code) {
    case EAI_NONAME: return 11001;  // no such host
    case EAI_AGAIN: return 11002;   // try again later
    case EAI_FAIL: return 11003;    // cannot recover
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;  // a name without an IPv4 address
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY: return 11004;
#endif
    case EAI_MEMORY: return 10055;
    case EAI_SYSTEM: return WinsockNumber(errno);
    default: return 11003;
  }
}

}  // namespace platform
