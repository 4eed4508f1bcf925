#include "servers/NginxPhpGateway.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace servers {
namespace {

void Write(const std::filesystem::path& file, std::string_view text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Runs a server's start command to its end. Both daemonise and return only once
// they listen (PHP-FPM's parent waits for its master to report ready; nginx opens
// its sockets before it forks), so a request made after this one cannot miss them.
void RunToEnd(std::vector<std::string> arguments, const std::string& log) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + arguments[0]);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(arguments[0] + " did not start; see " + log);
  }
}

std::string Account(bool root, std::string_view user, std::string_view group) {
  // As root the workers run as nobody; as anyone else they run as that user.
  if (!root) return {};
  return std::string(user) + " = nobody\n" + std::string(group) + " = nogroup\n";
}

}  // namespace

NginxPhpGateway::NginxPhpGateway(int port, std::string_view script) {
  std::string pattern = (std::filesystem::temp_directory_path() / "mivora-nginx-php-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  // The workers may run as nobody: they read the script and use the socket here.
  std::filesystem::permissions(folder_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
  const bool root = geteuid() == 0;
  const std::string dir = folder_.string();
  std::filesystem::create_directories(folder_ / "www/api/Mivora");
  Write(folder_ / "www/api/Mivora/index.php", script);
  Write(folder_ / "php-fpm.conf", "[global]\npid = " + dir + "/php-fpm.pid\nerror_log = " + dir +
                                      "/php-fpm.log\ndaemonize = yes\n[gateway]\nlisten = " + dir +
                                      "/php.sock\nlisten.mode = 0666\n" + Account(root, "user", "group") +
                                      "pm = static\npm.max_children = 2\n");
  Write(folder_ / "nginx.conf", std::string(root ? "user nobody nogroup;\n" : "") + "worker_processes 1;\npid " + dir +
                                    "/nginx.pid;\nerror_log " + dir +
                                    "/nginx.log;\nevents {}\nhttp {\n  access_log off;\n"
                                    "  client_body_temp_path " +
                                    dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n  fastcgi_temp_path " + dir +
                                    "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir +
                                    "/scgi;\n  server {\n    listen 127.0.0.1:" + std::to_string(port) +
                                    ";\n    root " + dir +
                                    "/www;\n    index index.php;\n    location ~ \\.php$ {\n"
                                    "      include /etc/nginx/fastcgi_params;\n"
                                    "      fastcgi_param SCRIPT_FILENAME $document_root$fastcgi_script_name;\n"
                                    "      fastcgi_pass unix:" +
                                    dir + "/php.sock;\n    }\n  }\n}\n");
  RunToEnd({MIVORA_PHP_FPM, "--fpm-config", dir + "/php-fpm.conf", "--prefix", dir}, dir + "/php-fpm.log");
  try {
    RunToEnd({MIVORA_NGINX, "-p", dir, "-e", dir + "/nginx.log", "-c", dir + "/nginx.conf"}, dir + "/nginx.log");
  } catch (...) {
    Stop("php-fpm.pid");
    throw;
  }
}

// Asks the server's master to stop and waits until it has: both masters end their
// workers first, so the port and the socket are free again afterwards.
void NginxPhpGateway::Stop(const char* pidFile) {
  std::ifstream file(folder_ / pidFile);
  pid_t pid = 0;
  if (!(file >> pid) || pid <= 0) return;
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return;
  if (kill(pid, SIGTERM) == 0) {
    pollfd ended{handle, POLLIN, 0};
    while (poll(&ended, 1, -1) < 0) {
    }
  }
  close(handle);
}

NginxPhpGateway::~NginxPhpGateway() {
  Stop("nginx.pid");
  Stop("php-fpm.pid");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace servers
