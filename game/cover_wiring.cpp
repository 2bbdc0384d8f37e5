/*
 * Gives the player's cover, interaction and resupply code its answers about buttons, camera views,
 * shattering and ammunition by filling their hook tables. The button functions poll input when
 * called and keep no state, and the ammunition functions turn a missing entry, table row or weapon
 * into 0.
 */
#include "game/cover_wiring.h"

#include "camera/camera_views.h"
#include "camera/controls/control_actions.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/player.h"
#include "characters/player_cover.h"
#include "characters/player_interaction.h"
#include "characters/player_resupply.h"
#include "destruction/destruction_queue.h"
#include "weapons/weapon.h"
#include "weapons/weapon_sets.h"
#include "weapons/weapon_table.h"
#include "world/inventory_items.h"

namespace {

// Cover reacts to the press itself, while jump, sprint and the weapon menu report as long as the
// button is down. The player argument is ignored: control index 0 is always read.
bool cover_pressed(const player*) { return control_action_was_pressed(0, control_button_action::cover); }
bool jump_held(const player*) { return control_action_is_down(0, control_button_action::jump); }
bool sprint_held(const player*) { return control_action_is_down(0, control_button_action::sprint); }

void apply_view(const char* name) { camera_view_apply_named(name); }

// The queue gets a start point and an offset, not two points: from (1, 0, 0) to (1, 0, 2) is
// passed as (1, 0, 0) and (0, 0, 2).
void shatter(object* mover, const vector3& from, const vector3& to) {
  if (!mover) return;
  destruction_queue_add_shatter(mover->handle, OBJECT_HANDLE_NONE, -1, 0, from, to - from, false);
}

void leave_cover(human* h) { human_end_cover(h, 0); }

bool weapon_menu_held(const player*) { return control_action_is_down(0, control_button_action::weapon_menu); }

const weapon_info* row_of(const inventory_entry* e) {
  return e ? weapon_info_find_by_inventory_item(e->info) : nullptr;
}
int32_t row_restock(const inventory_entry* e) {
  const weapon_info* row = row_of(e);
  return row ? row->ammo_box_restock : 0;
}
int32_t row_max_rounds(const inventory_entry* e) {
  const weapon_info* row = row_of(e);
  return row ? row->max_rounds : 0;
}
// Unlike row_max_rounds, which reads the weapon table, this asks the weapon object held by the
// entry, so an entry without one gives 0.
int32_t max_rounds(const inventory_entry* e) {
  const weapon* w = e ? weapon_from_handle(e->held) : nullptr;
  return w ? weapon_get_max_rounds(w) : 0;
}

}  // namespace

bool cover_wiring_install() {
  player_cover_hooks& cover = player_cover_hooks_get();
  cover.cover_pressed = cover_pressed;
  cover.jump_held = jump_held;
  cover.sprint_held = sprint_held;
  cover.camera_view = apply_view;
  cover.shatter = shatter;
  cover.weapon_busy = human_weapon_busy;
  human_movement_hooks_get().leave_cover = leave_cover;
  player_interaction_hooks_get().weapon_menu_held = weapon_menu_held;
  player_resupply_hooks& resupply = player_resupply_hooks_get();
  resupply.row_restock = row_restock;
  resupply.row_max_rounds = row_max_rounds;
  resupply.max_rounds = max_rounds;
  return true;
}
