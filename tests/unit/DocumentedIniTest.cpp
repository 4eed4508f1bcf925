// Every Mivora.ini sample a user may copy: each ```ini block of both READMEs and
// Mivora.ini.example, written as Mivora.ini exactly as printed, is read by
// LeConfiguracao without a problem. A block without [GERAL] or [LOGIN] is a part of
// a file (a [CONEXAO] to add) and is read after a valid account.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/Fixtures.h"
#include "gateway/Configuration.h"
#include "gateway/regSMS.h"
#include "harness/native/ScopedWorkDir.h"
#include "text/Charsets.h"

namespace {

struct Sample {
  std::string where;  // file and line, for the failure message
  std::string text;
};

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << path;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string Trimmed(const std::string& line) {
  const std::size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return "";
  return line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
}

// The ```ini blocks of a Markdown file, each without the indentation of its fence.
std::vector<Sample> IniBlocks(const std::string& name) {
  std::vector<Sample> blocks;
  std::istringstream lines(FileText(std::string(MIVORA_SOURCE_DIR) + "/" + name));
  std::string line;
  int number = 0;
  Sample* open = nullptr;
  std::size_t indent = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (open == nullptr) {
      if (Trimmed(line) != "```ini") continue;
      blocks.push_back({name + ":" + std::to_string(number), ""});
      open = &blocks.back();
      indent = line.find('`');
    } else if (Trimmed(line) == "```") {
      open = nullptr;
    } else {
      std::size_t cut = 0;
      while (cut < indent && cut < line.size() && line[cut] == ' ') ++cut;
      open->text += line.substr(cut) + "\n";
    }
  }
  EXPECT_EQ(open, nullptr) << name << ": an ```ini block is not closed";
  return blocks;
}

bool NamesTheAccount(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string upper = Trimmed(line);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "[GERAL]" || upper == "[LOGIN]") return true;
  }
  return false;
}

}  // namespace

TEST(DocumentedIni, EverySampleIsReadAsWrittenWithoutAProblem) {
  std::vector<Sample> samples;
  for (const char* readme : {"README.md", "package/README.md"}) {
    const std::vector<Sample> blocks = IniBlocks(readme);
    EXPECT_FALSE(blocks.empty()) << readme << " has no ```ini block";
    samples.insert(samples.end(), blocks.begin(), blocks.end());
  }
  samples.push_back({"Mivora.ini.example", FileText(std::string(MIVORA_SOURCE_DIR) + "/Mivora.ini.example")});

  const native_host::ScopedWorkDir workDir;
  for (const Sample& sample : samples) {
    SCOPED_TRACE(sample.where + "\n" + sample.text);
    std::ofstream(workDir.path() / "Mivora.ini", std::ios::binary | std::ios::trunc)
        << (NamesTheAccount(sample.text) ? "" : fixtures::kIni) << sample.text;
    gateway::regSMS record;
    std::u16string retorno;
    EXPECT_TRUE(gateway::LeConfiguracao(record, retorno)) << text::EncodeUtf8(retorno);
    for (const gateway::UnknownKey& unknown : gateway::ReadUnknownKeys()) {
      ADD_FAILURE() << "[" << text::EncodeUtf8(unknown.section) << "] " << text::EncodeUtf8(unknown.key)
                    << " is not a key the library reads";
    }
    // The reader keeps "; text" after a value as part of it: a comment goes on a line of its own.
    for (const auto* value : {&record.Login, &record.Senha, &record.From}) {
      EXPECT_EQ(value->view().find(u';'), std::u16string_view::npos) << text::EncodeUtf8(value->view());
    }
  }
}
