// What the game installs of the audio library: the first start-up step "audio" opens the platform's
// output (a machine without one starts silent), and the vehicles' wave banks by name come from the
// library's bank registry over the demo's data.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/gameplay.h"
#include "app/startup.h"
#include "audio/audiolib/audio_thread.h"
#include "audio/audiolib/audiolib_startup.h"
#include "base/cfile.h"
#include "base/mempool.h"
#include "base/message.h"
#include "game/game_wiring.h"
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
};

startup_hook_fn first_step(const char* name) {
  for (int i = 0; i < startup_hook_count(STARTUP_FIRST_INIT); ++i)
    if (strcmp(startup_hook_name(STARTUP_FIRST_INIT, i), name) == 0) return startup_hook_at(STARTUP_FIRST_INIT, i);
  return nullptr;
}

TEST(audio_wiring, the_game_opens_the_output_at_start_up_and_finds_the_vehicles_wave_banks) {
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
    static_mempool pool{16u << 20, "audio wiring"};
    audiolib_settings s;
    s.root_folder = s.tables_folder = s.audio_folder = "";
    s.global_settings_name = "zvk_global";
    s.memory_pool = &pool;
    s.flat_names = true;
    audiolib_thread_set_stepped(true);
    record.init = audiolib_init(&s);
    if (record.init != 0) std::printf("init: %s\n", thread_scratch_text());
    record.light = audio_services_get().wavebank_find("veh_engines_light");
    record.heavy = audio_services_get().wavebank_find("veh_engines_heavy");
    record.unknown = audio_services_get().wavebank_find("veh_engines_none");
    audiolib_shutdown();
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
}

}  // namespace
