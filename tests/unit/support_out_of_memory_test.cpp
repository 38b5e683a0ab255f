// When memory runs out the program ends with status 1 at once: the exit handlers and global
// destructors that a normal exit runs would free what the audio thread may still be mixing.
#include "support/out_of_memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "text/text_arena.h"

namespace {

char marker[64];

void exit_handler_ran() {
  if (FILE *f = std::fopen(marker, "w"))
    std::fclose(f);
}

TEST(OutOfMemory, EndsWithStatusOneAndRunsNoExitHandler) {
  std::snprintf(marker, sizeof marker, "/tmp/qvoom-%d", (int)getpid());
  unlink(marker);
  // More address space than the machine has: the text arena cannot map it.
  EXPECT_EXIT(
      {
        std::atexit(exit_handler_ran);
        vesk_text_map_block((size_t)1 << 46);
      },
      testing::ExitedWithCode(1), "");
  EXPECT_EXIT(
      {
        std::atexit(exit_handler_ran);
        vesk_exit_out_of_memory();
      },
      testing::ExitedWithCode(1), "");
  EXPECT_NE(access(marker, F_OK), 0) << "an exit handler ran";
  unlink(marker);
}

} // namespace
