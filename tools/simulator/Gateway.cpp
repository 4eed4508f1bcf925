/*
 * Judges one decoded query against the account and returns the reply with its meaning. The checks
 * run in a fixed order and the first that fails decides, so a message with several faults gets one
 * code. Credit and the next id change only when all checks pass.
 */
#include "simulator/Gateway.h"

#include <algorithm>

namespace simulator {
namespace {

std::string ValueOf(const std::map<std::string, std::string>& query, const std::string& key) {
  const auto found = query.find(key);
  return found == query.end() ? std::string() : found->second;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Empty text counts as blank, since all_of holds for no characters. The cast keeps UTF-8 bytes
// from turning negative and passing as blanks.
bool Blank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
}

// Brazilian mobile numbers: a two-digit area code that does not start with 0, then
// a subscriber number that starts with 6 to 9 (8 digits, or 9 with the leading 9).
bool IsMobile(const std::string& number) { return number[0] != '0' && number[2] >= '6'; }

}  // namespace

Gateway::Gateway(Account account) : account_(std::move(account)) {}

Decision Gateway::Answer(const std::map<std::string, std::string>& query) {
  if (account_.unavailable) return {"-5", "system unavailable, as --unavailable asks"};
  if (ValueOf(query, "usuario") != account_.user || ValueOf(query, "senha") != account_.password) {
    return {"-8", "wrong user name or password"};
  }
  const std::string number = ValueOf(query, "para");
  // Must come before IsMobile, which reads positions 0 and 2 without checking the length.
  if (!AllDigits(number) || (number.size() != 10 && number.size() != 11)) {
    return {"-2", "number is not made of 10 or 11 digits"};
  }
  if (!IsMobile(number)) return {"-4", "not a mobile number"};
  if (Blank(ValueOf(query, "texto"))) return {"-3", "empty text"};
  if (account_.credit && *account_.credit == 0) return {"-7", "no credit left"};
  // Zero was refused above, so this unsigned count cannot wrap round.
  if (account_.credit) --*account_.credit;
  const std::string id = NextId();
  return {id, "accepted, message id " + id};
}

}  // namespace simulator
