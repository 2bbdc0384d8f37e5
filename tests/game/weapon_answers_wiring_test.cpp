// What the game installs for the weapons' questions about the player: the charge limit, mine
// safety and rockets per launch from the shipped upgrade table, the player's unlimited-ammunition
// flag, the refill of every weapon and the nano-rifle class of an explosion's weapon. Each is asked
// in the running demo game, before and after the fact it reads is changed.
#include <gtest/gtest.h>

#include "app/upgrades.h"
#include "base/hash.h"
#include "characters/human_equipment.h"
#include "characters/player.h"
#include "characters/player_inventory.h"
#include "effects/explosions.h"
#include "tests/game/demo_game.h"
#include "weapons/charges.h"
#include "weapons/projectile.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"

namespace {

// Each note is 1 when the answers before and after the change were the expected ones.
constexpr int NOTE_CHARGES = 0, NOTE_ROCKETS = 1, NOTE_MINE_SAFETY = 2, NOTE_UNLIMITED = 3, NOTE_REFILL = 4,
              NOTE_NANO_RIFLE = 5, NOTE_ARMED_SEEN = 6;

int upgrade_index(const char* name) { return upgrade_index_from_key(checksum_stri(name).value); }

// The answer of `ask` at level 0 and at `level` of the named upgrade; the level goes back after.
template <typename T>
bool answers_at(player* p, const char* name, int level, T (*ask)(), T fresh, T upgraded) {
  const int index = upgrade_index(name);
  if (index < 0) return false;
  const T before = ask();
  p->meta.upgrades[index].level = static_cast<uint8_t>(level);
  const T after = ask();
  p->meta.upgrades[index].level = 0;
  return before == fresh && after == upgraded;
}

void note_upgrades(player* p) {
  g_demo.notes[NOTE_CHARGES] = answers_at(p, "remote_charge_count", 2, charge_services_get().player_max_charges, 3, 5);
  g_demo.notes[NOTE_ROCKETS] = answers_at(p, "rocket_volley", 1, projectile_services_get().rocket_count, 1, 2);
  g_demo.notes[NOTE_MINE_SAFETY] = answers_at(p, "mine_safety", 1, charge_services_get().mine_safety, false, true);
}

// The first weapon row set to the nano-rifle class for a moment.
void note_nano_rifle() {
  weapon_info* row = const_cast<weapon_info*>(weapon_info_get(0));
  if (!row) return;
  const int kept = row->weapon_class;
  const bool before = explosion_hooks_get().nano_rifle(0);
  row->weapon_class = WEAPON_CLASS_NANO_RIFLE;
  const bool after = explosion_hooks_get().nano_rifle(0);
  row->weapon_class = kept;
  g_demo.notes[NOTE_NANO_RIFLE] =
      kept != WEAPON_CLASS_NANO_RIFLE && !before && after && !explosion_hooks_get().nano_rifle(-1);
}

// The player's firearm: unlimited with the player's flag only; emptied, the refill loads its
// maximum rounds.
void note_weapon(player* p) {
  weapon* w = weapon_from_object(human_get_weapon(p));
  if (!w || !weapon_uses_ammo(w) || g_demo.notes[NOTE_ARMED_SEEN]) return;
  g_demo.notes[NOTE_ARMED_SEEN] = 1;
  const bool before = weapon_has_unlimited_ammo(w);
  p->player_flags |= PLAYER_F_UNLIMITED_AMMO;
  const bool after = weapon_has_unlimited_ammo(w);
  p->player_flags &= ~PLAYER_F_UNLIMITED_AMMO;
  g_demo.notes[NOTE_UNLIMITED] = !before && after;
  const int32_t magazine = w->magazine_rounds, reserve = w->reserve_rounds;
  w->magazine_rounds = w->reserve_rounds = 0;
  player_refill_weapons();
  g_demo.notes[NOTE_REFILL] = w->magazine_rounds == weapon_get_magazine_size(w) &&
                              w->reserve_rounds == weapon_get_max_rounds(w) - weapon_get_magazine_size(w);
  w->magazine_rounds = magazine;
  w->reserve_rounds = reserve;
}

void note_answers(float) {
  player* p = local_player_get();
  if (!p) return;
  static bool first = true;
  if (first) {
    first = false;
    note_upgrades(p);
    note_nano_rifle();
  }
  note_weapon(p);
}

using weapon_answers_wiring = demo_game;

TEST_F(weapon_answers_wiring, the_game_answers_the_weapons_from_the_upgrades_the_player_and_the_rows) {
  const demo_result r = run("demo_shot.txt", 60, note_answers);
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.notes[NOTE_CHARGES], 1) << "3 charges at first, 5 at the second level of the shipped row";
  EXPECT_EQ(r.notes[NOTE_ROCKETS], 1) << "one rocket at first, two at the first volley level";
  EXPECT_EQ(r.notes[NOTE_MINE_SAFETY], 1) << "mines spare friends once the upgrade is owned";
  ASSERT_EQ(r.notes[NOTE_ARMED_SEEN], 1) << "the player holds a firearm";
  EXPECT_EQ(r.notes[NOTE_UNLIMITED], 1) << "the player's flag makes his rounds unlimited";
  EXPECT_EQ(r.notes[NOTE_REFILL], 1) << "the refill loads the weapon's maximum rounds";
  EXPECT_EQ(r.notes[NOTE_NANO_RIFLE], 1) << "only a nano-rifle row's blasts spare the undergrowth";
}

}  // namespace
