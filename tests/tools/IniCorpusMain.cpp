// ini_corpus --check GOLDEN | --record GOLDEN [COUNT] | --show SEED
// The reading of every generated Mivora.ini (IniCorpus.h) against the golden file, one
// hash a line, line N for seed N: a reader that reads any file differently fails here,
// naming the seeds. --record writes the golden file from the reader as it is; --show
// prints one file and its reading, to see what changed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "IniCorpus.h"

namespace {

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    if (code == '\n') {
      out += "\\n\n";
    } else if (code >= 0x20 && code < 0x7F && code != '\\') {
      out += byte;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", code);
      out += escape;
    }
  }
  return out;
}

int Usage() {
  std::cerr << "usage: ini_corpus --check GOLDEN | --record GOLDEN [COUNT] | --show SEED\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string mode = argv[1];
  if (mode == "--show") {
    const ini_corpus::File file = ini_corpus::Generate(static_cast<std::uint32_t>(std::stoul(argv[2])));
    std::cout << "file (" << file.bytes.size() << " bytes, " << file.readBytes << " read):\n"
              << Escaped(file.bytes.substr(0, 4096)) << "\nreading:\n"
              << Escaped(ini_corpus::Reading(file).substr(0, 8192)) << "\n";
    return 0;
  }
  if (mode == "--record") {
    const unsigned count = argc > 3 ? static_cast<unsigned>(std::stoul(argv[3])) : 3000;
    std::ofstream out(argv[2]);
    for (std::uint32_t seed = 0; seed < count; ++seed) {
      char line[16];
      std::snprintf(line, sizeof line, "%08x\n", ini_corpus::Hash(ini_corpus::Reading(ini_corpus::Generate(seed))));
      out << line;
    }
    return out ? 0 : 1;
  }
  if (mode != "--check") return Usage();
  std::ifstream in(argv[2]);
  std::vector<std::string> golden;
  for (std::string line; std::getline(in, line);) golden.push_back(line);
  if (golden.empty()) {
    std::cerr << "ini_corpus: no golden readings in " << argv[2] << "\n";
    return 1;
  }
  std::vector<std::uint32_t> differing;
  for (std::uint32_t seed = 0; seed < golden.size(); ++seed) {
    char line[16];
    std::snprintf(line, sizeof line, "%08x", ini_corpus::Hash(ini_corpus::Reading(ini_corpus::Generate(seed))));
    if (golden[seed] != line) differing.push_back(seed);
  }
  std::cout << golden.size() << " files, " << differing.size() << " read differently\n";
  for (std::size_t i = 0; i < differing.size() && i < 20; ++i) std::cout << "  seed " << differing[i] << "\n";
  if (!differing.empty()) std::cout << "see one with: ini_corpus --show SEED\n";
  return differing.empty() ? 0 : 1;
}
