/*
 * Builds a connection's script as a list of steps and converts it to and from text. The builder
 * methods append in call order and return the script itself, so calls can be chained. Parse goes
 * through these same methods, so a script read from text is made like one written in code. ToText
 * escapes the payloads so that a line break inside them cannot split a step, and Parse undoes that
 * escaping.
 */
#include "fake_gateway/Script.h"

#include <stdexcept>

namespace fake_gateway {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Gives -1 for a character that is not a hex digit, which UnescapeBytes tests for; 'b' gives 1 +
// 10 = 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

int ParseMilliseconds(std::string_view text, std::string_view line) {
  // At most nine digits are let through, so the largest value, 999999999, fits a 32-bit int and
  // the sum below cannot overflow.
  if (text.empty() || text.size() > 9) throw std::invalid_argument("bad milliseconds in: " + std::string(line));
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') throw std::invalid_argument("bad milliseconds in: " + std::string(line));
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

// Sets a flag rather than adding a step, because reading the request comes before the first step
// runs.
Script& Script::NoRead() {
  readsRequest_ = false;
  return *this;
}
Script& Script::Send(std::string_view bytes) {
  steps_.push_back({Step::Kind::kSend, std::string(bytes)});
  return *this;
}
Script& Script::Drip(int milliseconds, std::string_view bytes) {
  steps_.push_back({Step::Kind::kDrip, std::string(bytes), milliseconds});
  return *this;
}
Script& Script::Repeat(std::string_view bytes) {
  steps_.push_back({Step::Kind::kRepeat, std::string(bytes)});
  return *this;
}
Script& Script::Pause(int milliseconds) {
  steps_.push_back({Step::Kind::kPause, {}, milliseconds});
  return *this;
}
Script& Script::Hang() {
  steps_.push_back({Step::Kind::kHang, {}});
  return *this;
}
Script& Script::Close() {
  steps_.push_back({Step::Kind::kClose, {}});
  return *this;
}
Script& Script::Reset() {
  steps_.push_back({Step::Kind::kReset, {}});
  return *this;
}

Script& Script::Echo() {
  steps_.push_back({Step::Kind::kEcho, {}});
  return *this;
}

Script Script::Reply(std::string_view raw) { return Script().Send(raw).Close(); }

// Each extra header line must bring its own "\r\n", since Content-Length follows directly. Status
// "200 OK" with body "hi" and no extra headers gives "HTTP/1.1 200 OK\r\nContent-Length:
// 2\r\n\r\nhi".
Script Script::Http(std::string_view status, std::string_view body, std::string_view headers) {
  std::string raw = "HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headers) +
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + std::string(body);
  return Reply(raw);
}

std::string Script::ToText() const {
  std::string text;
  if (!readsRequest_) text += "noread\n";
  for (const Step& step : steps_) {
    switch (step.kind) {
      case Step::Kind::kSend: text += "send " + EscapeBytes(step.bytes); break;
      case Step::Kind::kDrip:
        text += "drip " + std::to_string(step.milliseconds) + " " + EscapeBytes(step.bytes);
        break;
      case Step::Kind::kRepeat: text += "repeat " + EscapeBytes(step.bytes); break;
      case Step::Kind::kPause: text += "pause " + std::to_string(step.milliseconds); break;
      case Step::Kind::kHang: text += "hang"; break;
      case Step::Kind::kClose: text += "close"; break;
      case Step::Kind::kReset: text += "reset"; break;
      case Step::Kind::kEcho: text += "echo"; break;
    }
    text += '\n';
  }
  return text;
}

Script Script::Parse(std::string_view text) {
  Script script;
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its '\n': then the whole rest is consumed, which also ends the loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Skipped lines leave `first` as it is, so noread may still follow comments and blank lines.
    if (line.empty() || line.front() == '#') continue;
    const std::size_t space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    // Only the first space separates, so further spaces belong to the bytes. The npos test is
    // needed because npos + 1 wraps to 0 and would hand back the whole line.
    const std::string_view argument = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    // A noread after another step matches no branch and ends in the exception below.
    if (verb == "noread" && first) {
      script.NoRead();
    } else if (verb == "send") {
      script.Send(UnescapeBytes(argument));
    } else if (verb == "repeat") {
      script.Repeat(UnescapeBytes(argument));
    } else if (verb == "drip") {
      // "drip 20 a b" has the argument "20 a b": the gap is at 2, so the time is 20 and the bytes
      // are "a b".
      const std::size_t gap = argument.find(' ');
      if (gap == std::string_view::npos) throw std::invalid_argument("drip needs MS BYTES: " + std::string(line));
      script.Drip(ParseMilliseconds(argument.substr(0, gap), line), UnescapeBytes(argument.substr(gap + 1)));
    } else if (verb == "pause") {
      script.Pause(ParseMilliseconds(argument, line));
    } else if (verb == "hang") {
      script.Hang();
    } else if (verb == "close") {
      script.Close();
    } else if (verb == "reset") {
      script.Reset();
    } else if (verb == "echo") {
      script.Echo();
    } else {
      throw std::invalid_argument("unknown step: " + std::string(line));
    }
    first = false;
  }
  return script;
}

std::string EscapeBytes(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 is negative; unsigned, it compares correctly and
    // indexes kHex with 14 and 9, giving "\xE9".
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '\t': text += "\\t"; break;
      case '\\': text += "\\\\"; break;
      default:
        if (byte < 0x20 || byte >= 0x7F) {
          text += "\\x";
          text += kHex[byte >> 4];
          text += kHex[byte & 0x0F];
        } else {
          text += c;
        }
    }
  }
  return text;
}

std::string UnescapeBytes(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash that ends the text has nothing to escape and is kept as it is.
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char next = text[++i];
    switch (next) {
      case 'r': bytes += '\r'; break;
      case 'n': bytes += '\n'; break;
      case 't': bytes += '\t'; break;
      case '0': bytes += '\0'; break;
      case '\\': bytes += '\\'; break;
      case 'x': {
        // Exactly two digits are taken, so "\x41B" is 4 * 16 + 1 = 65, 'A', followed by a plain
        // 'B'. Text that ends too early counts as a bad digit.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) throw std::invalid_argument("bad \\x escape in: " + std::string(text));
        bytes += static_cast<char>(high * 16 + low);
        i += 2;
        break;
      }
      default: throw std::invalid_argument("unknown escape \\" + std::string(1, next));
    }
  }
  return bytes;
}

}  // namespace fake_gateway
