// Test helper: runs the demo world on a free port of 127.0.0.1 with a transcript, for as long as
// the fixture lives (at most a minute), and stops it afterwards.
#pragma once

#include "server_process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

class demo_server {
public:
  explicit demo_server(const std::string &extra_args = "") {
    char pattern[] = "/tmp/quorveth-demo-XXXXXX";
    directory = mkdtemp(pattern) ? pattern : "/tmp";
    transcript = directory + "/transcript.txt";
    std::string out = directory + "/server.out";
    std::string command = "exec /usr/bin/python3 " QUORVETH_SOURCE_DIR "/tools/demo_server.py --port 0 --lifetime 60 "
                          "--cert-dir " QUORVETH_BINARY_DIR "/demo-cert --transcript " +
                          transcript + " " + extra_args + " >" + out + " 2>&1";
    pid = spawn_shell(command);
    // The first run makes the certificate, which takes a moment, longer on a loaded machine.
    port = wait_for_listening_port(out, 1200);
  }
  ~demo_server() {
    if (pid > 0) {
      kill(-pid, SIGTERM);
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    std::string rm = "rm -rf " + directory;
    if (system(rm.c_str()) != 0) {
    }
  }
  std::string transcript_text() const {
    std::ifstream in(transcript);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  pid_t pid = -1;
  int port = 0;
  std::string directory;
  std::string transcript;
};
