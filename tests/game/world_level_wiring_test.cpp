// The game's level wiring: every entry through which the level reaches the physics layer and
// destruction is the real one once it is installed.
#include "game/world_level_wiring.h"

#include <gtest/gtest.h>

#include "base/hook_table.h"
#include "destruction/object_mover.h"
#include "world/level/impact_effects.h"
#include "world/level/level_physics_hooks.h"

namespace {

TEST(world_level_wiring, installs_every_physics_hook_of_the_level_and_the_mover_overrides) {
  const level_physics_hooks saved = level_physics_hooks_get();
  const impact_effect_hooks saved_effects = impact_effect_hooks_get();
  level_physics_hooks_reset();
  impact_effect_hooks_reset();
  world_level_wiring_install_hooks();
  const hook_table_record* table = hook_table_find("level_physics_hooks");
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(hook_table_slots(*table), 9);
  for (int slot = 0; slot < hook_table_slots(*table); ++slot)
    EXPECT_FALSE(hook_table_slot_is_default(*table, slot)) << "slot " << slot;
  EXPECT_EQ(impact_effect_hooks_get().mover_override, &object_mover_impact_override);
  level_physics_hooks_install(saved);
  impact_effect_hooks_get() = saved_effects;
}

}  // namespace
