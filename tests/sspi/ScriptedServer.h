#pragma once
// The transport under a scripted session: the server's bytes handed out chunk by
// chunk, each chunk no sooner than the client has made a given number of writes
// (a server that waits for the client's answer). A read the server would not answer
// yet ends as a read timeout does, at once: the client waited for the network when it
// had no reason to.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Socket.h"
#include "platform/Stream.h"

namespace scripted_sspi {

struct Chunk {
  std::string bytes;  // empty: the server closes the connection
  int afterWrites = 0;
};

class ScriptedServer final : public platform::Stream {
 public:
  explicit ScriptedServer(std::vector<Chunk> chunks) : chunks_(std::move(chunks)) {}

  void SendAll(std::string_view bytes, platform::Deadline) override {
    sent.append(bytes);
    ++writes;
  }
  std::size_t Receive(char* buffer, std::size_t size, platform::Deadline) override {
    if (next_ == chunks_.size() || chunks_[next_].bytes.empty()) return 0;
    if (chunks_[next_].afterWrites > writes) throw platform::SocketTimeout(platform::SocketTimeout::Phase::kTransfer);
    Chunk& chunk = chunks_[next_];
    const std::size_t n = std::min(size, chunk.bytes.size());
    chunk.bytes.copy(buffer, n);
    chunk.bytes.erase(0, n);
    if (chunk.bytes.empty()) ++next_;
    return n;
  }

  std::string sent;
  int writes = 0;

 private:
  std::vector<Chunk> chunks_;
  std::size_t next_ = 0;
};

}  // namespace scripted_sspi
