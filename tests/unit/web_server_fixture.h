// Test helpers: the demo web server and an nginx, each on a free port of 127.0.0.1 for as long as
// the fixture lives (bounded), stopped afterwards; plus a temporary folder that removes itself.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

struct scratch_dir {
  std::string path;
  scratch_dir() {
    char pattern[] = "/tmp/quorveth-web-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "/tmp";
  }
  ~scratch_dir() {
    std::string rm = "rm -rf " + path;
    if (system(rm.c_str()) != 0) {
    }
  }
};

inline pid_t spawn_shell(const std::string &command) {
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    execl("/bin/sh", "sh", "-c", command.c_str(), (char *)nullptr);
    _exit(127);
  }
  return pid;
}

inline void stop_process_group(pid_t pid) {
  if (pid <= 0)
    return;
  kill(-pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

inline bool port_accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons((uint16_t)port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, (sockaddr *)&a, sizeof a) == 0;
  close(fd);
  return ok;
}

inline int free_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  int port = 0;
  if (bind(fd, (sockaddr *)&a, sizeof a) == 0 && getsockname(fd, (sockaddr *)&a, &n) == 0)
    port = ntohs(a.sin_port);
  close(fd);
  return port;
}

// tools/demo_web_server.py with the given options (a --root, a --mode, a --misbehave ...).
class demo_web_server {
public:
  explicit demo_web_server(const std::string &args) {
    out = dir.path + "/server.out";
    pid = spawn_shell("exec /usr/bin/python3 " QUORVETH_SOURCE_DIR "/tools/demo_web_server.py --port 0 --lifetime 120 "
                      "--cache-dir " QUORVETH_BINARY_DIR "/demo-soundpack " +
                      args + " >" + out + " 2>&1");
    // The first run makes the demo sounds, which takes a moment.
    for (int i = 0; i < 1200 && port == 0; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream in(out);
      std::string word;
      while (in >> word)
        if (word.rfind("127.0.0.1:", 0) == 0)
          port = std::atoi(word.c_str() + 10);
    }
  }
  ~demo_web_server() { stop_process_group(pid); }
  // What the server printed: one "GET path" line per request.
  std::string output() const {
    std::ifstream in(out);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  int count_requests(const std::string &path) const {
    std::string text = output(), needle = "GET " + path + "\n";
    int n = 0;
    for (size_t p = text.find(needle); p != std::string::npos; p = text.find(needle, p + 1))
      n++;
    return n;
  }

  scratch_dir dir;
  std::string out;
  pid_t pid = -1;
  int port = 0;
};

// nginx serving root with Content-Length bodies; keepalive_seconds 0 closes after each response.
class nginx_server {
public:
  nginx_server(const std::string &root, int keepalive_seconds) {
    port = free_port();
    std::string conf = dir.path + "/nginx.conf";
    std::ofstream c(conf);
    c << "daemon off; master_process off; worker_processes 1; pid " << dir.path << "/nginx.pid;\n"
      << "error_log " << dir.path << "/error.log;\n"
      << "events { worker_connections 64; }\n"
      << "http { access_log off; default_type application/octet-stream;\n"
      << "  client_body_temp_path " << dir.path << "/body; proxy_temp_path " << dir.path << "/proxy;\n"
      << "  fastcgi_temp_path " << dir.path << "/fcgi; uwsgi_temp_path " << dir.path << "/uwsgi;\n"
      << "  scgi_temp_path " << dir.path << "/scgi;\n"
      << "  keepalive_timeout " << keepalive_seconds << ";\n"
      << "  server { listen 127.0.0.1:" << port << "; root " << root << "; } }\n";
    c.close();
    pid = spawn_shell("exec /usr/sbin/nginx -p " + dir.path + " -c " + conf + " -e stderr >" + dir.path + "/out 2>&1");
    for (int i = 0; i < 400 && !port_accepts(port); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ~nginx_server() { stop_process_group(pid); }

  scratch_dir dir;
  pid_t pid = -1;
  int port = 0;
};
