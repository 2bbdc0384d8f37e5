// The renderer's start-up in the built game when the factory block cannot be had: the shell shows
// "Failed to initialize renderer." in an "Error" box (stderr when headless) and ends the process
// with its fatal exit code.
#include <unistd.h>

#include <cstdio>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/entry.h"
#include "app/startup.h"
#include "game/game_wiring.h"
#include "render/core/rl_factory.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"

namespace {

void* no_block(uint64_t) { return nullptr; }

TEST(renderer_startup, a_factory_block_that_cannot_be_had_ends_start_up_with_the_error_box) {
  scratch_dir home;
  EXPECT_EXIT(
      {
        setenv("ZVK_HOME", home.path.c_str(), 1);
        shell_test::reset_shell();
        rl_factory_set_block_allocator(no_block, nullptr);
        // The child ends with _exit: exit() would run the parent's exit handlers here too (the
        // test X server's stop among them).
        if (!game_wiring_install()) _exit(99);
        app_options options;
        options.headless = true;
        options.quit_after_frames = 1;
        app_run_summary summary;
        const int code = app_run(0, nullptr, options, &summary);
        std::fflush(nullptr);
        _exit(code);
      },
      ::testing::ExitedWithCode(APP_FATAL_EXIT_CODE), "Error: Failed to initialize renderer\\.");
}

}  // namespace
