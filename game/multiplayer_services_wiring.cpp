#include "game/multiplayer_services_wiring.h"

#include "characters/player.h"
#include "multi/multi_backpack.h"
#include "multi/multi_inventory.h"
#include "multi/multi_match.h"
#include "multi/multi_match_stall.h"
#include "multi/multi_modes.h"
#include "multi/multi_send.h"
#include "multi/multi_watch.h"
#include "services/multiplayer_services.h"

namespace {

object_handle handle_of(const player* p) { return p ? p->handle : OBJECT_HANDLE_NONE; }
object_handle next_teammate() { return handle_of(multi_watch_next_teammate()); }
object_handle prev_teammate() { return handle_of(multi_watch_prev_teammate()); }

}  // namespace

// MINIMAL: multiplayer matches are not built; the other slots of multiplayer_services keep their
// defaults (each named in its header) until they land and install theirs here.
bool multiplayer_services_wiring_install() {
  multiplayer_services_get().send_to_all = multi_send_reliable_to_all;
  multiplayer_services_get().send_self_damage = multi_send_self_damage;
  multiplayer_services_get().multi_inventory_slot_added = multi_inventory_slot_added;
  multiplayer_services_get().multi_inventory_slot_ammo_changed = multi_inventory_slot_ammo_changed;
  multiplayer_services_get().multi_inventory_slot_removed = multi_inventory_slot_removed;
  multiplayer_services_get().multi_weapon_slot_set = multi_replicated_weapon_slot_set;
  multiplayer_services_get().backpack_weapon_changed = multi_backpack_weapon_changed;
  multiplayer_services_get().backpack_jump_factor = backpack_jump_factor;
  multiplayer_services_get().multi_mode_is_team_mode = multi_mode_is_team_mode;
  multiplayer_services_get().multi_mode_weapon_allowed = multi_mode_weapon_allowed;
  multiplayer_services_get().multi_class_default_weapon = multi_class_default_weapon;
  multiplayer_services_get().match_state = multi_match_state;
  multiplayer_services_get().match_stalled = multi_match_stalled;
  multiplayer_services_get().watchable = multi_is_watchable_player;
  multiplayer_services_get().next_teammate = next_teammate;
  multiplayer_services_get().prev_teammate = prev_teammate;
  return true;
}
