/*
 * Decides what the player's vehicle actions do and passes the actual entering and leaving on to
 * the shared request functions. One call finds a vehicle in reach, and its handle can then go to
 * the enter call, which checks entry again because things may have changed in between. The seat
 * change and the rider display both start from the same lookup of the human's seated occupant
 * record.
 */
#include "vehicles/interaction/player_boarding.h"

#include "base/clock.h"
#include "characters/human.h"
#include "characters/human_queries.h"
#include "characters/human_services.h"
#include "characters/player.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/interaction_state.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"

namespace {

constexpr float PLAYER_VEHICLE_RANGE = 2.0f;  // the vehicle's box within 2 m of the player's centre
constexpr int32_t PLAYER_ENTRY_MOVE_LOCK_MS = 400;

}  // namespace

// Writes `out` only on success, so callers must test the returned vehicle before using the record.
// An occupant without a seat (seat below 0) gives null too.
vehicle* vehicle_seated_in(const human* h, const vehicle_occupant** out) {
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0 || v->interaction.occupants[index].seat < 0) return nullptr;
  *out = &v->interaction.occupants[index];
  return v;
}

void vehicle_player_takeover(vehicle* v) {
  human* driver = human_from_handle(v->seat_occupants[0]);
  if (!driver || object_is_player(driver)) return;
  // The flag is already set when the driver replans.
  v->veh_flags |= VEH_F_PLAYER_TAKEOVER;
  vehicle_boarding_hooks_get().ai_replan(driver);
}

object_handle vehicle_player_near(player* p, bool* may_enter) {
  *may_enter = false;
  // `may_enter` was cleared above, so each early return leaves it false.
  if (!p || p->vehicle_handle != OBJECT_HANDLE_NONE) return OBJECT_HANDLE_NONE;
  vector3 centre;
  human_get_center_point(p, &centre);
  vehicle* v = vehicle_from_handle(vehicle_find_nearest_reachable(centre, PLAYER_VEHICLE_RANGE));
  if (!v || v->is_dead()) return OBJECT_HANDLE_NONE;
  *may_enter = vehicle_can_be_entered(v, p, false, false, nullptr);
  return v->handle;
}

bool vehicle_player_enter(player* p, object_handle handle, bool push, bool execute) {
  vehicle* v = vehicle_from_handle(handle);
  // missing: the push of a vehicle that may not be entered; the push form is refused.
  if (p && p->vehicle_handle != OBJECT_HANDLE_NONE) {
    // In a vehicle the same action leaves it.
    if (timestamp_valid(p->move_lock_timer) && !timestamp_elapsed(p->move_lock_timer)) return false;
    // Occupant index 0 is a success, hence the test against -1. A dry run answers true without
    // asking whether the exit would work.
    return !execute || human_exit_vehicle(nullptr, p) >= 0;
  }
  if (!p || !v || push) return false;
  if (!vehicle_can_be_entered(v, p, false, false, nullptr)) return false;
  // A dry run must stop here, before the driver is displaced and the move lock starts.
  if (!execute) return true;
  vehicle_player_takeover(v);
  timestamp_set(p->move_lock_timer, PLAYER_ENTRY_MOVE_LOCK_MS);
  const vehicle_enter_request request{-1, -1, -1, 0};
  if (!human_enter_vehicle_request(&request, v, p)) return false;
  p->vehicle_entry_state = 1;
  p->vehicle_entry_target = v->handle;
  return true;
}

void vehicle_player_change_seat(player* p) {
  const vehicle_occupant* o = nullptr;
  vehicle* v = vehicle_seated_in(p, &o);
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  if (!v || !info || info->seat_count < 2 || p->movement_state == HUMAN_ACTION_STATE_LEAVING) return;
  // Starting at step 1 and stopping before seat_count leaves out the player's own seat: from seat
  // 2 of 4 the order is 3, 0, 1. A refused request moves on to the next seat.
  for (int step = 1; step < info->seat_count; ++step) {
    const int seat = (o->seat + step) % info->seat_count;
    if (interaction_find_seat_waypoint(seat, v) < 0 || v->seat_occupants[seat] != OBJECT_HANDLE_NONE) continue;
    const vehicle_enter_request request{seat, 0, -1, 0};
    if (human_enter_vehicle(p, v, &request)) return;
  }
}

bool vehicle_seat_shows_rider(const human* h) {
  const vehicle_occupant* o = nullptr;
  vehicle* v = vehicle_seated_in(h, &o);
  return v && !boarding_seat_covered(boarding_waypoint(v, interaction_find_seat_waypoint(o->seat, v)));
}
