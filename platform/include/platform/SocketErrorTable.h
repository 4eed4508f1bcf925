#pragma once
// The Windows Sockets error numbers the library reports, each with the POSIX errno
// values that mean it (kNoErrno: none) and its description, in one table. A socket
// error reads the same on every platform: the POSIX sockets map errno through the
// second and third columns, and the failure text takes the description.
//
//   X(number, errno, another errno, description)
//
// Only the POSIX build expands the errno columns; other builds ignore them.
#define MIVORA_SOCKET_ERRORS(X)                                                        \
  X(10004, EINTR, kNoErrno, "Interrupted system call.")                                \
  X(10009, EBADF, kNoErrno, "Bad file number.")                                        \
  X(10013, EACCES, EPERM, "Access denied.")                                            \
  X(10014, EFAULT, kNoErrno, "Bad address.")                                           \
  X(10022, EINVAL, kNoErrno, "Invalid argument.")                                      \
  X(10024, EMFILE, ENFILE, "Too many open files.")                                     \
  X(10035, EWOULDBLOCK, kNoErrno, "Operation would block.")                            \
  X(10036, EINPROGRESS, kNoErrno, "Operation now in progress.")                        \
  X(10037, EALREADY, kNoErrno, "Operation already in progress.")                       \
  X(10038, ENOTSOCK, kNoErrno, "Socket operation on non-socket.")                      \
  X(10039, EDESTADDRREQ, kNoErrno, "Destination address required.")                    \
  X(10040, EMSGSIZE, kNoErrno, "Message too long.")                                    \
  X(10041, EPROTOTYPE, kNoErrno, "Protocol wrong type for socket.")                    \
  X(10042, ENOPROTOOPT, kNoErrno, "Bad protocol option.")                              \
  X(10043, EPROTONOSUPPORT, kNoErrno, "Protocol not supported.")                       \
  X(10044, ESOCKTNOSUPPORT, kNoErrno, "Socket type not supported.")                    \
  X(10045, EOPNOTSUPP, kNoErrno, "Operation not supported on socket.")                 \
  X(10046, EPFNOSUPPORT, kNoErrno, "Protocol family not supported.")                   \
  X(10047, EAFNOSUPPORT, kNoErrno, "Address family not supported by protocol family.") \
  X(10048, EADDRINUSE, kNoErrno, "Address already in use.")                            \
  X(10049, EADDRNOTAVAIL, kNoErrno, "Cannot assign requested address.")                \
  X(10050, ENETDOWN, kNoErrno, "Network is down.")                                     \
  X(10051, ENETUNREACH, kNoErrno, "Network is unreachable.")                           \
  X(10052, ENETRESET, kNoErrno, "Net dropped connection or reset.")                    \
  X(10053, ECONNABORTED, kNoErrno, "Software caused connection abort.")                \
  /* EPIPE: writing after the peer reset the connection */                             \
  X(10054, ECONNRESET, EPIPE, "Connection reset by peer.")                             \
  X(10055, ENOBUFS, ENOMEM, "No buffer space available.")                              \
  X(10056, EISCONN, kNoErrno, "Socket is already connected.")                          \
  X(10057, ENOTCONN, kNoErrno, "Socket is not connected.")                             \
  X(10058, ESHUTDOWN, kNoErrno, "Cannot send or receive after socket is closed.")      \
  X(10059, ETOOMANYREFS, kNoErrno, "Too many references, cannot splice.")              \
  X(10060, ETIMEDOUT, kNoErrno, "Connection timed out.")                               \
  X(10061, ECONNREFUSED, kNoErrno, "Connection refused.")                              \
  X(10062, ELOOP, kNoErrno, "Too many levels of symbolic links.")                      \
  X(10063, ENAMETOOLONG, kNoErrno, "File name too long.")                              \
  X(10064, EHOSTDOWN, kNoErrno, "Host is down.")                                       \
  X(10065, EHOSTUNREACH, kNoErrno, "No route to host.")                                \
  X(10091, kNoErrno, kNoErrno, "Network subsystem is unavailable.")                    \
  X(10092, kNoErrno, kNoErrno, "Winsock version not supported.")                       \
  X(10093, kNoErrno, kNoErrno, "Winsock not initialized.")                             \
  /* the resolver's codes (platform/src/unix/WinsockErrors.cpp maps them) */           \
  X(11001, kNoErrno, kNoErrno, "Host not found.")                                      \
  X(11002, kNoErrno, kNoErrno, "")                                                     \
  X(11003, kNoErrno, kNoErrno, "")                                                     \
  X(11004, kNoErrno, kNoErrno, "")
