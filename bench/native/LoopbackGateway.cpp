/*
 * Serves a fixed reply from one or more threads that all accept on the same listening socket. The
 * constructor returns with the socket already listening, so clients may connect at once, and the
 * destructor stops and joins the threads.
 */
#include "LoopbackGateway.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace bench {

LoopbackGateway::LoopbackGateway(unsigned short port, std::string reply, unsigned threads) : reply_(std::move(reply)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  // Connections closed by this side linger in TIME_WAIT and would otherwise block a new bind to
  // the port.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 512) != 0) {
    close(listener_);
    throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno));
  }
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) threads_.emplace_back([this] { Serve(); });
}

LoopbackGateway::~LoopbackGateway() {
  // Set before the shutdown, so a thread woken from accept sees it and leaves its loop. The socket
  // is closed only after the joins, while no thread can still use the descriptor.
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);  // wakes every blocked accept
  for (std::thread& thread : threads_) thread.join();
  close(listener_);
}

void LoopbackGateway::Serve() {
  char buffer[8192];
  while (!stopping_) {
    const int connection = accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    std::string head;
    for (ssize_t n;
         head.find("\r\n\r\n") == std::string::npos && (n = recv(connection, buffer, sizeof buffer, 0)) > 0;) {
      head.append(buffer, static_cast<std::size_t>(n));
    }
    // send may take only part: if 100 of 111 bytes go out, the next round sends the other 11.
    for (std::string_view rest = reply_; !rest.empty();) {
      const ssize_t n = send(connection, rest.data(), rest.size(), MSG_NOSIGNAL);
      if (n <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(n));
    }
    // The server closes first, so the waiting state stays on this side and the
    // client's ephemeral ports are free again at once.
    close(connection);
    ++requests_;
  }
}

}  // namespace bench
