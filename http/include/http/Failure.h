#pragma once
// A failure raised below the send record. It carries the message text the host
// finally sees, after the prefix of the level that catches it.
#include <exception>
#include <string>

namespace http {

class Failure : public std::exception {
 public:
  explicit Failure(std::u16string message) : message_(std::move(message)) {}
  const std::u16string& message() const noexcept { return message_; }
  const char* what() const noexcept override { return "http::Failure"; }

 private:
  std::u16string message_;
};

}  // namespace http
