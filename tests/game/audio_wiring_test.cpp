// What the game installs of the audio library: the first start-up step "audio" opens the platform's
// output (a machine without one starts silent); over the demo's data the vehicles' wave banks by name
// come from the library's bank registry, and the scripts' and activities' sounds play through it; the
// library's mode follows the game state on top as the stack changes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "activities/audio_services.h"
#include "app/game_state.h"
#include "app/gameplay.h"
#include "app/startup.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_interface.h"
#include "audio/audiolib/audiolib_startup.h"
#include "audio/audiolib/audiolib_state.h"
#include "audio/game_audio.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/mempool_registry.h"
#include "base/message.h"
#include "game/game_wiring.h"
#include "script/audio_services.h"
#include "services/audio_services.h"
#include "tests/build_paths.h"
#include "tests/game/fork_record.h"

namespace {

struct wiring_record {
  bool installed = false;
  bool step_found = false;
  bool step_ok_off = false, step_ok_loopback = false;
  int platform_off = 1, platform_loopback = 1;
  int init = 1;
  int light = -1, heavy = -1, unknown = 0;
  int timer_plays = -1, other_entry_plays = -1, activity_plays = -1, script_foley = 0, script_unknown = 0;
};

startup_hook_fn first_step(const char* name) {
  for (int i = 0; i < startup_hook_count(STARTUP_FIRST_INIT); ++i)
    if (strcmp(startup_hook_name(STARTUP_FIRST_INIT, i), name) == 0) return startup_hook_at(STARTUP_FIRST_INIT, i);
  return nullptr;
}

TEST(audio_wiring, the_game_opens_the_output_and_answers_the_vehicles_scripts_and_activities) {
  wiring_record record;
  const wiring_record r = fork_record(&record, [&] {
    startup_hooks_clear();
    world_passes_clear();
    record.installed = game_wiring_install();
    startup_hook_fn audio = first_step("audio");
    record.step_found = audio != nullptr;
    if (!audio) return;
    // Without an output the step goes on (the game runs silent); with one the output is there.
    setenv("ZVK_AUDIO", "off", 1);
    record.step_ok_off = audio();
    record.platform_off = audiolib_platform_init();
    setenv("ZVK_AUDIO", "loopback", 1);
    record.step_ok_loopback = audio();
    record.platform_loopback = audiolib_platform_init();
    cf_init(build_paths::data_dir().c_str());
    named_pools_create();
    audiolib_thread_set_stepped(true);
    record.init = game_audio_init() ? 0 : 1;
    if (record.init != 0) std::printf("init: %s\n", thread_scratch_text());
    record.light = audio_services_get().wavebank_find("veh_engines_light");
    record.heavy = audio_services_get().wavebank_find("veh_engines_heavy");
    record.unknown = audio_services_get().wavebank_find("veh_engines_none");
    // A script timer's sound (interface entry 8) and an activity's end play their game sounds; an
    // interface entry the table does not stand in for plays nothing.
    const int plays = audiolib_state().plays;
    script_audio_services_get().interface_sound_play(8);
    record.timer_plays = audiolib_state().plays - plays;
    script_audio_services_get().interface_sound_play(3);
    record.other_entry_plays = audiolib_state().plays - plays - record.timer_plays;
    activities_audio_services_get().sound_play("Activity_complete");
    record.activity_plays = audiolib_state().plays - plays - record.timer_plays - record.other_entry_plays;
    record.script_foley = script_audio_services_get().foley_id("ui_select");
    record.script_unknown = script_audio_services_get().foley_id("no_such_foley");
    game_audio_shutdown();
  });
  EXPECT_TRUE(r.installed);
  ASSERT_TRUE(r.step_found);
  EXPECT_TRUE(r.step_ok_off);
  EXPECT_EQ(r.platform_off, -300);
  EXPECT_TRUE(r.step_ok_loopback);
  EXPECT_EQ(r.platform_loopback, 0);
  ASSERT_EQ(r.init, 0);
  EXPECT_GE(r.light, 0);
  EXPECT_GE(r.heavy, 0);
  EXPECT_NE(r.light, r.heavy);
  EXPECT_EQ(r.unknown, -1);
  EXPECT_EQ(r.timer_plays, 1);
  EXPECT_EQ(r.other_entry_plays, 0);
  EXPECT_EQ(r.activity_plays, 1);
  EXPECT_NE(r.script_foley, -1);
  EXPECT_EQ(r.script_unknown, -109);
}

// The stack's changes and the mode the library has after each, in a run whose gameplay state does
// nothing (no frame pass sets the mode).
constexpr int STACK_STEPS = 5;
struct mode_record {
  int init = 1;
  int tops[STACK_STEPS] = {};
  int modes[STACK_STEPS] = {};
};

TEST(audio_wiring, a_pushed_pause_state_gives_the_librarys_mode_of_that_state) {
  mode_record record;
  const mode_record r = fork_record(&record, [&] {
    startup_hooks_clear();
    world_passes_clear();
    if (!game_wiring_install()) return;
    setenv("ZVK_AUDIO", "loopback", 1);
    audiolib_platform_init();
    cf_init(build_paths::data_dir().c_str());
    named_pools_create();
    audiolib_thread_set_stepped(true);
    record.init = game_audio_init() ? 0 : 1;
    game_state_reset_all();
    for (int state : {GAME_STATE_GAMEPLAY, 2, 4}) game_state_register(state, game_state_desc{});
    // The gameplay, a pause state over it (the frame below does not run), back, and another.
    game_state_switch(GAME_STATE_GAMEPLAY);
    const auto step = [&](int i) {
      game_state_process();
      record.tops[i] = game_state_top();
      record.modes[i] = audiolib_get_mode();
    };
    step(0);
    game_state_push(2, false, false);
    step(1);
    game_state_pop();
    step(2);
    game_state_push(4, false, false);
    step(3);
    game_state_switch(2);
    step(4);
    game_audio_shutdown();
  });
  ASSERT_EQ(r.init, 0);
  const struct {
    int top, mode;
  } expected[STACK_STEPS] = {{GAME_STATE_GAMEPLAY, 3}, {2, 1}, {GAME_STATE_GAMEPLAY, 3}, {4, 0}, {2, 1}};
  for (int i = 0; i < STACK_STEPS; ++i) {
    EXPECT_EQ(r.tops[i], expected[i].top) << i;
    EXPECT_EQ(r.modes[i], expected[i].mode) << "state " << r.tops[i];
  }
}

}  // namespace
