/*
 * Adds two console commands that work only in run mode and do their work at once. One creates a
 * temporary weapon, fires it, reports from its last shot and destroys it; the other puts a weapon
 * into the local player's inventory and selects it. Both check their arguments first and print the
 * usage when these are wrong.
 */
#include "weapons/weapon_console.h"

#include <cmath>
#include <cstdlib>

#include "base/console.h"
#include "base/matrix.h"
#include "base/message.h"
#include "characters/inventory.h"
#include "characters/player.h"
#include "weapons/hit_processing.h"
#include "weapons/weapon.h"
#include "weapons/weapon_fire.h"
#include "weapons/weapon_table.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/world.h"

namespace {

// Rounds one "fire_at" fires from its weapon: enough for every tracer frequency of the tables.
constexpr long FIRE_AT_MAX_ROUNDS = 32;

// The optional round count (1 when absent); false when it is not a whole number from 1 to the limit.
bool read_rounds(int* out) {
  *out = 1;
  // Arguments 0 to 5 are the two points and 6 is the weapon, so a round count exists only from
  // eight arguments on.
  if (console_arg_count() < 8) return true;
  char* end = nullptr;
  const long rounds = std::strtol(console_arg(7), &end, 10);
  // The parse must use up the whole text: "5x" stops at the x and is refused, as are an empty text
  // and 33.
  if (end == console_arg(7) || *end || rounds < 1 || rounds > FIRE_AT_MAX_ROUNDS) return false;
  *out = int(rounds);
  return true;
}

const weapon_info* first_bullet_row() {
  for (int i = 0; i < weapon_info_count(); ++i)
    if (const weapon_info* row = weapon_info_get(i); row && row->ammo_type == AMMO_BULLET && row->item) return row;
  return nullptr;
}

void fire_at_command() {
  vector3 from, to;
  int rounds = 1;
  // Points closer than 1 mm (1e-6 squared) are refused, since no aim direction could be formed
  // from them.
  if (console_current_mode() != console_mode::run || console_arg_count() < 6 || !console_arg_point(0, &from) ||
      !console_arg_point(3, &to) || vector3_distance_squared(from, to) < 1e-6f || !read_rounds(&rounds)) {
    msg_set(
        "Usage: fire_at X Y Z TX TY TZ [WEAPON [ROUNDS]]\nRounds (1 to 32, default 1) of one new weapon at the point "
        "aimed at the target.\n");
    return;
  }
  const weapon_info* row = console_arg_count() > 6 ? weapon_info_find(console_arg(6)) : first_bullet_row();
  if (!row) {
    msg_set("No weapon row \"%s\"\n", console_arg_count() > 6 ? console_arg(6) : "(bullet)");
    return;
  }
  matrix33 aim;
  matrix33_from_direction(aim, to - from);
  prop_block block;
  weapon* w = nullptr;
  if (weapon_create_props_init(&block, from, aim, row))
    w = weapon_from_object(object_create(&world_main(), object_type_id("weapon"), &block, nullptr, OBJECT_HANDLE_NONE));
  if (!w) return;  // the creation left its reason
  // The counter is not reset here, so the difference around the loop is this command's share.
  const int before = weapon_hits_processed();
  for (int i = 0; i < rounds; ++i) weapon_fire_round(w, vector3{});
  const int hits = weapon_hits_processed() - before;
  // Copied now because the shot record belongs to the weapon, which is destroyed on the next line.
  const vector3 at = w->shot.hit_point;
  object_destroy(w, &world_main(), false);
  msg_set("%s fired: %d hit%s, the last at %.2f %.2f %.2f\n", row->name, hits, hits == 1 ? "" : "s", at.x, at.y, at.z);
}

// Rounds given with a weapon: a whole number from 0, at most this many.
constexpr long GIVE_ROUNDS_MAX = 10000;

bool read_rounds(const char* text, int32_t* out) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end || value < 0 || value > GIVE_ROUNDS_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

void give_weapon_command() {
  // Stays -1 when no count is typed; `read_rounds` accepts nothing below 0, so the inventory can
  // tell the two cases apart.
  int32_t rounds = -1;
  if (console_current_mode() != console_mode::run || console_arg_count() < 1 ||
      (console_arg_count() > 1 && !read_rounds(console_arg(1), &rounds))) {
    msg_set(
        "Usage: give_weapon WEAPON [ROUNDS]\nThe weapon of the row into the local player's hands (rounds 0 to %ld).\n",
        GIVE_ROUNDS_MAX);
    return;
  }
  player* p = local_player_get();
  const weapon_info* row = weapon_info_find(console_arg(0));
  if (!p) {
    msg_set("There is no local player\n");
    return;
  }
  if (!row || !row->inventory_item) {
    msg_set("No weapon row \"%s\" with an inventory item\n", console_arg(0));
    return;
  }
  inventory_entry* entry = inventory_add_weapon(p, row->inventory_item, 1, rounds, -1, false, false, false);
  if (!entry) return;  // the inventory left its reason
  human_select_inventory_entry(p, entry);
  msg_set("%s given to the local player\n", row->name);
}

}  // namespace

bool weapon_console_register() {
  // Looking a command up first makes a second call harmless. If "fire_at" is refused,
  // "give_weapon" is not tried.
  return (console_find("fire_at") ||
          console_command_create("fire_at", "fire_at X Y Z TX TY TZ [WEAPON [ROUNDS]]", 0, fire_at_command)) &&
         (console_find("give_weapon") ||
          console_command_create("give_weapon", "give_weapon WEAPON [ROUNDS]", 0, give_weapon_command));
}
