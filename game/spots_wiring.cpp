/*
 * Fills the humans' path hooks and the weapon id hook, partly with the path functions themselves
 * and partly with small adapters where the hook asks in another form.
 */
#include "game/spots_wiring.h"

#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/human_services.h"
#include "characters/path_following.h"
#include "weapons/weapon_table.h"

namespace {

bool path_exists(const human* h) { return human_has_path(h); }
// The movement asks whether the path is finished.
bool path_finished(human* h) { return !human_update_path(h); }
// Sets out again for the target already stored in move_target; a null human is ignored.
void start_path_again(human* h) {
  if (h) human_start_path_move(h, h->move_target, -1, -1, 0, 0);
}
// The id is the row's index, and -1 means no weapon.
int32_t weapon_name_id(const weapon_info* weapon) { return weapon ? weapon_info_index(weapon) : -1; }

}  // namespace

bool spots_wiring_install() {
  human_movement_hooks& movement = human_movement_hooks_get();
  movement.path_exists = path_exists;
  movement.path_advance = path_finished;
  movement.path_has_jump_link = human_path_has_jump_link;
  movement.path_release = human_path_release;
  movement.start_path_move = start_path_again;
  human_services_hooks& services = human_services_hooks_get();
  services.weapon_name_id = weapon_name_id;
  return true;
}
