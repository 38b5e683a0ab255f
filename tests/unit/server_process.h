// Test helpers for servers that tests start: a shell command in a process group of its own, the
// port it announces, and stopping it again.
#pragma once

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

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

// The port of the first "127.0.0.1:PORT" word the server printed into out; 0 when none came
// within tries × 50 ms.
inline int wait_for_listening_port(const std::string &out, int tries) {
  int port = 0;
  for (int i = 0; i < tries && port == 0; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(out);
    std::string word;
    while (in >> word)
      if (word.rfind("127.0.0.1:", 0) == 0)
        port = std::atoi(word.c_str() + 10);
  }
  return port;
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
