// The effect tables in the running demo game: they load before the level objects and the
// materials, so the effect names of the level objects' table resolve to rows at start-up; a
// content package's tables load and unload with the package.
#include <gtest/gtest.h>

#include <cstring>

#include "app/gameplay_tables.h"
#include "effects/effect_tables.h"
#include "tests/game/demo_game.h"
#include "world/level_objects.h"

namespace {

constexpr int NOTE_SEEN = 0, NOTE_CUSTOM = 1, NOTE_DEATH = 2, NOTE_RELEASE = 3, NOTE_SCRIPT_POINT = 4,
              NOTE_EXPECTED_CUSTOM = 5, NOTE_PACKAGE_HOOKS = 6;

// 1 when the list holds the effect tables' hook.
int has_effect_tables(gameplay_hook_kind kind) {
  const gameplay_hook_list& list = gameplay_hooks(kind);
  for (int i = 0; i < list.count; ++i)
    if (std::strcmp(list.hooks[i].name, "effect tables") == 0 && list.hooks[i].hook) return 1;
  return 0;
}

void note_level_objects(float) {
  if (g_demo.notes[NOTE_SEEN]) return;
  g_demo.notes[NOTE_SEEN] = 1;
  g_demo.notes[NOTE_PACKAGE_HOOKS] =
      has_effect_tables(GAMEPLAY_HOOK_PACKAGE_LOAD) + has_effect_tables(GAMEPLAY_HOOK_PACKAGE_UNLOAD);
  const level_object_info* lamp = level_object_info_from_name("lamp_post");
  const level_object_info* crate = level_object_info_from_name("crate_wood");
  if (!lamp || !crate) return;
  g_demo.notes[NOTE_CUSTOM] = lamp->custom_effects[0].effect;
  g_demo.notes[NOTE_EXPECTED_CUSTOM] = effect_find_index("lamp_hum");
  g_demo.notes[NOTE_RELEASE] = lamp->release_effect;
  g_demo.notes[NOTE_DEATH] = crate->death_effect;
  g_demo.notes[NOTE_SCRIPT_POINT] = lamp->script_points[0] ? lamp->script_points[0]->custom_effect : -2;
}

using effects_startup = demo_game;

TEST_F(effects_startup, the_level_objects_effect_names_resolve_and_packages_bring_their_tables) {
  const demo_result r = run(nullptr, 2, note_level_objects);
  ASSERT_EQ(r.notes[NOTE_SEEN], 1);
  EXPECT_GE(r.notes[NOTE_EXPECTED_CUSTOM], 0);
  EXPECT_EQ(r.notes[NOTE_CUSTOM], r.notes[NOTE_EXPECTED_CUSTOM]);
  EXPECT_GE(r.notes[NOTE_RELEASE], 0);
  EXPECT_GE(r.notes[NOTE_DEATH], 0);
  EXPECT_GE(r.notes[NOTE_SCRIPT_POINT], 0);
  EXPECT_EQ(r.notes[NOTE_PACKAGE_HOOKS], 2);
}

}  // namespace
