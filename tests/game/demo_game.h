#pragma once
// The whole game run inside the test binary on the demo territory, headless and on a driven clock:
// the start-up the executable registers, the level from the last-level file, an optional console
// script after the level start, a fixed number of frames, and shut-down. Each run takes a forked
// copy of the test process, so it starts from the program's first state as the executable does; a
// world pass of the test's own sees every frame, and what the run found comes back through a pipe.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/population/ambient_manager.h"
#include "app/base_steps.h"
#include "app/entry.h"
#include "app/gameplay.h"
#include "app/input_script.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "base/random.h"
#include "destruction/destruction_census.h"
#include "destruction/destruction_counts.h"
#include "destruction/explosion_requests.h"
#include "game/game_registry.h"
#include "game/game_wiring.h"
#include "physics/physics_world.h"
#include "tests/app/shell_fixture.h"
#include "tests/base/scratch_dir.h"
#include "tests/game/demo_guard.h"
#include "tests/game/fork_record.h"
#include "tests/game/house_soldiers.h"
#include "tests/script_event_watch.h"
#include "world/player_services.h"

constexpr int DEMO_PLACES = 128;
constexpr int DEMO_NOTES = 40;

// A mover at the end of a frame.
struct mover_place {
  uint32_t handle;
  char kind;  // 'b' building, 'g' general mover, '?' other
  float x, y, z;
  bool operator==(const mover_place&) const = default;
};

// What one run found (plain data: it crosses the pipe from the forked run).
struct demo_result {
  int exit_code = -1;
  uint32_t frames = 0;
  destruction_counts counts;
  building_census census[CENSUS_CAPACITY];
  int census_count = 0;
  mover_place places[DEMO_PLACES];
  int place_count = 0;
  int32_t notes[DEMO_NOTES] = {};  // the observer pass's own findings
  int explosions_waiting = -1;     // explosion requests left once the level was released
};

// The running game's result record: observer passes write places and notes into it.
inline demo_result g_demo;

inline const building_census* demo_census(const demo_result& r, const char* name) {
  for (int i = 0; i < r.census_count; ++i)
    if (std::strcmp(r.census[i].name, name) == 0) return &r.census[i];
  return nullptr;
}

// The program-wide generator draws a round's spread and the characters' timings, and every system
// that draws from it before an event moves what that event gets. A run that checks where a round lands
// or how a blow falls fixes the seed at a frame shortly before, so it does not hang on how many draws
// the rest of the game made up to then.
inline void demo_fix_random_at(uint32_t frame, uint32_t at, uint32_t seed = 1) {
  if (frame == at) random_seed(seed);
}

// The hook tables as they stand when the program starts (the renderer's static initialisers install
// some), once the game's registrations have listed them, taken before the first case; each run
// puts them back, since a case that ran before in this process may have installed its own.
class demo_hook_tables_snapshot : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(game_register()) << thread_scratch_text();
    saved_tables.clear();
    for (int i = 0; i < hook_table_count(); ++i) {
      const hook_table_record* table = hook_table_at(i);
      const auto* bytes = static_cast<const unsigned char*>(table->live);
      saved_tables.emplace_back(bytes, bytes + table->size);
    }
  }
  static void restore() {
    for (int i = 0; i < hook_table_count() && i < static_cast<int>(saved_tables.size()); ++i)
      std::memcpy(const_cast<void*>(hook_table_at(i)->live), saved_tables[i].data(), saved_tables[i].size());
  }

 private:
  static inline std::vector<std::vector<unsigned char>> saved_tables;
};
inline ::testing::Environment* const DEMO_HOOK_TABLES_SNAPSHOT =
    ::testing::AddGlobalTestEnvironment(new demo_hook_tables_snapshot);

class demo_game : public ::testing::Test {
 protected:
  // Runs the game for `frames` frames with the script (none when null); `pass` runs every frame
  // after the destruction passes that follow the physics step.
  demo_result run(const char* script, uint32_t frames, world_pass_fn pass = nullptr) {
    return fork_record(&g_demo, [&] { run_here(script, frames, pass); });
  }

  // The runs view the demo pose: the camera holds it although the local player exists, and the
  // world streams around the camera rather than the player (the cases that move the camera).
  bool demo_camera_ = false;

  // The ambient population fills the streets around the player (off: the scenes with exact frames
  // run without pedestrians and traffic appearing; the viewer and walking distances are kept).
  bool ambient_population_ = false;

  // The house's soldiers of the zone file (off: the runs load the level without them, as the scenes
  // staging another story on the demo territory need; tests/game/house_soldiers.h).
  bool house_soldiers_ = false;

  // The zone file's guard stands at his post at the site (off), or the level loads him beside the
  // player start, where the scenes staged on the demo territory meet him (on; tests/game/demo_guard.h).
  bool guard_beside_start_ = true;

  // More zone-file objects the level loads without, beside the house's soldiers ("-leave_out": a
  // comma list of handles; null: none).
  const char* leave_out_ = nullptr;

  // The job workers of the runs (the game's default); the runs replay each other exactly with any
  // number of them.
  int job_workers_ = 2;

  // Every frame of the runs lasts exactly this long, as "-frame_time" makes it (0: the driven
  // clock's minimum frame).
  int64_t frame_time_us_ = 0;
  // The input script of the data folder the runs replay ("-input NAME"; null: none), or a parsed
  // one armed before the run and replayed by the same code.
  const char* input_ = nullptr;
  const input_script* armed_input_ = nullptr;
  // Called in the forked copy just before the game starts and just after it ended (null: nothing);
  // they may write notes.
  void (*before_run_)() = nullptr;
  void (*after_run_)() = nullptr;

 private:
  // The forked copy: the executable's registrations, the run, and its findings into g_demo.
  void run_here(const char* script, uint32_t frames, world_pass_fn pass) {
    g_demo = demo_result{};
    setenv("ZVK_HOME", home_.path.c_str(), 1);
    if (demo_camera_) {
      setenv("ZVK_DEMO_CAMERA", "1", 1);
      stream_follow_player() = false;
    }
    base_steps_set_job_workers(job_workers_);
    shell_test::reset_shell();
    destruction_counts_reset();
    destruction_census_clear();
    demo_hook_tables_snapshot::restore();
    ambient_population_set_enabled(ambient_population_);
    if (!game_wiring_install()) return;
    script_event_watch_start();
    if (pass && !world_pass_add(WORLD_PASS_DESTRUCTION_AFTER_STEP, "test observer", pass)) return;
    std::vector<std::string> words = {"zvk"};
    if (script) words.insert(words.end(), {"-script", script});
    if (input_) words.insert(words.end(), {"-input", input_});
    std::string left_out = house_soldiers_ ? "" : HOUSE_SOLDIERS_LEAVE_OUT[1];
    if (leave_out_) left_out += (left_out.empty() ? "" : ",") + std::string(leave_out_);
    if (!left_out.empty()) words.insert(words.end(), {HOUSE_SOLDIERS_LEAVE_OUT[0], left_out});
    if (guard_beside_start_) words.insert(words.end(), {DEMO_GUARD_BESIDE_START[0], DEMO_GUARD_BESIDE_START[1]});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    if (armed_input_) input_script_arm(*armed_input_);
    app_options options;
    options.quit_after_frames = frames;
    options.headless = true;
    options.frame_time_us = frame_time_us_;
    app_run_summary summary;
    if (before_run_) before_run_();
    g_demo.exit_code = app_run(static_cast<int>(argv.size()), argv.data(), options, &summary);
    if (after_run_) after_run_();
    g_demo.frames = summary.frames;
    g_demo.counts = destruction_counts_get();
    g_demo.explosions_waiting = explosion_requests_waiting();
    const building_census* census = destruction_census_kept(&g_demo.census_count);
    for (int i = 0; i < g_demo.census_count; ++i) g_demo.census[i] = census[i];
  }

  scratch_dir home_;
};
