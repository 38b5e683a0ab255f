// Figures of the sound pack download path: the HTTP engine over a 50 MB chunked body beside memcpy,
// and a whole 200-file (20 MB) pack fetched by the updater beside curl, from the demo web server.
#include "update/filesystem_updater.h"
#include "update/http_engine.h"
#include "support/log.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

unsigned char checksum;

void parse_figure() {
  const int total = 50 * 1024 * 1024, chunk = 8192, piece = 16384;
  std::string response = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  std::string data(chunk, 'q');
  char size_line[32];
  std::snprintf(size_line, sizeof size_line, "%x\r\n", chunk);
  for (int sent = 0; sent < total; sent += chunk)
    response += size_line + data + "\r\n";
  response += "0\r\n\r\n";

  double best_engine = 1e9, best_copy = 1e9;
  for (int round = 0; round < 3; round++) {
    vesk_http_data_processor_oline engine;
    engine.on_content_data_received = [](void *, const char *bytes, int count) {
      checksum ^= (unsigned char)bytes[count - 1];
      return 1;
    };
    auto start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < response.size(); at += piece)
      engine.process_received_data(response.data() + at, (int)std::min((size_t)piece, response.size() - at));
    best_engine = std::min(best_engine, seconds_since(start));

    std::vector<char> buffer(piece);
    start = std::chrono::steady_clock::now();
    for (size_t at = 0; at < response.size(); at += piece) {
      size_t n = std::min((size_t)piece, response.size() - at);
      std::memcpy(buffer.data(), response.data() + at, n);
      checksum ^= (unsigned char)buffer[n - 1];
    }
    best_copy = std::min(best_copy, seconds_since(start));
  }
  double mb = response.size() / 1048576.0;
  std::printf("figure: http_parse_mb_per_s %.0f\n", mb / best_engine);
  std::printf("figure: memcpy_mb_per_s %.0f\n", mb / best_copy);
}

struct web_server {
  pid_t pid = -1;
  int port = 0;
  explicit web_server(const std::string &out) {
    std::string command = "exec /usr/bin/python3 " QUORVETH_SOURCE_DIR "/tools/demo_web_server.py --port 0 "
                          "--lifetime 600 --big-pack --cache-dir " QUORVETH_BINARY_DIR "/demo-soundpack >" +
                          out + " 2>&1";
    pid = fork();
    if (pid == 0) {
      setpgid(0, 0);
      execl("/bin/sh", "sh", "-c", command.c_str(), (char *)nullptr);
      _exit(127);
    }
    for (int i = 0; i < 2400 && !port; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      std::ifstream in(out);
      std::string word;
      while (in >> word)
        if (word.rfind("127.0.0.1:", 0) == 0)
          port = std::atoi(word.c_str() + 10);
    }
  }
  ~web_server() {
    if (pid > 0) {
      kill(-pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  }
};

void fetch_figures() {
  char pattern[] = "/tmp/quorveth-bench-XXXXXX";
  std::string dir = mkdtemp(pattern);
  web_server server(dir + "/server.out");
  if (!server.port) {
    std::printf("soundpack bench: the demo web server did not start\n");
    return;
  }
  filesystem_updater updater;
  updater.port = server.port;
  std::string local = dir + "/pack";
  updater.set_destination(local.c_str());
  updater.set_temporary_file((local + "/tmp/update.tmp").c_str());
  updater.load_local_manifest((local + "/update_manifest.lst").c_str());
  auto start = std::chrono::steady_clock::now();
  int result = updater.run("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz");
  double ours = seconds_since(start);
  int files = updater.files_updated;
  updater.release();

  // curl fetches the same files (the manifest and every listed file) in one process.
  std::string list = dir + "/curl.cfg";
  {
    std::ofstream cfg(list);
    std::string base = "http://127.0.0.1:" + std::to_string(server.port) + "/soundpack/";
    cfg << "url = \"" << base << "file_manifest_audio.txt.gz\"\noutput = \"" << dir << "/curl/manifest.gz\"\n";
    std::ifstream manifest(local + "/update_manifest.lst");
    std::string line;
    while (std::getline(manifest, line)) {
      if (line.empty() || line[0] == '#')
        continue;
      std::string name = line.substr(line.find(' ', line.find_first_not_of(' ', line.find(' ') + 1)) + 1);
      cfg << "url = \"" << base << name << "\"\noutput = \"" << dir << "/curl/" << name << "\"\n";
    }
  }
  start = std::chrono::steady_clock::now();
  int curl = std::system(("curl -s --create-dirs -K " + list).c_str());
  double theirs = seconds_since(start);

  if (result != 0 || files < 200 || curl != 0) {
    std::printf("soundpack bench: updater result %d, %d files, curl status %d\n", result, files, curl);
  } else {
    std::printf("figure: soundpack_fetch_s %.2f\n", ours);
    std::printf("figure: curl_fetch_s %.2f\n", theirs);
    std::printf("figure: soundpack_fetch_vs_curl %.2f\n", ours / theirs);
  }
  std::string rm = "rm -rf " + dir;
  if (std::system(rm.c_str()) != 0) {
  }
}

} // namespace

int main() {
  vesk_logging_enabled = 0;
  parse_figure();
  fetch_figures();
  return checksum == 255 ? 1 : 0;
}
