// Tests of the sound pack's update cycle: a pack arrives with its manifest and log lines, also
// from servers that keep connections alive, a second client holding the lock makes the cycle skip,
// and failures wait ten minutes.
#include "sound/soundpack_updater.h"
#include "gzip_helper.h"
#include "log_fixture.h"
#include "test_files.h"
#include "web_server_fixture.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "support/lock_file.h"

namespace {

// With 1 as the last argument the cycle logs the updater's header and each count; the second
// cycle, given 0, logs no header, as the quiet log below checks.
TEST(SoundpackUpdater, CycleFetchesThePackAndSleepsSixHours) {
  scoped_debug_log log;
  scratch_dir home;
  demo_web_server server("");
  ASSERT_GT(server.port, 0) << server.output();
  // The home starts empty, so no manifest exists yet: the cycle logs that it creates one and
  // fetches all five demo files.
  EXPECT_EQ(vesk_soundpack_update_cycle(home.path.c_str(), "127.0.0.1", server.port, 1),
            vesk_soundpack_wait_after_success_ms);
  std::string pack = home.path + "/soundpack/";
  for (const char *name : {"door", "hit", "miss", "bell", "footstep"})
    EXPECT_GT(read_file(pack + "demo/" + name + ".ogg").size(), 1000u) << name;
  EXPECT_NE(read_file(pack + "update_manifest.lst").find(" demo/bell.ogg\n"), std::string::npos);
  EXPECT_TRUE(log.contains("Filesystem updater -------\nServer name:       127.0.0.1\nRoot path:         /soundpack\n"
                           "Remote file list:  file_manifest_audio.txt.gz\n"));
  EXPECT_TRUE(log.contains("Error loading manifest file '" + pack + "update_manifest.lst', creating new.\n"));
  EXPECT_TRUE(log.contains("5/5 files successfully updated.\n")) << log.text();
  EXPECT_TRUE(log.contains("Soundpack update success, sleeping six hours.\n"));

  // Quiet progress: one percentage line at most per second instead of dots.
  scoped_debug_log quiet;
  // Only the removed file is missing from the pack, so the second cycle updates just that one,
  // hence "1/1".
  std::remove((pack + "demo/bell.ogg").c_str());
  EXPECT_EQ(vesk_soundpack_update_cycle(home.path.c_str(), "127.0.0.1", server.port, 0),
            vesk_soundpack_wait_after_success_ms);
  EXPECT_FALSE(quiet.contains("Filesystem updater"));
  EXPECT_TRUE(quiet.contains("1/1 files successfully updated.\n")) << quiet.text();
}

// Counts the regular files directly in folder whose size is exactly size bytes; "." and ".." are
// folders and never count, and a folder that cannot be opened gives 0.
int files_of_size(const std::string &folder, off_t size) {
  int n = 0;
  if (DIR *d = opendir(folder.c_str())) {
    while (dirent *e = readdir(d)) {
      struct stat st;
      if (stat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == size)
        n++;
    }
    closedir(d);
  }
  return n;
}

// nginx with its default keep-alive of 75 s, and a server that never closes a connection at all:
// a client that waited for the server's close would take 75 s per file, or never finish.
TEST(SoundpackUpdater, BigPackArrivesFromServersThatKeepConnectionsAlive) {
  scoped_debug_log log;
  scratch_dir web;
  ASSERT_TRUE(export_demo_pack(web.path, true));
  nginx_server nginx(web.path, -1);
  demo_web_server never_closes("--big-pack --keep-alive");
  // nginx is checked by connecting to its port; the other server must have announced one, and a
  // port of 0 means it never did.
  ASSERT_TRUE(port_accepts(nginx.port));
  ASSERT_GT(never_closes.port, 0) << never_closes.output();
  struct {
    const char *name;
    int port;
  } servers[] = {{"nginx", nginx.port}, {"never closes", never_closes.port}};
  for (const auto &server : servers) {
    scratch_dir home;
    auto start = std::chrono::steady_clock::now();
    // The lambda turns the cycle's result into 0 for the success wait and 1 for anything else, the
    // value run.wait is expected to give back.
    child_run run([&] {
      return vesk_soundpack_update_cycle(home.path.c_str(), "127.0.0.1", server.port, 0) ==
                     vesk_soundpack_wait_after_success_ms
                 ? 0
                 : 1;
    });
    // A hang detector, far above what loopback needs and far below 75 s per file.
    EXPECT_EQ(run.wait(60000), 0) << server.name;
    std::printf("  [%s: the pack in %.1f s]\n", server.name,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    std::string pack = home.path + "/soundpack/";
    // The big pack's bulk folder must hold 200 files of 100 KiB each, and the manifest must list
    // the last one, bulk_199, along with the demo files.
    EXPECT_EQ(files_of_size(pack + "bulk", 100 * 1024), 200) << server.name;
    std::string manifest = read_file(pack + "update_manifest.lst");
    EXPECT_NE(manifest.find(" bulk/bulk_199.ogg\n"), std::string::npos) << server.name;
    EXPECT_NE(manifest.find(" demo/door.ogg\n"), std::string::npos) << server.name;
  }
  // The bulk file was asked for once in all the runs, so it was not fetched twice.
  EXPECT_EQ(never_closes.count_requests("/soundpack/bulk/bulk_000.ogg"), 1);
}

// The files the client keeps in the pack folder are never the server's to replace, whatever its
// manifest lists.
TEST(SoundpackUpdater, FilesThePackKeepsForItselfAreRefused) {
  scoped_debug_log log;
  scratch_dir web, home;
  std::string pack = home.path + "/soundpack/";
  const char *kept[] = {"download.lck",   "custom/door.ogg",    "update_manifest.lst", "update_manifest.lst.tmp",
                        "update_exclude.lst", "tmp/update.tmp"};
  // A manifest line is a 20-character hash, padding, the size and the name; every served file here
  // is 4 bytes ("good" or "evil"), matching the size listed.
  std::string manifest = "0123456789abcdef0123          4 good.ogg\n";
  write_file(web.path + "/good.ogg", "good");
  mkdir((web.path + "/custom").c_str(), 0700);
  mkdir((web.path + "/tmp").c_str(), 0700);
  for (const char *name : kept) {
    write_file(web.path + "/" + name, "evil");
    manifest += std::string("0123456789abcdef0123          4 ") + name + "\n";
  }
  // The list is served gzip-compressed under the name the updater asks for, as the first test's
  // log shows.
  write_file(web.path + "/file_manifest_audio.txt.gz", gzip_text(manifest));
  mkdir(pack.c_str(), 0700);
  mkdir((pack + "custom").c_str(), 0700);
  // The client's own files exist before the cycle, so their unchanged contents afterwards show the
  // server's "evil" copies never replaced them.
  write_file(pack + "custom/door.ogg", "mine");
  write_file(pack + "update_exclude.lst", "# mine\n");
  demo_web_server server("--root " + web.path);
  EXPECT_EQ(vesk_soundpack_update_cycle(home.path.c_str(), "127.0.0.1", server.port, 1),
            vesk_soundpack_wait_after_success_ms);
  EXPECT_EQ(read_file(pack + "good.ogg"), "good");
  // Each kept name must be refused by name and never requested from the server, not merely left
  // unwritten.
  for (const char *name : kept) {
    EXPECT_TRUE(log.contains(std::string("Refusing file '") + name + "' - unsafe name.\n")) << name;
    EXPECT_EQ(server.count_requests(std::string("/soundpack/") + name), 0) << name;
  }
  EXPECT_EQ(read_file(pack + "custom/door.ogg"), "mine");
  EXPECT_EQ(read_file(pack + "update_exclude.lst"), "# mine\n");
  // The lock file is there after the cycle but empty, never the served "evil".
  EXPECT_EQ(read_file(pack + "download.lck"), "");
}

TEST(SoundpackUpdater, SecondClientFindsTheLockHeldAndSkips) {
  scoped_debug_log log;
  scratch_dir home;
  demo_web_server server("");
  std::string pack = home.path + "/soundpack/";
  mkdir(pack.c_str(), 0700);
  // to_child lets the parent release the child; from_child carries the child's report: 'l' when it
  // took the lock, 'x' when it did not.
  int to_child[2], from_child[2];
  ASSERT_EQ(pipe(to_child), 0);
  ASSERT_EQ(pipe(from_child), 0);
  pid_t pid = fork();
  if (pid == 0) { // the other client: holds the lock until told to let go
    int fd = vesk_lock_file_acquire((pack + "download.lck").c_str());
    char c = fd >= 0 ? 'l' : 'x';
    // The child reports, then blocks in read until the parent writes, holding the lock all that
    // time; the empty if only consumes the two results.
    if (write(from_child[1], &c, 1) != 1 || read(to_child[0], &c, 1) != 1) {
    }
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(from_child[0], &c, 1), 1);
  // The parent waits for 'l' so that its cycle surely runs while the other process holds the lock.
  ASSERT_EQ(c, 'l');
  EXPECT_EQ(vesk_soundpack_update_cycle(home.path.c_str(), "127.0.0.1", server.port, 1),
            vesk_soundpack_wait_after_failure_ms);
  EXPECT_TRUE(log.contains("Soundpack update already in progress, doing nothing.\n"));
  // The skip happens before any request: not even the manifest is fetched.
  EXPECT_EQ(server.count_requests("/soundpack/file_manifest_audio.txt.gz"), 0);
  if (write(to_child[1], "g", 1) != 1) {
  }
  // Once the child has exited the lock can be taken, and the same cycle succeeds.
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(vesk_soundpack_update_cycle(home.path.c_str(), "127.0.0.1", server.port, 1),
            vesk_soundpack_wait_after_success_ms);
}

TEST(SoundpackUpdater, FailuresWaitTenMinutes) {
  scoped_debug_log log;
  scratch_dir home;
  // Nothing listens: the manifest cannot be fetched.
  EXPECT_EQ(vesk_soundpack_update_cycle(home.path.c_str(), "127.0.0.1", free_port(), 1),
            vesk_soundpack_wait_after_failure_ms);
  EXPECT_TRUE(log.contains("Soundpack update failed?  Trying again in ten minutes.\n"));
  // The pack's place is taken by a file.
  scratch_dir other;
  write_file(other.path + "/soundpack", "not a folder");
  // The cycle fails on the folder before it ever needs the server.
  EXPECT_EQ(vesk_soundpack_update_cycle(other.path.c_str(), "127.0.0.1", free_port(), 1),
            vesk_soundpack_wait_after_failure_ms);
  EXPECT_TRUE(log.contains("Unable to create soundpack directory '" + other.path + "/soundpack/'.\n"));
}

TEST(SoundpackUpdater, APackThatCannotBeWrittenIsToldOnceUntilACycleWrites) {
  scoped_debug_log log;
  std::string text;
  // Called first so that a notice left by earlier tests is taken before the table starts.
  vesk_soundpack_take_notice(text);
  demo_web_server server("");
  ASSERT_GT(server.port, 0) << server.output();
  scratch_dir blocked, temporary_blocked, fine;
  write_file(blocked.path + "/soundpack", "not a folder");
  // The pack's folder is there, but its download file cannot be: "tmp" is a file.
  ASSERT_EQ(mkdir((temporary_blocked.path + "/soundpack").c_str(), 0700), 0);
  write_file(temporary_blocked.path + "/soundpack/tmp", "not a folder");
  const struct {
    const std::string &home;
    bool told;
  } cycles[] = {{blocked.path, true}, {blocked.path, false}, {temporary_blocked.path, false},
                {fine.path, false},   {temporary_blocked.path, true}};
  for (const auto &c : cycles) {
    vesk_soundpack_update_cycle(c.home.c_str(), "127.0.0.1", server.port, 0);
    text.clear();
    EXPECT_EQ(vesk_soundpack_take_notice(text), c.told) << c.home;
    // The notice names the home of the cycle that failed, followed by "/soundpack".
    if (c.told) {
      EXPECT_EQ(text, "\nThe sound pack cannot be written to '" + c.home +
                          "/soundpack' (a full disk, or a folder that cannot be written to?): new sounds cannot "
                          "arrive.\n");
    }
  }
}

} // namespace
