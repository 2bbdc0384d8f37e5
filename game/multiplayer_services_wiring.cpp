#include "game/multiplayer_services_wiring.h"

#include "camera/multi_services.h"
#include "characters/multi_services.h"
#include "characters/player.h"
#include "destruction/multiplayer_services.h"
#include "effects/multiplayer_services.h"
#include "multi/multi_backpack.h"
#include "multi/multi_inventory.h"
#include "multi/multi_match.h"
#include "multi/multi_match_stall.h"
#include "multi/multi_modes.h"
#include "multi/multi_send.h"
#include "multi/multi_watch.h"
#include "weapons/multiplayer_services.h"

namespace {

object_handle handle_of(const player* p) { return p ? p->handle : OBJECT_HANDLE_NONE; }
object_handle next_teammate() { return handle_of(multi_watch_next_teammate()); }
object_handle prev_teammate() { return handle_of(multi_watch_prev_teammate()); }

}  // namespace

// MINIMAL: multiplayer matches are not built; every slot of weapons_multiplayer_services,
// destruction_multiplayer_services, effects_multiplayer_services keeps its default (each named in its header) until
// they land and install theirs here.
bool multiplayer_services_wiring_install() {
  character_multi_services& multi = character_multi_services_get();
  multi.send_to_all = multi_send_reliable_to_all;
  multi.send_self_damage = multi_send_self_damage;
  multi.multi_inventory_slot_added = multi_inventory_slot_added;
  multi.multi_inventory_slot_ammo_changed = multi_inventory_slot_ammo_changed;
  multi.multi_inventory_slot_removed = multi_inventory_slot_removed;
  multi.multi_weapon_slot_set = multi_replicated_weapon_slot_set;
  multi.backpack_weapon_changed = multi_backpack_weapon_changed;
  multi.backpack_jump_factor = backpack_jump_factor;
  multi.multi_mode_is_team_mode = multi_mode_is_team_mode;
  multi.multi_mode_weapon_allowed = multi_mode_weapon_allowed;
  multi.multi_class_default_weapon = multi_class_default_weapon;
  camera_multi_services& camera = camera_multi_services_get();
  camera.match_state = multi_match_state;
  camera.match_stalled = multi_match_stalled;
  camera.watchable = multi_is_watchable_player;
  camera.next_teammate = next_teammate;
  camera.prev_teammate = prev_teammate;
  return true;
}
