// What the game installs for the characters' questions whose answer the landed folders already
// give: the weapon rows' "can scope" flag, the hand of the weapon in use, the projectiles a human
// owns, the super sprint cheat, the lock-on upgrade and whether a human rides a vehicle. Each is
// asked in the running demo game, before and after the fact it reads is changed.
#include <gtest/gtest.h>

#include "app/gameflow.h"
#include "app/upgrades.h"
#include "characters/character_services.h"
#include "characters/equipment_services.h"
#include "characters/human_queries.h"
#include "characters/human_weapons.h"
#include "characters/player.h"
#include "characters/player_aim.h"
#include "characters/stimuli.h"
#include "characters/vehicle_services.h"
#include "tests/game/demo_game.h"
#include "weapons/projectile.h"
#include "weapons/weapon_table.h"

namespace {

// Each note is 1 when the answer before the change and the one after were the expected pair.
constexpr int NOTE_SCOPE = 0, NOTE_HAND = 1, NOTE_PROJECTILES = 2, NOTE_SPRINT = 3, NOTE_LOCK_ON = 4, NOTE_RIDES = 5,
              NOTE_ARMED_SEEN = 6;

// The first weapon row that names an inventory item: not a scope until the flag is set.
void note_scope() {
  const character_services& services = character_services_get();
  for (int i = 0; weapon_info_get(i); ++i) {
    weapon_info* row = const_cast<weapon_info*>(weapon_info_get(i));
    if (!row->inventory_item || (row->flags & WEAPON_CAN_SCOPE)) continue;
    const bool before = services.inventory_item_can_scope(row->inventory_item);
    row->flags |= WEAPON_CAN_SCOPE;
    const bool after = services.inventory_item_can_scope(row->inventory_item);
    row->flags &= ~WEAPON_CAN_SCOPE;
    g_demo.notes[NOTE_SCOPE] = !before && after;
    return;
  }
}

// The player's weapon is held in the right hand until its row says the left.
void note_hand(player* p) {
  weapon_info* row = const_cast<weapon_info*>(human_get_weapon_info(p));
  if (!row || g_demo.notes[NOTE_ARMED_SEEN]) return;
  g_demo.notes[NOTE_ARMED_SEEN] = 1;
  const human_query_hooks& queries = human_query_hooks_get();
  const int right = queries.weapon_hand(p);
  row->flags |= WEAPON_HELD_IN_LEFT_HAND;
  const int left = queries.weapon_hand(p);
  row->flags &= ~WEAPON_HELD_IN_LEFT_HAND;
  g_demo.notes[NOTE_HAND] = right == 0 && left == 1;
}

// A rocket the player fires far above the territory counts as one of its projectiles.
void note_projectiles(player* p) {
  const equipment_services& equipment = equipment_services_get();
  const int before = equipment.projectile_count_owned(p);
  const weapon_info* launcher = weapon_info_find("rocket_launcher");
  projectile* rocket = launcher ? projectile_create(p->handle, launcher, matrix33{}, {0.0f, 900.0f, 0.0f},
                                                    {0.0f, 1.0f, 0.0f}, vector3{}, 0xffffffffu)
                                : nullptr;
  g_demo.notes[NOTE_PROJECTILES] = rocket && before == 0 && equipment.projectile_count_owned(p) == 1;
}

void note_cheat_and_upgrade(player* p) {
  const bool sprint_before = player_hooks_get().super_sprint_cheat();
  cheat_set(CHEAT_SUPER_SPRINTING, true);
  g_demo.notes[NOTE_SPRINT] = !sprint_before && player_hooks_get().super_sprint_cheat();
  cheat_set(CHEAT_SUPER_SPRINTING, false);
  const bool lock_before = player_aim_hooks_get().lock_on_enabled(p);
  p->meta.upgrades[UPGRADE_LOCK_ON].level = 1;
  g_demo.notes[NOTE_LOCK_ON] = !lock_before && player_aim_hooks_get().lock_on_enabled(p);
  p->meta.upgrades[UPGRADE_LOCK_ON].level = 0;
}

// A human rides a vehicle once the vehicle gives it a seat of a riding kind. The player stands in
// for the vehicle: the test only needs an object whose handle the human names.
void note_rides(player* p) {
  character_vehicle_services& vehicles = character_vehicle_services_get();
  const character_vehicle_services kept = vehicles;
  p->vehicle_handle = p->handle;
  const bool before = stimulus_hooks_get().human_uses_vehicle(p, p);
  vehicles.vehicle_get_seat_index = [](const object*, const human*) { return 0; };
  vehicles.vehicle_seat_kind = [](const object*, int) { return 2; };
  const bool after = stimulus_hooks_get().human_uses_vehicle(p, p);
  vehicles = kept;
  p->vehicle_handle = OBJECT_HANDLE_NONE;
  g_demo.notes[NOTE_RIDES] = !before && after;
}

void note_answers(float) {
  player* p = local_player_get();
  if (!p) return;
  static bool first = true;
  if (first) {
    first = false;
    note_scope();
    note_projectiles(p);
    note_cheat_and_upgrade(p);
    note_rides(p);
  }
  note_hand(p);
}

using landed_services_wiring = demo_game;

TEST_F(landed_services_wiring, the_game_installs_the_answers_the_landed_folders_give) {
  const demo_result r = run("demo_shot.txt", 60, note_answers);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_SCOPE], 1) << "the item's weapon row decides whether it scopes";
  ASSERT_EQ(r.notes[NOTE_ARMED_SEEN], 1) << "the player holds a weapon";
  EXPECT_EQ(r.notes[NOTE_HAND], 1) << "the row's left-hand flag moves the weapon to the left hand";
  EXPECT_EQ(r.notes[NOTE_PROJECTILES], 1) << "a live projectile counts for its owner";
  EXPECT_EQ(r.notes[NOTE_SPRINT], 1) << "the super sprint follows its cheat";
  EXPECT_EQ(r.notes[NOTE_LOCK_ON], 1) << "the lock-on follows its upgrade, off in a fresh game";
  EXPECT_EQ(r.notes[NOTE_RIDES], 1) << "a seat of a riding kind makes the human ride the vehicle";
}

}  // namespace
