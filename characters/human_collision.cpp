/*
 * Chooses the collision filter that fits what a human is doing and applies it to its physics
 * proxy. human_get_collision_filter_info only decides, from flags, movement state, vehicle and
 * health. human_update_collision_filter pushes the result to the proxy and then refreshes whether
 * the proxy is in the physics world at all, so the two stay in step. human_restore_collision uses
 * that path to bring back a human whose collision was switched off.
 */
#include "characters/human_collision.h"

#include "characters/human.h"
#include "characters/human_vehicle.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "physics/character_proxy.h"
#include "platform/physics/kit_system.h"
#include "world/object_moved.h"

namespace {

// Action states the filter answers for.
constexpr int STATE_TURRET_RIDE = 4;
constexpr int STATE_LADDER = 5;
constexpr int STATE_SEATED = 7;
constexpr int STATE_PASSENGER = 8;
constexpr int STATE_DRIVER = 9;
constexpr int STATE_GUNNER = 10;
constexpr int STATE_HIDDEN = 13;
constexpr uint32_t FILTER_INACTIVE = 0x60016;
constexpr uint32_t FILTER_LYING = 0x60025;
constexpr uint32_t FILTER_LADDER = 0x32;
constexpr uint32_t FILTER_SEATED = 0x3F;
constexpr uint32_t FILTER_NO_VEHICLE_BODY = 0x9;
constexpr uint32_t FILTER_PLAYER_LAYER = 6;
constexpr uint32_t FILTER_NPC_34 = 0x34;
constexpr uint32_t FILTER_NPC = 0x7;
constexpr int VEHICLE_KIND_LEFT_SIDED = 1;

bool is_player(const human* h) { return h->subtype == OBJECT_SUBTYPE_PLAYER; }

uint32_t vehicle_body_filter(const object* vehicle) {
  if (!vehicle || vehicle->body == BODY_NONE) return FILTER_NO_VEHICLE_BODY;
  return kit_object_filter_info(vehicle->body);
}

uint32_t default_filter(const human* h) {
  // Ragdoll states 0 and 2 keep the upright filters; any other state, or no hit points left, gives
  // the lying one.
  if (h->hit_points <= 0.0f || (h->ragdoll_state != 0 && h->ragdoll_state != 2)) return FILTER_LYING;
  if (is_player(h)) {
    const uint32_t group = h->controller ? collision_filter_group(h->controller->filter_info) : 0u;
    // The proxy's collision group is kept in the upper bits and only the layer is replaced: group
    // 5 gives 0x50006. Without a controller the group is 0.
    return (group << 16) | FILTER_PLAYER_LAYER;
  }
  const npc* n = h->subtype == OBJECT_SUBTYPE_NPC ? static_cast<const npc*>(h) : nullptr;
  if (n && (n->npc_flags[1] & NPC_F1_RELEASE_RAGDOLL)) return FILTER_NPC_34;
  return FILTER_NPC;
}

}  // namespace

uint32_t human_get_collision_filter_info(const human* h) {
  if (!h) return 0;
  const int state = h->movement_state;
  // Tested first, so it overrides vehicle, ladder and death alike.
  if ((h->human_flags[0] & HUMAN_F0_NEVER_ACTIVE) || state == STATE_HIDDEN) return FILTER_INACTIVE;
  const object* vehicle = h->vehicle_handle != OBJECT_HANDLE_NONE ? human_vehicle(h) : nullptr;
  // The seat is only asked about when a vehicle was found, so shows_rider being true implies a
  // vehicle.
  const bool shows_rider = vehicle && character_vehicle_services_get().seat_shows_rider(h);
  switch (state) {
    case STATE_TURRET_RIDE: return FILTER_LYING;
    case STATE_LADDER: return FILTER_LADDER;
    case STATE_SEATED:
      if (!vehicle || vehicle->body == BODY_NONE || !shows_rider) return FILTER_SEATED;
      return vehicle_body_filter(vehicle);
    case STATE_PASSENGER:
    case STATE_DRIVER:
      // The null test must stay first, since the seat query is passed the vehicle. A rider sharing
      // the player's vehicle, or on the left side of a left-sided seat kind, gets the seated
      // filter even if the vehicle has a body.
      if (!vehicle || human_shares_vehicle_with_player(h) ||
          (character_vehicle_services_get().vehicle_seat_kind(vehicle, human_vehicle_seat(h)) ==
               VEHICLE_KIND_LEFT_SIDED &&
           human_vehicle_seat_on_left_side(h)))
        return FILTER_SEATED;
      // Otherwise the rider takes the vehicle body's own filter; a vehicle without a body leaves
      // the human with its on-foot one.
      if (vehicle->body != BODY_NONE) return vehicle_body_filter(vehicle);
      return default_filter(h);
    case STATE_GUNNER:
      if (!vehicle) return FILTER_SEATED;
      // Unlike a seated human, a gunner whose seat does not show the rider falls back to the
      // on-foot filter.
      if (vehicle->body != BODY_NONE && shows_rider) return vehicle_body_filter(vehicle);
      return default_filter(h);
    default: return default_filter(h);
  }
}

void human_update_collision_filter(human* h, bool use_state) {
  if (!h || !h->controller) return;
  // With use_state false the human's state is ignored and the default body filter applied.
  const collision_filter_info info = use_state ? human_get_collision_filter_info(h) : COLLISION_INFO_DEFAULT_BODY;
  character_proxy_set_filter_info(h->controller, info);
  human_update_body_in_world(h);
}

// Turret riders and gunners are not counted as carried, so their proxies stay in the world even
// with a vehicle.
bool human_body_carried(const human* h) {
  if (!h || h->vehicle_handle == OBJECT_HANDLE_NONE) return false;
  const int state = h->movement_state;
  return state == STATE_SEATED || state == STATE_PASSENGER || state == STATE_DRIVER;
}

void human_update_body_in_world(human* h) {
  if (h && h->controller) character_proxy_set_in_world(h->controller, !human_body_carried(h));
}

void human_restore_collision(human* h) {
  // The flag makes repeated calls harmless: only the first after a switch-off does anything.
  if (!h || !(h->human_flags[0] & HUMAN_F0_COLLISION_OFF)) return;
  h->human_flags[0] &= ~HUMAN_F0_COLLISION_OFF;
  object_mark_moved(h, true);
  human_update_collision_filter(h, true);
}
