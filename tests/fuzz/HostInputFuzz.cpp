// libFuzzer target: the host's number and message as any host strings (UTF-16 or
// 8-bit in any code page, constant or counted) through the whole SendSMS call, in
// an empty working directory, so every call ends at the checks or at the missing
// Mivora.ini and nothing goes out. Checks what a host sees: a result of 0, a fresh
// outcome text with the count 1, its inputs given back unchanged.
//
// Input layout (all of it optional; missing bytes read as 0):
//   [0] number kind   [1..2] number code page (little-endian)
//   [3] message kind  [4..5] message code page
//   [6] Retorno: even passes the text of the run before, odd a constant of the host
//   [7] byte length of the number's elements, then those bytes, then the message's bytes
// Kind: bits 0-1: 0 null, 1 UTF-16 (bytes taken in little-endian pairs), 2 or 3 8-bit;
//       bit 2: constant (count -1), else counted with 1 + bits 3-5 holders.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "boundary/SendSMS.h"
#include "mivora.h"

namespace {

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t Byte(std::size_t at) const { return at < size_ ? data_[at] : 0; }
  std::uint16_t Word(std::size_t at) const { return static_cast<std::uint16_t>(Byte(at) | (Byte(at + 1) << 8)); }
  std::string_view Range(std::size_t from, std::size_t length) const {
    if (from >= size_) return {};
    return {reinterpret_cast<const char*>(data_) + from, std::min(length, size_ - from)};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// A host string of the host's own making, as include/mivora.h builds them.
struct HostText {
  void* text = nullptr;
  std::vector<unsigned char> snapshot;  // header and elements as passed

  HostText(std::uint8_t kind, std::uint16_t codePage, std::string_view bytes) {
    if ((kind & 3) == 0) return;
    const std::int32_t count = (kind & 4) != 0 ? -1 : 1 + ((kind >> 3) & 7);
    if ((kind & 3) == 1) {
      std::u16string units;
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                              (static_cast<unsigned char>(bytes[i + 1]) << 8)));
      }
      text = mivora_make_raw(units.data(), static_cast<std::int32_t>(units.size()), 2, 1200, count);
    } else {
      text = mivora_make_raw(bytes.data(), static_cast<std::int32_t>(bytes.size()), 1, codePage, count);
    }
    const auto* header = reinterpret_cast<const unsigned char*>(mivora_header_of(text));
    const std::size_t units = static_cast<std::size_t>(mivora_text_length(text)) + 1;
    snapshot.assign(header, header + sizeof(mivora_header) + units * mivora_header_of(text)->element_size);
  }
  ~HostText() { mivora_free_text(text); }
  HostText(const HostText&) = delete;
  HostText& operator=(const HostText&) = delete;

  bool Unchanged() const {
    return text == nullptr || std::memcmp(mivora_header_of(text), snapshot.data(), snapshot.size()) == 0;
  }
};

bool IsOneOfTheOutcomes(std::u16string_view text) {
  return text == u"Número do celular inválido." || text == u"Mensagem extensa. Máximo de 160 caracteres." ||
         text == u"Arquivo Mivora.ini não existe.";
}

// Kept across runs: each call releases the text of the run before. A constant
// Retorno leaves that text with the library until unload, as it does for any host;
// the cap keeps what the fuzzer's process accumulates that way small.
mivora_char* g_retorno = nullptr;
int g_constantRetornosLeft = 20000;

// A removed directory, held open: no Mivora.ini can ever appear in it. Each run
// steps into it only for the call, so the fuzzer's own relative paths still work.
int g_emptyDir = -1;
int g_ownDir = -1;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/mivora-fuzz-input-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  g_emptyDir = open(pattern, O_RDONLY | O_DIRECTORY);
  g_ownDir = open(".", O_RDONLY | O_DIRECTORY);
  if (g_emptyDir < 0 || g_ownDir < 0 || rmdir(pattern) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes in(data, size);
  const std::size_t numberLength = in.Byte(7);
  const HostText number(in.Byte(0), in.Word(1), in.Range(8, numberLength));
  const HostText message(in.Byte(3), in.Word(4), in.Range(8 + numberLength, std::string::npos));

  static const mivora_char kConstant[] = {u'k'};
  mivora_char* constant = nullptr;
  if ((in.Byte(6) & 1) != 0 && g_constantRetornosLeft-- > 0) {
    constant = static_cast<mivora_char*>(mivora_make_raw(kConstant, 1, 2, 1200, -1));
    g_retorno = constant;
  }
  if (fchdir(g_emptyDir) != 0) std::abort();
  const std::int32_t result = boundary::SendSMS(static_cast<const mivora_char*>(number.text),
                                                static_cast<const mivora_char*>(message.text), &g_retorno);
  if (fchdir(g_ownDir) != 0) std::abort();
  if (result != 0) std::abort();
  if (g_retorno == nullptr || g_retorno == constant || mivora_header_of(g_retorno)->ref_count != 1) std::abort();
  const std::u16string_view outcome(g_retorno, static_cast<std::size_t>(mivora_text_length(g_retorno)));
  if (!IsOneOfTheOutcomes(outcome)) std::abort();
  if (!number.Unchanged() || !message.Unchanged()) std::abort();
  if (constant != nullptr) {
    if (mivora_header_of(constant)->ref_count != -1 || constant[0] != u'k') std::abort();
    mivora_free_text(constant);
  }
  return 0;
}
