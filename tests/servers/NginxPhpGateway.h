#pragma once
// nginx in front of PHP-FPM, as many gateways run, serving one PHP script at
// /api/Mivora/ on 127.0.0.1:port. Everything lives in a temporary folder of its
// own; both servers start in the constructor and are stopped, and waited for, in
// the destructor.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace servers {

class NginxPhpGateway {
 public:
  NginxPhpGateway(int port, std::string_view script);
  ~NginxPhpGateway();
  NginxPhpGateway(const NginxPhpGateway&) = delete;
  NginxPhpGateway& operator=(const NginxPhpGateway&) = delete;

 private:
  void Stop(const char* pidFile);

  std::filesystem::path folder_;
};

}  // namespace servers
