#pragma once
// The clients the Wine side compares, each doing one complete GET of the same URL
// over a new loopback connection from a 32-bit Windows process: SendSMS through
// the real Mivora.dll, raw Winsock, the floor (raw Winsock that reads Mivora.ini
// and bounds its connect and reads with the very calls the library makes), WinHTTP
// and WinINet.
#include <string>

#include "mivora.h"

namespace winbench {

// One kind of client, used by one thread at a time; Call makes one complete GET and
// says whether the expected answer came back.
class Client {
 public:
  virtual ~Client() = default;
  virtual bool Call() = 0;
  // Around each batch of calls: a raw client starts Winsock for its batch and lets
  // it go after, so no one holds Winsock for the library between batches.
  virtual void BeginBatch() {}
  virtual void EndBatch() {}
  // What the last failed call got instead, when the client can tell.
  virtual std::string Failure() const { return {}; }
};

// SendSMS as a host calls it: the export from GetProcAddress, the host's own
// strings, one Retorno reused (each call gives back the text of the call before).
class SendSmsClient : public Client {
 public:
  explicit SendSmsClient(mivora_send_fn send);
  ~SendSmsClient() override;
  bool Call() override;
  std::string Failure() const override { return failure_; }

 private:
  std::string failure_;
  mivora_send_fn send_;
  mivora_char* number_;
  mivora_char* message_;
  mivora_char* retorno_ = nullptr;
};

// Without file and bounds: blocking connect, one send, reads up to the end of the
// reply, closesocket. With them, the floor: the same work as one SendSMS and no
// more (WinsockClients.cpp).
class RawClient : public Client {
 public:
  RawClient(unsigned short port, bool withFileAndBounds);
  bool Call() override;
  void BeginBatch() override;
  void EndBatch() override;

 private:
  unsigned short port_;
  bool withFileAndBounds_;  // reads Mivora.ini; non-blocking socket, connect and reads bounded by select
  std::string head_;
};

// A WinHTTP session opened once (no proxy); per request a connection and a
// request handle, SendRequest, ReceiveResponse, ReadData to the end.
class WinHttpClient : public Client {
 public:
  explicit WinHttpClient(unsigned short port);
  ~WinHttpClient() override;
  bool Call() override;

 private:
  unsigned short port_;
  void* session_;
};

// A WinINet session opened once (direct, no proxy); per request InternetOpenUrl
// without the cache and InternetReadFile to the end.
class WinInetClient : public Client {
 public:
  explicit WinInetClient(unsigned short port);
  ~WinInetClient() override;
  bool Call() override;

 private:
  std::string url_;
  void* session_;
};

// The query the library sends for the bench's Mivora.ini and inputs, and the
// gateway's answer to it.
std::string RequestTarget();
inline constexpr char kBody[] = "48151623";
inline constexpr std::size_t kReplySize = 111;  // the bench gateway's whole reply, head and body

}  // namespace winbench
