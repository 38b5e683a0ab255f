// Figures of the sound pack download path: the HTTP engine over a 50 MB chunked body beside memcpy,
// and a whole 200-file (20 MB) pack fetched by the updater beside curl, from the demo web server.
#include "update/filesystem_updater.h"
#include "update/http_engine.h"
#include "support/log.h"
// The demo web server's test fixture: started on a free port, stopped afterwards.
#include "../tests/unit/web_server_fixture.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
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

// One fresh fetch of the whole pack by the updater: seconds, or -1 when it did not fetch it all.
double updater_fetch(int port, const std::string &local) {
  filesystem_updater updater;
  updater.port = port;
  updater.set_destination(local.c_str());
  updater.set_temporary_file((local + "/tmp/update.tmp").c_str());
  updater.load_local_manifest((local + "/update_manifest.lst").c_str());
  auto start = std::chrono::steady_clock::now();
  int result = updater.run("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz");
  double seconds = seconds_since(start);
  bool whole = result == 0 && updater.files_updated >= 200;
  updater.release();
  if (!whole)
    std::printf("soundpack bench: updater result %d, %d files\n", result, updater.files_updated);
  return whole ? seconds : -1;
}

// A curl configuration that fetches the manifest and every file the local manifest lists.
void write_curl_list(const std::string &list, int port, const std::string &local, const std::string &out) {
  std::ofstream cfg(list);
  std::string base = "http://127.0.0.1:" + std::to_string(port) + "/soundpack/";
  cfg << "url = \"" << base << "file_manifest_audio.txt.gz\"\noutput = \"" << out << "/manifest.gz\"\n";
  std::ifstream manifest(local + "/update_manifest.lst");
  std::string line;
  while (std::getline(manifest, line)) {
    if (line.empty() || line[0] == '#')
      continue;
    std::string name = line.substr(line.find(' ', line.find_first_not_of(' ', line.find(' ') + 1)) + 1);
    cfg << "url = \"" << base << name << "\"\noutput = \"" << out << "/" << name << "\"\n";
  }
}

void fetch_figures() {
  scratch_dir scratch;
  const std::string &dir = scratch.path;
  demo_web_server server("--big-pack");
  if (!server.port) {
    std::printf("soundpack bench: the demo web server did not start\n");
    return;
  }
  // Best of three rounds each, taken in turns, so that a busy moment of the machine counts less.
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < 3; round++) {
    std::string local = dir + "/pack" + std::to_string(round), out = dir + "/curl" + std::to_string(round);
    double s = updater_fetch(server.port, local);
    if (s < 0)
      return;
    ours = std::min(ours, s);
    std::string list = dir + "/curl.cfg";
    write_curl_list(list, server.port, local, out);
    auto start = std::chrono::steady_clock::now();
    int curl = std::system(("curl -s --create-dirs -K " + list).c_str());
    if (curl != 0) {
      std::printf("soundpack bench: curl status %d\n", curl);
      return;
    }
    theirs = std::min(theirs, seconds_since(start));
  }
  std::printf("figure: soundpack_fetch_s %.2f\n", ours);
  std::printf("figure: curl_fetch_s %.2f\n", theirs);
  std::printf("figure: soundpack_fetch_vs_curl %.2f\n", ours / theirs);
}

} // namespace

int main() {
  vesk_logging_enabled = 0;
  parse_figure();
  fetch_figures();
  return checksum == 255 ? 1 : 0;
}
