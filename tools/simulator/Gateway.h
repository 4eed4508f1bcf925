#pragma once
// The gateway's side of one send: the account check, the number and text checks,
// the credit, and the reply it gives. Replies are the gateway's own: a message id
// of more than two characters on acceptance, else a short negative code.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace simulator {

struct Account {
  std::string user = "demo";
  std::string password = "demo";
  std::optional<std::uint64_t> credit;  // messages left; unlimited when empty
  bool unavailable = false;             // every message refused with -5
};

struct Decision {
  std::string reply;    // the body sent back
  std::string meaning;  // what the reply says, for the person watching
};

class Gateway {
 public:
  explicit Gateway(Account account);

  // One GET /api/Mivora/ with its decoded query keys usuario, senha, de, para, texto.
  Decision Answer(const std::map<std::string, std::string>& query);

  // The next message id, for a message accepted whatever the rules say.
  std::string NextId() { return std::to_string(nextId_++); }

  const std::optional<std::uint64_t>& credit() const { return account_.credit; }
  bool PasswordMatches(std::string_view senha) const { return senha == account_.password; }

 private:
  Account account_;
  std::uint64_t nextId_ = 100001;
};

}  // namespace simulator
