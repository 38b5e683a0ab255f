// Tests of the manifest updater against the demo web server serving a folder whose manifest each
// test writes: first and second runs, changes, exclusions, resuming after a failure or a run cut
// short, hostile and reserved names, bad manifests, bodies longer or shorter than announced, a
// stalled file, files flushed before their rename, and a local manifest that cannot be saved.
#include "update/filesystem_updater.h"
#include "support/config_directory.h"
#include "log_fixture.h"
#include "test_files.h"
#include "web_server_fixture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <zlib.h>

// The process's fsync and rename calls, recorded in order (with the path) while a test asks for
// them, then passed on to the C library.
namespace {
std::mutex sync_mutex;
std::vector<std::string> *sync_events = nullptr;

void record_sync_event(const std::string &event) {
  std::lock_guard<std::mutex> lock(sync_mutex);
  if (sync_events)
    sync_events->push_back(event);
}
} // namespace

extern "C" int fsync(int fd) {
  static auto real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
  char link[64], path[4096];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  path[n > 0 ? n : 0] = 0;
  record_sync_event(std::string("fsync ") + path);
  return real(fd);
}

extern "C" int rename(const char *from, const char *to) noexcept {
  static auto real = (int (*)(const char *, const char *))dlsym(RTLD_NEXT, "rename");
  record_sync_event(std::string("rename ") + from);
  return real(from, to);
}

namespace {

const char *const H1 = "1111111111aaaaaaaaaa";
const char *const H2 = "2222222222bbbbbbbbbb";

std::string line(const std::string &hash, int size, const std::string &name) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, " %10d ", size);
  return hash + buffer + name + "\n";
}

// A web folder the server publishes and a local folder the updater keeps.
struct site {
  scratch_dir dir;
  std::string remote = dir.path + "/web", local = dir.path + "/local/soundpack";
  site() {
    mkdir(remote.c_str(), 0700);
    vesk_recursive_mkdir((local + "/").c_str(), 0700, nullptr);
  }
  void put(const std::string &name, const std::string &content) {
    vesk_recursive_mkdir((remote + "/" + name).c_str(), 0700, nullptr);
    write_file(remote + "/" + name, content);
  }
  void publish(const std::string &text) {
    gzFile gz = gzopen((remote + "/file_manifest_audio.txt.gz").c_str(), "wb");
    gzwrite(gz, text.data(), (unsigned)text.size());
    gzclose(gz);
  }
};

struct outcome {
  int result;
  std::string messages;
  int updated, to_update, skipped, refused, download_failed;
};

outcome update(site &s, int port, const std::string &manifest = "") {
  filesystem_updater u;
  u.port = port;
  u.verbose = 1;
  std::string messages;
  u.user_data = &messages;
  u.message_hook = [](void *user, const char *text) { *static_cast<std::string *>(user) += std::string(text) + "\n"; };
  EXPECT_EQ(u.set_destination(s.local.c_str()), 1);
  EXPECT_EQ(u.set_temporary_file((s.local + "/tmp/update.tmp").c_str()), 1);
  u.load_local_manifest(manifest.empty() ? (s.local + "/update_manifest.lst").c_str() : manifest.c_str());
  u.load_exclude_list((s.local + "/update_exclude.lst").c_str());
  int result = u.run("127.0.0.1", "/soundpack", "file_manifest_audio.txt.gz");
  outcome o{result, messages, u.files_updated, u.files_to_update, u.files_skipped, u.files_refused,
            u.files_download_failed};
  u.release();
  return o;
}

bool has(const outcome &o, const std::string &text) { return o.messages.find(text) != std::string::npos; }

TEST(FilesystemUpdater, FirstRunFetchesEverythingSecondRunNothingThenOnlyWhatChanged) {
  scoped_debug_log log;
  site s;
  s.put("demo/door.ogg", "door!");
  s.put("bell.ogg", "bell bell");
  s.put("with blank.ogg", "b");
  s.publish(line(H1, 5, "demo/door.ogg") + line(H1, 9, "bell.ogg") + line(H1, 1, "with blank.ogg"));
  demo_web_server server("--root " + s.remote);

  outcome first = update(s, server.port);
  EXPECT_EQ(first.result, 0) << first.messages;
  EXPECT_EQ(first.updated, 3);
  EXPECT_TRUE(has(first, "3 files to update.")) << first.messages;
  EXPECT_TRUE(has(first, "File 'demo/door.ogg' missing, should update."));
  EXPECT_EQ(read_file(s.local + "/demo/door.ogg"), "door!");
  EXPECT_EQ(read_file(s.local + "/with blank.ogg"), "b");
  std::string manifest = read_file(s.local + "/update_manifest.lst");
  EXPECT_NE(manifest.find(line(H1, 1, "with blank.ogg")), std::string::npos) << manifest;
  EXPECT_NE(manifest.find(line(H1, 5, "demo/door.ogg")), std::string::npos) << manifest;

  outcome second = update(s, server.port);
  EXPECT_EQ(second.result, 0);
  EXPECT_EQ(second.to_update, 0);
  EXPECT_TRUE(has(second, "Everything appears to be up to date already.")) << second.messages;
  EXPECT_EQ(server.count_requests("/soundpack/bell.ogg"), 1);

  // A new hash, the same hash with another size, and a file the player deleted.
  s.put("bell.ogg", "ding");
  s.put("with blank.ogg", "bb");
  s.publish(line(H1, 5, "demo/door.ogg") + line(H2, 4, "bell.ogg") + line(H1, 2, "with blank.ogg"));
  std::remove((s.local + "/demo/door.ogg").c_str());
  outcome third = update(s, server.port);
  EXPECT_EQ(third.result, 0) << third.messages;
  EXPECT_EQ(third.updated, 3);
  EXPECT_TRUE(has(third, "Some files were deleted.  Only 2 entries remain.")) << third.messages;
  EXPECT_TRUE(has(third, std::string("Expected        4, ") + H2 + "\nPrevious        9, " + H1 + " - file 'bell.ogg'"))
      << third.messages;
  EXPECT_EQ(read_file(s.local + "/bell.ogg"), "ding");
  EXPECT_EQ(read_file(s.local + "/with blank.ogg"), "bb");
  EXPECT_EQ(read_file(s.local + "/demo/door.ogg"), "door!");
  EXPECT_EQ(server.count_requests("/soundpack/bell.ogg"), 2);
}

TEST(FilesystemUpdater, ExcludedFilesAreSkippedAndFailedFilesResumeNextRun) {
  scoped_debug_log log;
  site s;
  s.put("a.ogg", "aaaa");
  s.put("b.ogg", std::string(50000, 'b'));
  s.put("c.ogg", "cc");
  s.publish(line(H1, 4, "a.ogg") + line(H1, 50000, "b.ogg") + line(H1, 2, "c.ogg"));
  write_file(s.local + "/update_exclude.lst", "# mine\nc.ogg\n");
  {
    // The connection breaks in the middle of b.ogg: the rest goes on, b stays to do.
    demo_web_server broken("--root " + s.remote + " --misbehave close-mid-body --misbehave-path b.ogg");
    outcome o = update(s, broken.port);
    EXPECT_EQ(o.result, 0) << o.messages;
    EXPECT_EQ(o.skipped, 1);
    EXPECT_TRUE(has(o, "Skipping file 'c.ogg'."));
    EXPECT_TRUE(has(o, "Unable to update file 'b.ogg' - download failed.")) << o.messages;
    EXPECT_EQ(o.updated, 1);
    EXPECT_FALSE(vesk_is_regular_file((s.local + "/b.ogg").c_str()));
    EXPECT_FALSE(vesk_is_regular_file((s.local + "/c.ogg").c_str()));
  }
  demo_web_server server("--root " + s.remote);
  outcome o = update(s, server.port);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.to_update, 1);
  EXPECT_TRUE(has(o, "One file to update.")) << o.messages;
  EXPECT_EQ(read_file(s.local + "/b.ogg"), std::string(50000, 'b'));
  EXPECT_EQ(server.count_requests("/soundpack/a.ogg"), 0);
}

TEST(FilesystemUpdater, LocalManifestSyntaxErrorRefetchesOnlyTheEntriesAfterIt) {
  scoped_debug_log log;
  site s;
  std::string text;
  for (const char *name : {"a.ogg", "b.ogg", "c.ogg"}) {
    s.put(name, name);
    text += line(H1, 5, name);
  }
  s.publish(text);
  demo_web_server server("--root " + s.remote);
  ASSERT_EQ(update(s, server.port).updated, 3);
  // The manifest lists the files newest first (c, b, a): spoil the middle line.
  std::string manifest = read_file(s.local + "/update_manifest.lst");
  size_t at = manifest.find(line(H1, 5, "b.ogg"));
  ASSERT_NE(at, std::string::npos) << manifest;
  manifest.replace(at, 10, "not a hash");
  write_file(s.local + "/update_manifest.lst", manifest);
  outcome o = update(s, server.port);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(o.updated, 2) << o.messages;
  EXPECT_EQ(server.count_requests("/soundpack/c.ogg"), 1);
  EXPECT_EQ(server.count_requests("/soundpack/b.ogg"), 2);
  EXPECT_EQ(server.count_requests("/soundpack/a.ogg"), 2);
  EXPECT_TRUE(log.contains("Syntax error in file manifest - bad or missing hash field for line:"));
}

TEST(FilesystemUpdater, HostileNamesAreRefusedAndNothingLeavesThePack) {
  scoped_debug_log log;
  site s;
  s.put("good.ogg", "good");
  write_file(s.dir.path + "/local/escape.ogg", "original");
  const char *hostile[] = {"../escape.ogg", "/tmp/quorveth-abs.ogg", "demo\\..\\..\\escape.ogg", "a//b.ogg",
                           "demo/../../escape.ogg", "bad\x01name.ogg"};
  // The updater's own files in the pack, which the server publishes too.
  const char *own[] = {"update_manifest.lst", "update_manifest.lst.tmp", "update_exclude.lst", "tmp/update.tmp",
                       "tmp/other.ogg", "./update_exclude.lst"};
  std::string text;
  for (const char *name : hostile)
    text += line(H1, 4, name);
  for (const char *name : own) {
    s.put(name, "evil");
    text += line(H1, 4, name);
  }
  s.publish(text + line(H1, 4, "good.ogg"));
  write_file(s.local + "/update_exclude.lst", "# mine\n");
  demo_web_server server("--root " + s.remote);
  outcome o = update(s, server.port);
  EXPECT_EQ(o.result, 0) << o.messages;
  EXPECT_EQ(o.refused, 12);
  for (const char *name : hostile)
    EXPECT_TRUE(has(o, std::string("Refusing file '") + name + "' - unsafe name.")) << name;
  for (const char *name : own) {
    EXPECT_TRUE(has(o, std::string("Refusing file '") + name + "' - unsafe name.")) << name;
    EXPECT_EQ(server.count_requests(std::string("/soundpack/") + name), 0) << name;
  }
  EXPECT_EQ(read_file(s.local + "/good.ogg"), "good");
  EXPECT_EQ(read_file(s.dir.path + "/local/escape.ogg"), "original");
  EXPECT_FALSE(vesk_is_regular_file("/tmp/quorveth-abs.ogg"));
  EXPECT_EQ(server.output().find("escape"), std::string::npos);
  EXPECT_EQ(read_file(s.local + "/update_exclude.lst"), "# mine\n");
  EXPECT_EQ(read_file(s.local + "/update_manifest.lst").find("evil"), std::string::npos);
  EXPECT_NE(read_file(s.local + "/update_manifest.lst").find(line(H1, 4, "good.ogg")), std::string::npos);
}

TEST(FilesystemUpdater, BadRemoteManifestsAndLongBodiesFail) {
  scoped_debug_log log;
  site s;
  s.put("a.ogg", std::string(1000, 'a'));
  demo_web_server server("--root " + s.remote);

  s.publish(line(H1, 1000, "a.ogg") + "not a hash 1 b.ogg\n");
  outcome syntax = update(s, server.port);
  EXPECT_EQ(syntax.result, filesystem_updater::remote_manifest_failed);
  EXPECT_TRUE(has(syntax, "Error fetching update file '/soundpack/file_manifest_audio.txt.gz' from remote server, "
                          "aborting update."));
  EXPECT_EQ(server.count_requests("/soundpack/a.ogg"), 0);

  // The manifest says 10 bytes: the server's 1000 are refused, and nothing is written in place.
  s.publish(line(H1, 10, "a.ogg"));
  outcome longer = update(s, server.port);
  EXPECT_EQ(longer.result, 0);
  EXPECT_EQ(longer.download_failed, 1);
  EXPECT_FALSE(vesk_is_regular_file((s.local + "/a.ogg").c_str()));

  // The manifest says 2000 bytes and the server's whole body is 1000: not the file it names, so
  // it is neither moved in place nor recorded, and the next run tries again.
  for (const char *mode : {"length", "chunked", "close"}) {
    demo_web_server framed("--root " + s.remote + " --mode " + mode);
    s.publish(line(H1, 2000, "a.ogg"));
    outcome shorter = update(s, framed.port);
    EXPECT_EQ(shorter.result, 0) << mode;
    EXPECT_EQ(shorter.download_failed, 1) << mode;
    EXPECT_TRUE(has(shorter, "Unable to update file 'a.ogg' - size differs from the manifest.")) << shorter.messages;
    EXPECT_FALSE(vesk_is_regular_file((s.local + "/a.ogg").c_str())) << mode;
    EXPECT_EQ(read_file(s.local + "/update_manifest.lst").find("a.ogg"), std::string::npos) << mode;
  }

  s.publish("");
  outcome empty = update(s, server.port);
  EXPECT_EQ(empty.result, 0);
  EXPECT_TRUE(has(empty, "Everything appears to be up to date already."));

  demo_web_server none("--root " + s.remote + " --no-manifest");
  EXPECT_EQ(update(s, none.port).result, filesystem_updater::remote_manifest_failed);
}

// A run cut short (a crash, a killed program) has saved its progress every ten seconds: the next
// run fetches only what was not recorded yet.
TEST(FilesystemUpdater, RestartedUpdateSkipsTheFilesACutRunFetched) {
  scoped_debug_log log;
  site s;
  const int files = 40;
  std::string text;
  for (int i = 0; i < files; i++) {
    std::string name = "f" + std::to_string(i) + ".ogg";
    s.put(name, std::string(20000, (char)('a' + i % 26)));
    text += line(H1, 20000, name);
  }
  s.publish(text);
  std::string manifest = s.local + "/update_manifest.lst";
  {
    // Each file comes in two pieces 0.4 s apart, so the run lasts longer than ten seconds.
    demo_web_server slow("--root " + s.remote + " --misbehave slow --pace 0.4");
    child_run run([&] { return update(s, slow.port).result; });
    for (int i = 0; i < 1500 && !vesk_is_regular_file(manifest.c_str()); i++)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    run.kill_now();
  }
  ruq_file_manifest saved;
  saved.load_file(manifest.c_str());
  ASSERT_GT(saved.count(), 0);
  ASSERT_LT(saved.count(), files) << "the run was not cut short";

  demo_web_server server("--root " + s.remote);
  outcome o = update(s, server.port);
  EXPECT_EQ(o.result, 0) << o.messages;
  EXPECT_EQ(o.to_update, files - saved.count());
  for (const ruq_manifest_entry *e = saved.head; e; e = e->next)
    EXPECT_EQ(server.count_requests("/soundpack/" + e->name), 0) << e->name;
  for (int i = 0; i < files; i++)
    EXPECT_EQ(read_file(s.local + "/f" + std::to_string(i) + ".ogg"), std::string(20000, (char)('a' + i % 26))) << i;
}

// With the downloader's own limit, as the sound pack uses it: one file sends a byte and then
// nothing. It fails after a minute, the rest arrive, and the next run fetches it.
TEST(FilesystemUpdater, StalledFileFailsAfterAMinuteAndIsFetchedNextRun) {
  scoped_debug_log log;
  site s;
  s.put("a.ogg", "aaaa");
  s.put("b.ogg", std::string(1000, 'b'));
  s.put("c.ogg", "cc");
  s.publish(line(H1, 4, "a.ogg") + line(H1, 1000, "b.ogg") + line(H1, 2, "c.ogg"));
  {
    demo_web_server stalling("--root " + s.remote + " --misbehave trickle --pace 100 --misbehave-path b.ogg");
    auto start = std::chrono::steady_clock::now();
    outcome o = update(s, stalling.port);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(o.result, 0) << o.messages;
    EXPECT_EQ(o.updated, 2);
    EXPECT_EQ(o.download_failed, 1);
    EXPECT_TRUE(has(o, "Unable to update file 'b.ogg' - download failed.")) << o.messages;
    EXPECT_TRUE(log.contains("no data moved for 60 seconds, giving up.")) << log.text();
    EXPECT_GE(took, std::chrono::seconds(59));
    EXPECT_LT(took, std::chrono::seconds(90));
  }
  EXPECT_FALSE(vesk_is_regular_file((s.local + "/b.ogg").c_str()));
  demo_web_server server("--root " + s.remote);
  outcome o = update(s, server.port);
  EXPECT_EQ(o.to_update, 1);
  EXPECT_EQ(read_file(s.local + "/b.ogg"), std::string(1000, 'b'));
}

// An entry whose local line could not be read back would end the local manifest there: every
// later entry would be fetched again at every run.
TEST(FilesystemUpdater, EntriesTheLocalManifestCannotHoldAreRefusedAtIntake) {
  scoped_debug_log log;
  site s;
  std::string long_hash;
  for (int i = 0; i < 110; i++)
    long_hash += "0123456789";
  for (const char *name : {"a.ogg", "long.ogg", "cr.ogg", "b.ogg"})
    s.put(name, "x");
  s.publish(line(H1, 1, "a.ogg") + line(long_hash, 1, "long.ogg") + line("0123456789\rab", 1, "cr.ogg") +
            line(H1, 1, "b.ogg"));
  demo_web_server server("--root " + s.remote);
  outcome first = update(s, server.port);
  EXPECT_EQ(first.result, 0) << first.messages;
  EXPECT_EQ(first.updated, 2);
  EXPECT_EQ(log.count("refusing an entry the local manifest could not read back:"), 2);
  outcome second = update(s, server.port);
  EXPECT_EQ(second.to_update, 0) << second.messages;
  EXPECT_EQ(server.count_requests("/soundpack/a.ogg"), 1);
  EXPECT_EQ(server.count_requests("/soundpack/b.ogg"), 1);
  EXPECT_EQ(server.count_requests("/soundpack/long.ogg"), 0);
}

// A crash right after a rename must not leave a file whose data never reached the disk.
TEST(FilesystemUpdater, EachFileReachesTheDiskBeforeItsRename) {
  scoped_debug_log log;
  site s;
  s.put("a.ogg", "aaaa");
  s.put("b.ogg", std::string(50000, 'b'));
  s.publish(line(H1, 4, "a.ogg") + line(H1, 50000, "b.ogg"));
  demo_web_server server("--root " + s.remote);
  std::vector<std::string> events;
  {
    std::lock_guard<std::mutex> lock(sync_mutex);
    sync_events = &events;
  }
  outcome o = update(s, server.port);
  {
    std::lock_guard<std::mutex> lock(sync_mutex);
    sync_events = nullptr;
  }
  EXPECT_EQ(o.updated, 2) << o.messages;
  std::string temporary = s.local + "/tmp/update.tmp";
  int renames = 0;
  bool synced = false;
  for (const std::string &e : events) {
    if (e == "fsync " + temporary)
      synced = true;
    if (e == "rename " + temporary) {
      EXPECT_TRUE(synced) << "rename " << renames + 1 << " without fsync";
      synced = false;
      renames++;
    }
  }
  EXPECT_EQ(renames, 2);
}

TEST(FilesystemUpdater, UnsavableManifestFailsTheRunWithoutEndingTheProcess) {
  scoped_debug_log log;
  site s;
  s.put("a.ogg", "a");
  s.publish(line(H1, 1, "a.ogg"));
  demo_web_server server("--root " + s.remote);
  std::string manifest = s.local + "/update_manifest.lst";
  ASSERT_EQ(mkdir((manifest + ".tmp").c_str(), 0700), 0); // the save cannot write its new file
  outcome o = update(s, server.port, manifest);
  EXPECT_EQ(o.result, filesystem_updater::manifest_not_saved) << o.messages;
  EXPECT_TRUE(has(o, "Error - unable to save manifest file.  Bailing out."));
  rmdir((manifest + ".tmp").c_str());
  // The file arrived; the next run records it.
  outcome next = update(s, server.port, manifest);
  EXPECT_EQ(next.result, 0);
  EXPECT_NE(read_file(manifest).find(line(H1, 1, "a.ogg")), std::string::npos);
}

TEST(FilesystemUpdater, MissingSettingsAreReportedInOrder) {
  filesystem_updater u;
  std::string messages;
  u.user_data = &messages;
  u.message_hook = [](void *user, const char *text) { *static_cast<std::string *>(user) += text; };
  EXPECT_EQ(u.run("127.0.0.1", "/soundpack", "m.gz"), filesystem_updater::no_manifest_path);
  u.manifest_path = "/tmp/m.lst";
  EXPECT_EQ(u.run("127.0.0.1", "/soundpack", "m.gz"), filesystem_updater::no_temporary_file);
  u.temporary_file = "/tmp/t";
  EXPECT_EQ(u.run("127.0.0.1", "/soundpack", "m.gz"), filesystem_updater::no_destination);
  EXPECT_EQ(messages, "No manifest filename set.No temporary download filename set.No destination path set to store "
                      "downloaded files.");
}

} // namespace
