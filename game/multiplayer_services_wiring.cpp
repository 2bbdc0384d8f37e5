/*
 * Fills the multiplayer_services table, through which other code asks about the match, its weapon
 * rules, destruction frames and messages. Most slots take a multiplayer function directly because
 * the signatures agree. The small adapters only change a type where they do not: a player or mover
 * becomes a handle, a returned structure goes to an output pointer, and a serial becomes unsigned.
 * Slots not assigned here are left as they were.
 */
#include "game/multiplayer_services_wiring.h"

#include "characters/player.h"
#include "destruction/zvk_mover.h"
#include "multi/destruction_frames.h"
#include "multi/destruction_score.h"
#include "multi/explosion_message.h"
#include "multi/multi_backpack.h"
#include "multi/multi_inventory.h"
#include "multi/multi_match.h"
#include "multi/multi_match_stall.h"
#include "multi/multi_modes.h"
#include "multi/multi_send.h"
#include "multi/multi_shots.h"
#include "multi/multi_watch.h"
#include "services/multiplayer_services.h"

namespace {

// A null player becomes OBJECT_HANDLE_NONE, so next_teammate and prev_teammate still give an
// answer when the round robin finds nobody.
object_handle handle_of(const player* p) { return p ? p->handle : OBJECT_HANDLE_NONE; }
object_handle next_teammate() { return handle_of(multi_watch_next_teammate()); }
object_handle prev_teammate() { return handle_of(multi_watch_prev_teammate()); }

// The score is kept by handle, which is read from the mover at once, so the mover must not be
// null.
void network_mass(zvk_mover* m, float delta_mass) { multi_destruction_score_add(m->handle, delta_mass); }

// Assigns the whole structure, replacing whatever the caller's held; the pointer must refer to an
// existing one.
void frame_lists(destruction_frame_lists* out) { *out = multi_destruction_frame_lists(); }

uint32_t next_client_serial() { return static_cast<uint32_t>(multi_next_client_serial()); }

}  // namespace

// MINIMAL: the multiplayer modes subsystem: the matches; the other slots of multiplayer_services
// keep their defaults (each named in its header) until the multiplayer subsystems land and install
// theirs here.
bool multiplayer_services_wiring_install() {
  // The assignments are independent of each other, so their order is free. They last because
  // multiplayer_services_get gives access to the shared table itself, not to a copy.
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
  multiplayer_services_get().network_mass = network_mass;
  // The frame slots from here on belong together, since they come from the same destruction frame
  // code. Replacing one alone would leave, for example, frame_append and frame_send working on
  // different frames.
  multiplayer_services_get().frame_is_open = multi_destruction_frame_is_open;
  multiplayer_services_get().frame_open = multi_destruction_frame_open;
  multiplayer_services_get().frame_append = multi_destruction_frame_append;
  multiplayer_services_get().frame_clear_open = multi_destruction_frame_clear_open;
  multiplayer_services_get().frame_send = multi_destruction_frame_send;
  multiplayer_services_get().frame_lists = frame_lists;
  multiplayer_services_get().frame_lists_clear = multi_destruction_frame_lists_clear;
  multiplayer_services_get().frame_due = multi_destruction_frame_due;
  multiplayer_services_get().frame_finish_received = multi_destruction_frame_finish_received;
  multiplayer_services_get().quantize_event = multi_destruction_quantize_event;
  multiplayer_services_get().destruction_network_handle = multi_network_handle;
  multiplayer_services_get().frame_transforms = multi_destruction_frame_transforms;
  multiplayer_services_get().vehicle_damage_allowed = multi_vehicle_damage_allowed;
  // Despite its general name, this slot sends explosions; reliable messages go through
  // send_to_all.
  multiplayer_services_get().send = explosion_send;
  multiplayer_services_get().created_by_client = multi_projectile_created_by_client;
  multiplayer_services_get().next_client_serial = next_client_serial;
  multiplayer_services_get().restriction_word = multi_weapon_restriction_word;
  multiplayer_services_get().send_shot = multi_send_shot;
  multiplayer_services_get().round_state = multi_round_state;
  multiplayer_services_get().sender_is_host = multi_sender_is_host;
  return true;
}
