// What LeConfiguracao makes of entries named Mivora.ini that are not a plain account
// file: things that are not regular files, and files past the size limit.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/Fixtures.h"
#include "gateway/Configuration.h"
#include "gateway/IniFile.h"
#include "gateway/regSMS.h"
#include "harness/native/ScopedWorkDir.h"

using gateway::kMaxIniFileBytes;
using gateway::regSMS;
namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// FROM is the last line and ends in CR LF. The tests below rely on both: they cut the text at
// "FROM" to place that line elsewhere, or drop the last two bytes to leave it without an end.
const std::string kAccount = "[GERAL]\r\nTIPO=TALVIREN\r\n[LOGIN]\r\nLOGIN=loja\r\nSENHA=segredo\r\nFROM=Loja\r\n";

// Exactly `bytes` bytes of comment lines, the last one ended too (bytes >= 3).
std::string Comments(std::size_t bytes) {
  // One line is 64 bytes: two for the mark and blank, 60 letters, two for the line end.
  const std::string line = "; " + std::string(60, 'c') + "\r\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  // Whole lines overshoot the size, so the text is cut to leave room for the final CR LF. For 100
  // bytes, two lines make 128, the cut leaves 98 and the ending brings it to 100.
  text.resize(bytes - 2);
  return text + "\r\n";
}

// Puts the byte order mark first and a zero byte after each character, which is right for ASCII
// input only.
std::string Utf16Le(std::string_view ascii) {
  std::string bytes = "\xFF\xFE";
  for (const char c : ascii) bytes += {c, '\0'};
  return bytes;
}

struct Outcome {
  bool ok;
  std::u16string retorno;
  regSMS record;
};

class ConfigurationFile : public ::testing::Test {
 protected:
  // Truncates, so nothing of the previous row's longer file is left behind.
  void Write(std::string_view bytes) const {
    std::ofstream(dir_ / "Mivora.ini", std::ios::binary | std::ios::trunc) << bytes;
  }
  static Outcome Read() {
    // The text starts as "antes", so a failure that sets no message cannot pass for the expected
    // one.
    Outcome outcome{false, u"antes", {}};
    outcome.ok = gateway::LeConfiguracao(outcome.record, outcome.retorno);
    return outcome;
  }

  // LeConfiguracao is given no path, so the file must lie in the working folder. This member has
  // to stay above dir_, which refers to the path inside it and is initialized after it.
  const native_host::ScopedWorkDir workDir_;
  const fs::path& dir_ = workDir_.path();
};

}  // namespace

// Each row puts a different kind of entry under the name Mivora.ini. Whatever is not a regular
// file, after following links, must give the same message as no file at all, and the call must
// return.
TEST_F(ConfigurationFile, OnlyARegularFileCounts) {
  const fs::path ini = dir_ / "Mivora.ini";
  std::ofstream(dir_ / "account.ini", std::ios::binary) << kAccount;
  fs::create_directory(dir_ / "folder");
  const struct {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; they get both paths
    // as arguments.
    void (*make)(const fs::path& ini, const fs::path& dir);
    bool present;
  } cases[] = {
      // Opening a FIFO for reading would wait for a writer for ever.
      {"a FIFO", [](const fs::path& p, const fs::path&) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false},
      // Reading it would never end.
      {"a link to /dev/zero", [](const fs::path& p, const fs::path&) { fs::create_symlink("/dev/zero", p); }, false},
      {"a link to /dev/null", [](const fs::path& p, const fs::path&) { fs::create_symlink("/dev/null", p); }, false},
      {"a link to a directory", [](const fs::path& p, const fs::path& d) { fs::create_symlink(d / "folder", p); },
       false},
      {"a link to nothing", [](const fs::path& p, const fs::path& d) { fs::create_symlink(d / "nothing", p); }, false},
      {"a socket",
       [](const fs::path& p, const fs::path&) {
         const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // Copies at most one byte less than the field holds; the zeroed address then supplies the
         // terminator.
         p.native().copy(address.sun_path, sizeof address.sun_path - 1);
         ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         // Binding created the entry in the folder, and closing the descriptor does not remove it,
         // so the socket is still there to be read.
         close(fd);
       },
       false},
      {"a link to an account file",
       [](const fs::path& p, const fs::path& d) { fs::create_symlink(d / "account.ini", p); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes a link itself and not its target, so account.ini and the folder stay for later rows.
    // On the first row there is nothing to remove, which is no error.
    fs::remove(ini);
    c.make(ini, dir_);
    const Outcome outcome = Read();
    EXPECT_EQ(outcome.ok, c.present);
    EXPECT_EQ(outcome.record.ComErro, !c.present);
    if (!c.present) {
      EXPECT_EQ(outcome.retorno, fixtures::kNoIniFile);
    }
  }
}

TEST_F(ConfigurationFile, ALargerFileIsReadUpToItsLastWholeLineWithinTheLimit) {
  const std::string account16 = Utf16Le(kAccount);
  // A FROM line that starts before the limit and ends after it.
  std::string straddling = kAccount.substr(0, kAccount.find("FROM"));
  // Fills up to ten bytes before the limit, so "FROM=Loja " lies inside and "da Esquina" outside.
  // Reading the cut line would give a plausible but wrong sender; leaving it out makes the account
  // incomplete, hence the invalid parameters.
  straddling += Comments(kMaxIniFileBytes - 10 - straddling.size());
  straddling += "FROM=Loja da Esquina\r\n";
  // The account last, without a line end, filling the limit exactly.
  const std::string accountUnended = kAccount.substr(0, kAccount.size() - 2);
  // The comments and the account add up to the limit exactly. Nothing is cut off here, so the last
  // line counts although it has no line end.
  const std::string exactly = Comments(kMaxIniFileBytes - accountUnended.size()) + accountUnended;
  // Cut inside a two-byte UTF-8 letter: the lines before it still read as UTF-8.
  std::string cutLetter = "[GERAL]\nTIPO=TALVIREN\n[LOGIN]\nLOGIN=Jo\xC3\xA3o\nSENHA=s\nFROM=f\n";
  // Stops one byte before the limit, so the first byte of the next letter is inside and the second
  // outside. The x line has no end within the limit and is dropped whole, half letter included.
  cutLetter += std::string(kMaxIniFileBytes - 1 - cutLetter.size(), 'x');
  cutLetter += "\xC3\xA3\n";
  const struct {
    const char* name;
    std::string file;
    std::u16string outcome;  // empty: accepted
    std::u16string from;
  } cases[] = {
      {"the account, then comments past the limit", kAccount + Comments(3 * kMaxIniFileBytes), u"", u"Loja"},
      {"exactly the limit, the last line without its end", exactly, u"", u"Loja"},
      {"the account past the limit", Comments(kMaxIniFileBytes) + kAccount, fixtures::kInvalidParameters, u""},
      {"a line across the limit is not read", straddling, fixtures::kInvalidParameters, u""},
      {"UTF-16, the account, then comments past the limit", account16 + Utf16Le(Comments(kMaxIniFileBytes)), u"",
       u"Loja"},
      {"UTF-8 cut inside a letter", cutLetter, u"", u"f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    const Outcome outcome = Read();
    EXPECT_EQ(outcome.ok, c.outcome.empty());
    if (!c.outcome.empty()) {
      EXPECT_EQ(outcome.retorno, c.outcome);
    }
    // Checked on refused files too: there From must still be empty.
    EXPECT_EQ(outcome.record.From, c.from);
    // Half a letter left at the end would make the text invalid UTF-8. If the file were then read
    // one byte per letter, the two bytes of ã would come out as two letters.
    if (c.file == cutLetter) {
      EXPECT_EQ(outcome.record.Login, u"João") << "read as UTF-8";
    }
  }
}

TEST_F(ConfigurationFile, AFileIsReadWholeWhateverItsSizeUpToTheLimit) {
  // The account's last line at the very end, in files around the sizes a read takes at once.
  const std::string head = kAccount.substr(0, kAccount.find("FROM"));
  const std::string from = "FROM=Loja da Esquina\r\n";
  // One below, on and one above 4096, then 8192 and one above it, and one above 65536. A reader
  // that loses or repeats bytes where two reads meet would miss the FROM line.
  for (const std::size_t size : {4095, 4096, 4097, 8192, 8193, 65537}) {
    SCOPED_TRACE(size);
    // The comments take what the head and the FROM line leave, so the file has exactly this size.
    Write(head + Comments(size - head.size() - from.size()) + from);
    const Outcome outcome = Read();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ(outcome.record.From, u"Loja da Esquina");
  }
}

TEST(IniWholeLines, EndsWithTheLastLineEndInTheFilesEncoding) {
  const struct {
    const char* name;
    std::string bytes;
    // Counted in bytes from the start, byte order mark included: "A=1" and LF in UTF-16 are four
    // units, so 2 + 8. Without any line end a UTF-16 file keeps its two mark bytes, while a UTF-8
    // file keeps nothing, not even its mark.
    std::size_t kept;
  } cases[] = {
      {"no line end", "A=1", 0},
      {"LF", "A=1\nB=2", 4},
      {"CR", "A=1\rB=2", 4},
      {"CR LF cut between", "A=1\r", 4},
      {"UTF-8 BOM only",
       "\xEF\xBB\xBF"
       "A=1",
       0},
      {"UTF-16LE", Utf16Le("A=1\nB"), 2 + 8},
      {"UTF-16LE odd last byte", Utf16Le("A\nB") + "x", 2 + 4},
      {"UTF-16LE, a byte 0A that is half of another unit",
       "\xFF\xFE"
       "A\0\n\0\x0A\x01"s,
       2 + 4},
      {"UTF-16LE without a line end", Utf16Le("A=1"), 2},
      {"UTF-16BE", "\xFE\xFF\0A\0\n\0B"s, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gateway::IniWholeLines(c.bytes), std::string_view(c.bytes).substr(0, c.kept));
  }
}
