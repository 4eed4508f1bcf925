#pragma once
// A temporary working directory holding the account's Mivora.ini, entered for the
// lifetime of the object, as a host runs the library.
#include <string>

namespace bench {

class WorkDir {
 public:
  WorkDir();
  ~WorkDir();
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

 private:
  std::string previous_;
  std::string path_;
};

// True when the library of this build talks to 127.0.0.1 (the only place the benchmark may go).
bool IsLoopbackGateway();

}  // namespace bench
