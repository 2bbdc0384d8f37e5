// The game starts the animation library before the rig preload and again for a content package,
// unloads it at the level's end, runs its lease pass at the animation library's world-pass slot and
// the players' pose jobs at the human animation slot.
#include "game/anim_wiring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/gameplay.h"
#include "app/gameplay_tables.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "base/message.h"
#include "game/game_wiring.h"

namespace {

int startup_index(const char* name) {
  for (int i = 0; i < startup_hook_count(STARTUP_SECOND_INIT); ++i)
    if (strcmp(startup_hook_name(STARTUP_SECOND_INIT, i), name) == 0) return i;
  return -1;
}

TEST(anim_wiring, the_game_installs_the_library_start_up_and_its_age_pass) {
  startup_hooks_clear();
  world_passes_clear();
  ASSERT_TRUE(game_wiring_install()) << thread_scratch_text();
  const int library = startup_index("animation library"), rigs = startup_index("rigs");
  ASSERT_GE(library, 0);
  EXPECT_EQ(library + 1, rigs);
  EXPECT_EQ(world_pass_slot_of("animation library"), WORLD_PASS_ANIMATION_LIBRARY);
  EXPECT_EQ(world_pass_slot_of("animation jobs"), WORLD_PASS_HUMAN_ANIMATION);
  for (gameplay_hook_kind kind : {GAMEPLAY_HOOK_PACKAGE_LOAD, GAMEPLAY_HOOK_LEVEL_END}) {
    bool found = false;
    const gameplay_hook_list& list = gameplay_hooks(kind);
    for (int i = 0; i < list.count; ++i) found |= strcmp(list.hooks[i].name, "animation library") == 0;
    EXPECT_TRUE(found) << "gameplay hook kind " << kind;
  }
  startup_hooks_clear();
  world_passes_clear();
}

}  // namespace
