// The game starts the animation library before the rig preload and again for a content package,
// unloads it at the level's end, runs its lease pass at the animation library's world-pass slot and
// the players' pose jobs at the human animation slot.
#include "game/anim_wiring.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "app/gameplay.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "base/message.h"
#include "game/game_wiring.h"
#include "tests/game/fork_record.h"

namespace {

int startup_index(const char* name) {
  for (int i = 0; i < startup_hook_count(STARTUP_SECOND_INIT); ++i)
    if (strcmp(startup_hook_name(STARTUP_SECOND_INIT, i), name) == 0) return i;
  return -1;
}

// What the installed game shows, taken in a forked copy: the install adds hub hooks that a game run
// later in this process would otherwise find twice.
struct wiring_record {
  bool installed = false;
  int library = -1, rigs = -1, library_slot = -1, jobs_slot = -1;
  bool hub_found[2] = {false, false};
};

TEST(anim_wiring, the_game_installs_the_library_start_up_and_its_age_pass) {
  wiring_record record;
  const wiring_record r = fork_record(&record, [&] {
    startup_hooks_clear();
    world_passes_clear();
    record.installed = game_wiring_install();
    if (!record.installed) std::printf("install: %s\n", thread_scratch_text());
    record.library = startup_index("animation library");
    record.rigs = startup_index("rigs");
    record.library_slot = world_pass_slot_of("animation library");
    record.jobs_slot = world_pass_slot_of("animation jobs");
    const gameplay_hook_kind kinds[] = {GAMEPLAY_HOOK_PACKAGE_LOAD, GAMEPLAY_HOOK_LEVEL_END};
    for (int k = 0; k < 2; ++k) {
      const gameplay_hook_list& list = gameplay_hooks(kinds[k]);
      for (int i = 0; i < list.count; ++i) record.hub_found[k] |= strcmp(list.hooks[i].name, "animation library") == 0;
    }
  });
  ASSERT_TRUE(r.installed);
  ASSERT_GE(r.library, 0);
  EXPECT_EQ(r.library + 1, r.rigs);
  EXPECT_EQ(r.library_slot, WORLD_PASS_ANIMATION_LIBRARY);
  EXPECT_EQ(r.jobs_slot, WORLD_PASS_HUMAN_ANIMATION);
  EXPECT_TRUE(r.hub_found[0]) << "package load";
  EXPECT_TRUE(r.hub_found[1]) << "level end";
}

}  // namespace
