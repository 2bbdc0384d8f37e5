#pragma once
// The game run headless inside a benchmark session: the start-up of the executable, the last level,
// a world pass of the benchmark's own at the checkpoint slot, a fixed number of frames of a fixed
// length, in a home folder of its own that is removed afterwards. The benchmarks stage their own
// scenes: the house's soldiers of the zone file are left out (tests/game/house_soldiers.h).

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app/entry.h"
#include "app/gameplay.h"
#include "game/game_wiring.h"
#include "tests/app/shell_fixture.h"
#include "tests/game/guard_beside_start.h"
#include "tests/game/house_soldiers.h"

// False when the home folder, the wiring or the pass could not be set up (nothing ran).
inline bool bench_game_run(const char* pass_name, world_pass_fn pass, uint32_t frames, int64_t frame_us) {
  char home[] = "/tmp/zvk_bench_XXXXXX";
  if (!mkdtemp(home)) return false;
  setenv("ZVK_HOME", home, 1);
  shell_test::reset_shell();
  const bool wired = game_wiring_install() && world_pass_add(WORLD_PASS_CHECKPOINT, pass_name, pass);
  if (wired) {
    std::string program = "zvk", leave_out = HOUSE_SOLDIERS_LEAVE_OUT[0], handles = HOUSE_SOLDIERS_LEAVE_OUT[1];
    std::string object_at = DEMO_GUARD_BESIDE_START[0], guard = DEMO_GUARD_BESIDE_START[1];
    char* argv[] = {program.data(), leave_out.data(), handles.data(), object_at.data(), guard.data()};
    app_options options;
    options.quit_after_frames = frames;
    options.headless = true;
    options.frame_time_us = frame_us;
    app_run_summary summary;
    app_run(5, argv, options, &summary);
  }
  const std::string cleanup = std::string("rm -rf ") + home;
  if (std::system(cleanup.c_str()) != 0) fprintf(stderr, "bench: %s was not removed\n", home);
  return wired;
}
