#pragma once
// What the fake gateway does with one connection: a list of steps, run after it
// has read the request head (up to the empty line) unless the script says noread.
// After the last step the connection is closed gracefully (the gateway stops
// sending and waits for the client to close).
//
// As text (script files, the control channel) one step per line; "#" starts a
// comment line; BYTES is the rest of the line with \r \n \t \0 \\ and \xHH escapes:
//   noread             answer without reading the request first (first line only)
//   send BYTES         write the bytes
//   drip MS BYTES      write them one byte at a time, MS milliseconds apart
//   repeat BYTES       write them over and over, in writes of 64 KiB or more, until the client
//                      stops taking them (1 GiB at most)
//   pause MS           wait
//   hang               never answer: wait until the client closes
//   close              close now (also what the end of the script does)
//   reset              close abortively: the client sees a connection reset (a program under
//                      Wine 8 may see a graceful close instead)
//   echo               answer "200 OK" whose body is the request line's query (the
//                      text after "?" up to " HTTP/"), so that concurrent callers each
//                      can tell their own reply
// Every connection ends after at most kConnectionLifetime whatever the script says.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace fake_gateway {

inline constexpr std::chrono::seconds kConnectionLifetime{60};

struct Step {
  enum class Kind { kSend, kDrip, kRepeat, kPause, kHang, kClose, kReset, kEcho };
  Kind kind;
  std::string bytes;
  int milliseconds = 0;
};

class Script {
 public:
  Script& NoRead();
  Script& Send(std::string_view bytes);
  Script& Drip(int milliseconds, std::string_view bytes);
  Script& Repeat(std::string_view bytes);
  Script& Pause(int milliseconds);
  Script& Hang();
  Script& Close();
  Script& Reset();
  Script& Echo();

  // The common case: one raw reply, then close.
  static Script Reply(std::string_view raw);
  // "HTTP/1.1 <status>", the extra header lines, Content-Length, and the body.
  static Script Http(std::string_view status, std::string_view body, std::string_view headers = "");

  bool readsRequest() const { return readsRequest_; }
  const std::vector<Step>& steps() const { return steps_; }

  std::string ToText() const;
  // Throws std::invalid_argument with the line at fault.
  static Script Parse(std::string_view text);

 private:
  bool readsRequest_ = true;
  std::vector<Step> steps_;
};

std::string EscapeBytes(std::string_view bytes);
std::string UnescapeBytes(std::string_view text);

}  // namespace fake_gateway
