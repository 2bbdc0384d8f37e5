// The weapon tables in the running demo game: they load after the effects, items and camera shakes,
// so the rows' names resolve at start-up; the destruction code and the upgrades find weapons by
// name through the table.
#include <gtest/gtest.h>

#include "app/upgrades.h"
#include "destruction/material_effect_requests.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "effects/matfx_table.h"
#include "tests/game/demo_game.h"
#include "weapons/aim_drift.h"
#include "weapons/firing_patterns.h"
#include "weapons/item_table.h"
#include "weapons/weapon_table.h"

namespace {

// Checks in the running demo game that names written in the weapon rows have become pointers or
// indices into other tables. An observer passed to the run looks up the rifle and the rocket
// launcher once and stores plain integers in the shared notes; the test then reads them from the
// run's result. Most notes are 1 for a match, while the row count and two launcher indices are
// kept as numbers and compared in the test.
enum note {
  WEAPON_NOTE_SEEN,
  WEAPON_NOTE_ROWS,
  WEAPON_NOTE_SHAKE,
  WEAPON_NOTE_PATTERN,
  WEAPON_NOTE_DRIFT,
  WEAPON_NOTE_MODEL,
  WEAPON_NOTE_EFFECT,
  WEAPON_NOTE_DESTRUCTION_INDEX,
  WEAPON_NOTE_LAUNCHER_INDEX,
  WEAPON_NOTE_CABINET,
  WEAPON_NOTE_EXPLOSION,
  WEAPON_NOTE_MATERIAL_EFFECTS,
};

// The seen note is set before the lookups, so a missing rifle or launcher is not retried on a
// later frame: the row count is still recorded, but the notes after it are left unwritten.
void note_weapons(float) {
  if (g_demo.notes[WEAPON_NOTE_SEEN]) return;
  g_demo.notes[WEAPON_NOTE_SEEN] = 1;
  g_demo.notes[WEAPON_NOTE_ROWS] = weapon_info_count();
  const weapon_info* rifle = weapon_info_find("rifle");
  const weapon_info* launcher = weapon_info_find("rocket_launcher");
  if (!rifle || !launcher) return;
  // Presence is enough here; the notes below also compare with a lookup by name.
  g_demo.notes[WEAPON_NOTE_SHAKE] = rifle->fire_camera_shake != nullptr;
  // The pointer is tested before the comparison, so an unresolved null cannot pass by equalling a
  // lookup that also gave null.
  g_demo.notes[WEAPON_NOTE_PATTERN] =
      rifle->npc_firing_pattern && rifle->npc_firing_pattern == firing_pattern_find("Other");
  g_demo.notes[WEAPON_NOTE_DRIFT] = rifle->npc_aim_drift && rifle->npc_aim_drift == aim_drift_find("Default");
  g_demo.notes[WEAPON_NOTE_MODEL] =
      launcher->projectile_model && launcher->projectile_model == item_info_find("rocket");
  // An effect index below 0 is turned down first, for the same reason as the null pointers above.
  g_demo.notes[WEAPON_NOTE_EFFECT] =
      rifle->muzzle_flash_effect >= 0 && rifle->muzzle_flash_effect == effect_find_index("muzzle_flash");
  g_demo.notes[WEAPON_NOTE_DESTRUCTION_INDEX] = material_effect_hooks_get().weapon_index("rocket_launcher");
  g_demo.notes[WEAPON_NOTE_LAUNCHER_INDEX] = weapon_info_index(launcher);
  g_demo.notes[WEAPON_NOTE_EXPLOSION] = launcher->explosion &&
                                        launcher->explosion == explosion_info_from_name("rocket") &&
                                        weapon_info_can_damage_structures(launcher);
  // The sheen of weapons lying near the player and the reconstructor's shards: material effect rows.
  g_demo.notes[WEAPON_NOTE_MATERIAL_EFFECTS] =
      weapon_sheen_effect() >= 0 && weapon_sheen_effect() == material_effect_find("weapon_sheen") &&
      weapon_reconstructor_shards_effect() >= 0 &&
      weapon_reconstructor_shards_effect() == material_effect_find("reconstructor_shards");
  // Stays 0 unless some upgrade row names the rifle's index; several matching rows still give 1.
  g_demo.notes[WEAPON_NOTE_CABINET] = 0;
  for (int i = 0; i < UPGRADE_COUNT; ++i)
    if (const upgrade_row* row = upgrade_row_at(i); row && row->cabinet_weapon == weapon_info_index(rifle))
      g_demo.notes[WEAPON_NOTE_CABINET] = 1;
}

using weapons_startup = demo_game;

TEST_F(weapons_startup, the_weapon_rows_resolve_their_names_against_the_tables_loaded_before_them) {
  const demo_result r = run(nullptr, 2, note_weapons);
  ASSERT_EQ(r.notes[WEAPON_NOTE_SEEN], 1);
  EXPECT_EQ(r.notes[WEAPON_NOTE_ROWS],
            11);  // with the gas tank, repair tool, flamethrower, orbital weapon and turret gun
  EXPECT_EQ(r.notes[WEAPON_NOTE_SHAKE], 1);
  EXPECT_EQ(r.notes[WEAPON_NOTE_PATTERN], 1);
  EXPECT_EQ(r.notes[WEAPON_NOTE_DRIFT], 1);
  EXPECT_EQ(r.notes[WEAPON_NOTE_MODEL], 1);
  EXPECT_EQ(r.notes[WEAPON_NOTE_EFFECT], 1);
  // Must hold for the next check to mean anything: two lookups both answering -1 would otherwise
  // compare equal.
  EXPECT_GE(r.notes[WEAPON_NOTE_LAUNCHER_INDEX], 0);
  EXPECT_EQ(r.notes[WEAPON_NOTE_DESTRUCTION_INDEX], r.notes[WEAPON_NOTE_LAUNCHER_INDEX]);
  EXPECT_EQ(r.notes[WEAPON_NOTE_CABINET], 1);
  EXPECT_EQ(r.notes[WEAPON_NOTE_MATERIAL_EFFECTS], 1) << "the weapon sheen and the shards are found";
  EXPECT_EQ(r.notes[WEAPON_NOTE_EXPLOSION], 1) << "the launcher's explosion row, which harms structures";
}

}  // namespace
