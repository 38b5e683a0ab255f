// Test helpers: the demo web server and an nginx, each on a free port of 127.0.0.1 for as long as
// the fixture lives (bounded), stopped afterwards; a temporary folder that removes itself; and a
// piece of work run in a child process that can be waited for with a deadline, or cut short.
#pragma once

#include "server_process.h"

#include <cstdio>
#include <functional>
#include <sstream>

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

// tools/demo_web_server.py with the given options (a --root, a --mode, a --misbehave ...).
class demo_web_server {
public:
  explicit demo_web_server(const std::string &args) {
    out = dir.path + "/server.out";
    pid = spawn_shell("exec /usr/bin/python3 " QUORVETH_SOURCE_DIR "/tools/demo_web_server.py --port 0 --lifetime 120 "
                      "--cache-dir " QUORVETH_BINARY_DIR "/demo-soundpack " +
                      args + " >" + out + " 2>&1");
    // The first run makes the demo sounds, which takes a moment.
    port = wait_for_listening_port(out, 1200);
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

// Writes the demo pack (with --big-pack its 200 extra files) into root + "/soundpack" for another
// server to publish; true when it was written.
inline bool export_demo_pack(const std::string &root, bool big) {
  std::string command = "/usr/bin/python3 " QUORVETH_SOURCE_DIR "/tools/demo_web_server.py "
                        "--cache-dir " QUORVETH_BINARY_DIR "/demo-soundpack " +
                        std::string(big ? "--big-pack " : "") + "--export " + root + " >/dev/null 2>&1";
  return system(command.c_str()) == 0;
}

// nginx serving root with Content-Length bodies; keepalive_seconds 0 closes after each response,
// a negative value leaves nginx's own default (75 s).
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
      << (keepalive_seconds >= 0 ? "  keepalive_timeout " + std::to_string(keepalive_seconds) + ";\n" : "")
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

// Runs work in a forked child whose exit status is work's result (0 to 255), so that a test can
// bound a run that might never end, or end one on purpose in the middle.
class child_run {
public:
  explicit child_run(const std::function<int()> &work) {
    pid = fork();
    if (pid == 0)
      _exit(work() & 0xff);
  }
  ~child_run() { kill_now(); }
  // The child's exit status, or -1 when it was still running after ms.
  int wait(int ms) {
    for (int waited = 0; pid > 0; waited += 20) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      }
      if (waited >= ms)
        return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -2;
  }
  // Ends the child at once, as a crash or a killed program would.
  void kill_now() {
    if (pid <= 0)
      return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  pid_t pid = -1;
};
