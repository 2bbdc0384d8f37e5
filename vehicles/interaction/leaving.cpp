/*
 * Takes characters out of a vehicle: by a planned walk through its exit nodes, by placing them
 * straight at a free spot, or by throwing them out as a ragdoll. Requests end in
 * vehicle_occupant_begin_leaving, vehicle_occupant_pop_out or vehicle_occupant_eject, which move
 * the occupant entry on to an action. The rows registered at the end tie the actions to their
 * start and update steps, and finish_start puts the character back on foot and frees the entry.
 * The ranking of exit kinds, kept in the vehicle's interaction record, is shared by its occupants.
 * Calls made on the way can free an entry, so several steps check its owner again afterwards.
 */
#include "vehicles/interaction/leaving.h"

#include <algorithm>
#include <cmath>

#include "base/message.h"
#include "characters/equipment_services.h"
#include "characters/human_anim.h"
#include "characters/human_collision.h"
#include "characters/human_controller_pass.h"
#include "characters/human_cover_turrets.h"
#include "characters/human_damage.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_services.h"
#include "characters/human_weapons.h"
#include "characters/inventory.h"
#include "characters/path_following.h"
#include "characters/standing_spot.h"
#include "physics/casts.h"
#include "services/interface_services.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/interaction_paths.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/riding.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "world/inventory_items.h"
#include "world/object_moved.h"
#include "world/player_services.h"
#include "world/world.h"

namespace {

constexpr float KEEP_ENGINE_MPH = 28.0f;
constexpr float MPS_TO_MPH = 3600.0f / 1609.3f;
// The up limits compare with the y part of the vehicle's up axis, which is the cosine of its tilt:
// upright means tilted less than 75 degrees, upside down more than 135. Between the two a vehicle
// is neither. The side limit is the y part of the right axis, reached when that side points more
// than 45 degrees upward.
constexpr float UPRIGHT_UP = 0.25881904f;
constexpr float UPSIDE_DOWN_UP = -0.70710677f;
constexpr float ON_SIDE_RIGHT = 0.70710677f;
constexpr float FAST_EXIT_SPEED = 12.517119f;  // 28 miles per hour
constexpr float RISING_FAST = 6.2585597f;      // 14 miles per hour
constexpr float HEADING_COS = 0.70710677f;
constexpr float PLAYER_LAST_CHOICE_EJECT_UP = -0.5f;
// The largest value an exit cost byte can hold. Sums are clamped to it, so a forbidden kind stays
// forbidden whatever is added to it.
constexpr uint8_t COST_FORBIDDEN = 255;
constexpr uint8_t COST_STEP = 39;
// The best exit kind lives in the upper four bits of the record's flags, so it must fit in 0 to
// 15, and the flag bits proper must stay in the lower four.
constexpr uint8_t INTERACTION_BEST_SHIFT = 4;
constexpr float POP_OUT_RAY_ABOVE = 4.0f;
constexpr float POP_OUT_RAY_WORLD = 1000.0f;
constexpr float POP_OUT_GROUND_ABOVE_FEET = 0.25f;
constexpr float NEAR_SPOT_RADIUS = 3.0f;
constexpr float FAR_SPOT_RADIUS = 10.0f;
constexpr float SPOT_MOVED = 0.1f;
constexpr int32_t APC_RIFLE_ROUNDS = 60;
constexpr float UNSTICK_RADIUS = 0.1f;
constexpr float UNSTICK_SEAT_DISTANCE = 0.5477226f;  // squared distance 0.3

// A character-type flag that lets the search place it anywhere near and spares it in an
// upside-down vehicle.
// missing: the character table's special-character flag; story characters count.
bool is_special_character(const human* h) { return human_is_protected_character(h); }

bool follows_player(const human* h) { return h && vehicle_ai_hooks_get().ai_follows_player(h->handle); }

// A player is not held back by this test, whatever the hook would answer.
bool stays_in_vehicle(const human* h) {
  return h && !object_is_player(h) && vehicle_boarding_hooks_get().ai_stays_in_vehicle(h);
}

// Ground under a point by a vertical ray: the height, false when the ray hits nothing.
bool exit_ground_below(const vector3& from, float to_height, float* height) {
  physics_ray_request request;
  request.from = from;
  request.to = vector3{from.x, to_height, from.z};
  request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  // On a miss the height is left as it was, so the caller has to give it a value of its own.
  if (!physics_ray_cast(&request, &hits) || hits.count() == 0) return false;
  *height = hits[0].position.y;
  return true;
}

// The character drops its pose in the vehicle: look, move speed, action state 10, movement.
void character_starts_leaving(human* h) {
  h->look_target = OBJECT_HANDLE_NONE;
  h->desired_speed = 0.0f;
  human_set_action_state(h, HUMAN_ACTION_STATE_LEAVING, 0, 0.0f);
  // A living non-player in cover keeps its move mode and path, as does a character whose ragdoll
  // is simulated or getting up. Stopping either would overwrite a state that another part of its
  // movement is using.
  const bool in_cover = !object_is_player(h) && !h->is_dead() && h->movement_state == HUMAN_ACTION_STATE_COVER;
  if (!in_cover && h->ragdoll_state != HUMAN_RAGDOLL_SIMULATED && h->ragdoll_state != HUMAN_RAGDOLL_GETTING_UP) {
    h->previous_move_mode = h->move_mode;
    h->move_mode = HUMAN_MODE_STOPPED;
    human_clear_move_request(h, OBJECT_HANDLE_NONE);
    human_path_release(h);
  }
  human_update_collision_filter(h, true);
}

// Step 5 of beginning to leave: the driver stops the engine unless the car must keep running.
void driver_engine_rules(vehicle_interaction_state* state, human* h) {
  vehicle* v = state->owner;
  // With this flag set the engine is left as it is, running or not.
  if (v->veh_flags & VEH_F_PLAYER_TAKEOVER) return;
  bool keep = false;
  if (automobile* car = automobile_from_object(v)) {
    if (!object_is_player(h)) {
      // The ranking must run before the best kind is read, or the bits could still hold the result
      // of an earlier pass. A non-player driver leaves the engine running only when diving out is
      // the best way.
      vehicle_rank_exit_kinds(state);
      keep = (state->flags >> INTERACTION_BEST_SHIFT) == VEHICLE_NODE_EXIT_DIVE;
    } else {
      // The absolute value lets a car rolling backwards count too. At 13 m/s the result is about
      // 29 mph, so the engine stays on unless the handbrake is pulled. A vehicle that is no
      // automobile does not get here and has its engine stopped.
      const float mph = std::fabs(automobile_speed_mps(car->handle)) * MPS_TO_MPH;
      keep = mph > KEEP_ENGINE_MPH && !automobile_handbrake_on(car->handle);
    }
  }
  if (!keep) v->stop_engine(object_is_player(h), false);
}

// Step 9: an "APC" passenger without a usable rifle gets one (an "m16" with 60 rounds).
void apc_rifle(vehicle* v, human* h, int seat) {
  if (!v->info || !vehicle_is_apc(v->info)) return;
  const bool first_mount_turret = v->info->mount_count > 0 && v->info->mounts[0].attachedturret;
  // Seat 0 gets no rifle, and neither does seat 1 when the first mount is an attached turret.
  if (seat < (first_mount_turret ? 2 : 1)) return;
  // The weapon classes' usable mark is read through the inventory's usable-weapon test.
  if (human_has_usable_weapon(h)) return;
  // The current weapon's rounds are dropped; the rifle comes loaded with its own.
  if (object* current = h->equipped_entry ? object_from_handle(h->equipped_entry->held) : nullptr) {
    equipment_services& equipment = equipment_services_get();
    equipment.weapon_set_clip_ammo(current, 0);
    equipment.weapon_set_reserve_ammo(current, 0);
  }
  if (inventory_entry* rifle = inventory_add_weapon_by_name("m16", h, 1, APC_RIFLE_ROUNDS, -1, false, false))
    human_select_inventory_entry(h, rifle);
}

int best_exit_kind(const vehicle_interaction_state* state) { return state->flags >> INTERACTION_BEST_SHIFT; }

bool exit_node(const vehicle* v, int waypoint) {
  return boarding_is_exit_type(boarding_node_type(boarding_waypoint(v, waypoint)));
}

// The occupant stands on the last node of its path, which is an exit node that probes clear.
bool stepping_onto_clear_exit(vehicle_interaction_state* state, const vehicle_occupant& o) {
  // path_end is the index of the last node, not a count: with path_end 3 this passes only at
  // path_pos 2, one node short of the end. A negative path_end means there is no path.
  if (o.state != OCCUPANT_STATE_MOVE || o.path_end < 0 || o.path_pos + 1 != o.path_end) return false;
  const int last = o.path[o.path_end];
  return exit_node(state->owner, last) && !interaction_probe_outer_node(state, last);
}

// Action 6 start: begin the way out.
void way_out_start(vehicle_interaction_state* state, int index) {
  // Settles the cases that need no plan and leaves the rest to way_out_update, which runs while
  // the action stays OCCUPANT_ACTION_BEGIN_LEAVING.
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  if (!h) return;
  const int current = occupant_current_node(o);
  if (current >= 0 && exit_node(state->owner, current)) {
    o.action = OCCUPANT_ACTION_NONE;
    return;
  }
  // The in-place flag is worked out afresh from where the character is now, so a value left by the
  // caller or by an earlier attempt does not count.
  if (human_is_at_outer_node(h))
    o.exit_flags |= EXIT_IN_PLACE;
  else
    o.exit_flags &= static_cast<uint8_t>(~EXIT_IN_PLACE);
  if (o.exit_flags & (EXIT_IMMEDIATE | EXIT_IN_PLACE)) {
    vehicle_occupant_pop_out(state, index);
    return;
  }
  if (o.placement != 0 && o.path_pos >= 0 && stepping_onto_clear_exit(state, o)) {
    o.action = OCCUPANT_ACTION_NONE;
    return;
  }
  // The outer nodes are marked untested once for as long as the flag stays set. Without it, a
  // second occupant that starts leaving would throw away the probe results the first is relying
  // on.
  if (!(state->flags & INTERACTION_OUTER_UNTESTED)) {
    const vehicle_interaction_info* info = vehicle_interaction_info_of(state->owner);
    for (int i = 0; info && i < info->waypoint_count && i < VEHICLE_WAYPOINT_USES_MAX; ++i)
      if (boarding_node_type(&info->waypoints[i]) >= VEHICLE_NODE_ENTER)
        occupant_set_use_state(state, i, WAYPOINT_UNTESTED);
    state->flags |= INTERACTION_OUTER_UNTESTED;
  }
  state->flags |= INTERACTION_RUN_AGAIN;
}

// No way out for a non-player character in an upside-down vehicle: killed, or sent into its
// ragdoll, by design.
void trapped_upside_down(vehicle_interaction_state* state, int index, human* h) {
  if (!follows_player(h) && !is_special_character(h)) {
    human_apply_damage(h, nullptr, -1.0f, 0, nullptr, nullptr, false, false);
    // The damage can itself change or free this entry, so the occupant and its action are checked
    // again. Otherwise a different character could be ejected, or the same one twice.
    if (occupant_character(state, index) == h && state->occupants[index].action != OCCUPANT_ACTION_EJECT)
      vehicle_occupant_eject(state, index, -1);
    return;
  }
  vehicle_occupant_eject(state, index, -1);
}

// Action 6 update: plan the way out.
void way_out_update(vehicle_interaction_state* state, int index) {
  // Planning waits until the claims on the waypoints have been brought up to date; the action is
  // kept, so the next update tries again.
  if (state->flags & INTERACTION_CLAIMS_DIRTY) return;
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  if (!h) return;
  // Planning may end this occupant, so its handle is kept and compared afterwards, before the
  // entry is touched again.
  const object_handle who = o.human;
  if (interaction_plan_exit(state, index)) {
    if (o.human != who || o.action != OCCUPANT_ACTION_BEGIN_LEAVING) return;
    // A dying character keeps its dying state, but still follows the way out.
    if (h->movement_state != HUMAN_ACTION_DYING) human_set_action_state(h, HUMAN_ACTION_STATE_LEAVING, -1, -1.0f);
    o.action = OCCUPANT_ACTION_NONE;
    if (o.state != OCCUPANT_STATE_AT_WAYPOINT && o.state != OCCUPANT_STATE_MOVE)
      vehicle_occupant_begin_moving(state, index);
    return;
  }
  if (o.human != who) return;
  // A player is not refused: without a path it is put directly at an exit spot.
  if (object_is_player(h)) {
    vehicle_occupant_pop_out(state, index);
    return;
  }
  // Up to a tilt of 135 degrees a non-player gives up and turns back to its seat. The mark set
  // here is what vehicle_passenger_cannot_leave reads, and it lasts until human_exit_vehicle
  // clears it for the next attempt.
  if (state->owner->orientation.up.y > UPSIDE_DOWN_UP) {
    human_cancel_vehicle_move(h);
    h->vehicle_ride.could_not_leave = true;
    return;
  }
  trapped_upside_down(state, index, h);
}

// Exit spot step 2: the exit nodes that are not blocked, nearest first, as standing spots.
bool exit_spot_at_nodes(vehicle_interaction_state* state, human* h, vector3* out) {
  vehicle* v = state->owner;
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  struct candidate {
    float d2;
    vector3 position;
  } nodes[VEHICLE_WAYPOINT_USES_MAX];
  int count = 0;
  for (int i = 0; info && i < info->waypoint_count && i < VEHICLE_WAYPOINT_USES_MAX; ++i) {
    if (!boarding_is_exit_type(boarding_node_type(&info->waypoints[i])) ||
        occupant_use_state(state, i) == WAYPOINT_BLOCKED)
      continue;
    matrix33 orientation;
    vector3 position;
    interaction_waypoint_transform(info, v, i, &position, &orientation);
    nodes[count++] = {vector3_distance_squared(position, h->position), position};
  }
  // The stable sort keeps nodes at equal distance in waypoint order, so the same situation gives
  // the same choice.
  std::stable_sort(nodes, nodes + count, [](const candidate& a, const candidate& b) { return a.d2 < b.d2; });
  for (int i = 0; i < count; ++i)
    if (human_find_standing_spot(out, h, 0.0f, &nodes[i].position)) return true;
  return false;
}

// Exit spot step 3: a free spot within 3 m, then 10 m (from the first exit node for tanks).
bool exit_spot_near(vehicle_interaction_state* state, human* h, vector3* out) {
  vehicle* v = state->owner;
  vector3 from = h->position;
  const bool tank = v->info && (v->info->special_vehicle_type == SPECIAL_VEHICLE_TANK ||
                                v->info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK);
  // The narrow search starts at the character itself. Only when it fails is a tank's starting
  // point moved to its first exit node; other vehicles make the wide search from the character
  // too.
  if (human_find_standing_spot(out, h, NEAR_SPOT_RADIUS, &from)) return true;
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  for (int i = 0; tank && info && i < info->waypoint_count; ++i) {
    if (!boarding_is_exit_type(boarding_node_type(&info->waypoints[i]))) continue;
    matrix33 orientation;
    interaction_waypoint_transform(info, v, i, &from, &orientation);
    break;
  }
  return human_find_standing_spot(out, h, FAR_SPOT_RADIUS, &from);
}

// Builds a pure heading, with the height difference dropped. The x part goes first into the arc
// tangent, so heading 0 looks along +z and a spot straight along +x gives a quarter turn. Points
// less than 1 mm apart horizontally have no usable direction and give the fallback.
matrix33 facing_along(const vector3& from, const vector3& to, const matrix33& fallback) {
  vector3 d = to - from;
  d.y = 0.0f;
  if (vector3_length_squared(d) < 1e-6f) return fallback;
  return matrix33_make_euler(0.0f, 0.0f, std::atan2(d.x, d.z));
}

// Action 8 start: back on foot (steps 1 to 8).
void finish_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  o.action = OCCUPANT_ACTION_FINISH_LEAVING;
  human* h = occupant_character(state, index);
  vehicle* v = state->owner;
  if (!h) {
    vehicle_occupant_release(state, index);
    return;
  }
  // Read before the release further down, because the entry and its flags no longer belong to this
  // character after it.
  const bool immediate = (o.exit_flags & EXIT_IMMEDIATE) != 0;
  vehicle_camera_to_human(h);
  h->look_target = OBJECT_HANDLE_NONE;
  // A character tilted more than about 2.5 degrees is stood upright with its heading kept, except
  // with placement 3.
  if (o.placement != 3 && h->orientation.up.y < 0.999f)
    h->set_transform(h->position, matrix33_make_euler(0.0f, 0.0f, matrix33_get_heading(h->orientation)), true);
  object_mark_moved(h, true);
  if (boarding_is_local_player(h)) {
    if (automobile* car = automobile_from_object(v); car && v->model_present)
      automobile_set_ai_handling(car, true, false);
    interface_services_get().hud_vehicle_flags_clear();
    local_player_set_vehicle(OBJECT_HANDLE_NONE);
  }
  h->vehicle_ride.carried = false;
  for (human_bone_anchor& a : h->vehicle_ride.anchors) a.object = OBJECT_HANDLE_NONE;
  // The entry is freed before the character gets its on-foot state, and from here on only h, v and
  // the values saved above describe this exit.
  vehicle_occupant_release(state, index);
  h->vehicle_ride.attachment_pass = false;
  // A dead or ragdolled character keeps its state; setting a walking mode on it would pull it out
  // of that.
  if (!h->is_dead() && !human_is_ragdolled(h)) {
    h->previous_move_mode = h->move_mode;
    h->move_mode = object_is_player(h) ? HUMAN_MODE_DIRECT : HUMAN_MODE_STOPPED;
    human_clear_move_request(h, OBJECT_HANDLE_NONE);
    h->desired_speed = 0.0f;
    human_set_action_state(h, 0, 0, 0.0f);
    // missing: the re-selection of the player's weapon; the holstered weapon stays holstered.
  }
  state->occupants[index].attached = 0;
  human_update_collision_filter(h, true);
  // This counts on the release above having lowered the occupant count, so the flag is cleared
  // only once the last occupant is out.
  if ((v->veh_flags & VEH_F_OCCUPIED) && state->occupant_count == 0) vehicle_clear_interaction_flag(v->handle);
  if (immediate && !h->is_dead()) h->human_flags[2] |= HUMAN_F2_PROXY_RESET;
}

// Action 7's throwing out, once the ragdoll exists.
void throw_out_update(vehicle_interaction_state* state, int index) {
  // Reached directly from vehicle_occupant_eject after the ragdoll was requested, and as the
  // update step of the eject action.
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  if (!h) {
    vehicle_occupant_release(state, index);
    return;
  }
  // A character that got no ragdoll (none free, or no physics) finishes leaving where it is rather
  // than asking again every pass.
  o.exit_flags |= EXIT_IMMEDIATE;
  human_dismount_turret(h);
  human_holster_weapon(h);
  // missing: the ragdoll's bone velocities (x 0.25), the spin of the chassis and the 0.5 m ground
  // rule of the ejection.
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_FINISH_LEAVING);
}

// Action 7 as the table starts it (a ragdoll mode of -1).
void eject_start(vehicle_interaction_state* state, int index) {
  // The action must be cleared first: vehicle_occupant_eject returns at once when it finds the
  // eject action already set, and the character would stay where it is.
  state->occupants[index].action = OCCUPANT_ACTION_NONE;
  vehicle_occupant_eject(state, index, -1);
}

}  // namespace

bool human_may_leave_vehicle(const human* h, const vehicle* v) {
  if (!h || !v) return false;
  if (h->vehicle_held || stays_in_vehicle(h)) return false;
  // missing: the walker's stance record in this test; none is asked for.
  return true;
}

// Gives the occupant index, or -1 when the character is held, in no vehicle or without an entry. A
// null exit_flags asks for an ordinary exit. The index also comes back when leaving was refused or
// the entry has already been released, so it does not prove that the character is on its way out.
int human_exit_vehicle(const uint32_t* exit_flags, human* h) {
  if (!h || h->vehicle_held) return -1;
  h->vehicle_ride.could_not_leave = false;
  vehicle* v = vehicle_from_handle(h->vehicle_handle);
  // A character that is in no vehicle may still hold a claim on one. The claim is cancelled, but
  // the result is still -1 because nobody left.
  if (!v) {
    if (vehicle* claimed = vehicle_from_handle(h->vehicle_claimed)) human_cancel_vehicle_claim(claimed, h);
    return -1;
  }
  vehicle_interaction_state* state = &v->interaction;
  const int index = vehicle_get_seat_index(h, state);
  if (index < 0) return -1;
  vehicle_occupant& o = state->occupants[index];
  if (exit_flags) {
    const uint8_t asked = static_cast<uint8_t>(*exit_flags);
    // Asking again does not restart an exit under way; only an immediate or in-place request gets
    // past this.
    if (o.role == OCCUPANT_LEAVING && !(asked & (EXIT_IMMEDIATE | EXIT_IN_PLACE))) return index;
    // The staggered bit belongs to the entry: the caller can neither set nor clear it. Only the
    // low byte of the request is used.
    o.exit_flags = static_cast<uint8_t>((asked & ~OCCUPANT_EXIT_STAGGERED) | (o.exit_flags & OCCUPANT_EXIT_STAGGERED));
    vehicle_occupant_begin_leaving(state, index, (asked & EXIT_IMMEDIATE) != 0);
  } else {
    o.exit_flags &= OCCUPANT_EXIT_STAGGERED;
    vehicle_occupant_begin_leaving(state, index, false);
  }
  return index;
}

void human_cancel_vehicle_claim(vehicle* v, human* h) {
  const int index = v && h ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0 || v->interaction.occupants[index].role == OCCUPANT_LEAVING) return;
  // Clearing the flags keeps an earlier immediate request from turning this into a pop out.
  v->interaction.occupants[index].exit_flags = 0;
  vehicle_occupant_begin_leaving(&v->interaction, index, false);
  // missing: the vehicle's reservation for a character; nothing to clear.
}

void vehicle_occupant_begin_leaving(vehicle_interaction_state* state, int index, bool immediate) {
  vehicle_occupant* o = occupant_entry(state, index);
  human* h = occupant_character(state, index);
  if (!o || !h || !state->owner) return;
  vehicle* v = state->owner;
  // An exit under way can only be hastened. One that is already being thrown out or finishing is
  // left alone, so that finishing does not start twice.
  if (o->role == OCCUPANT_LEAVING) {
    if (immediate && o->action != OCCUPANT_ACTION_EJECT && o->action != OCCUPANT_ACTION_FINISH_LEAVING) {
      o->exit_flags |= EXIT_IMMEDIATE;
      vehicle_occupant_pop_out(state, index);
    }
    return;
  }
  if (!human_may_leave_vehicle(h, v)) return;
  // An occupant that only holds a claim has nothing to leave: its entry ends with its claims.
  if (o->action == OCCUPANT_ACTION_RESERVED || o->role == OCCUPANT_RESERVED) {
    vehicle_occupant_release(state, index);
    return;
  }
  // Kept for the test near the end, which needs to know what the occupant was doing before it was
  // told to leave.
  const int previous_action = o->action;
  character_starts_leaving(h);
  // This has to come before the role changes to leaving. The ranking inside restarts leaving
  // occupants when the best kind changes, and this one has not begun yet.
  if (o->seat == 0) driver_engine_rules(state, h);
  if ((v->veh_flags & VEH_F_ENGINE_RUNNING) && !(o->exit_flags & EXIT_IMMEDIATE))
    vehicle_object_hooks_get().engine_sounds_stop(v, false, false);
  o->role = OCCUPANT_LEAVING;
  human_dismount_turret(h);
  if (boarding_is_local_player(h)) {
    vehicle_boarding_hooks_get().player_vehicle_left(h, v);
    // The other characters on board may have been acting on the local player's presence, so they
    // are told to plan again.
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
      human* other = occupant_character(state, i);
      if (other && other != h && !object_is_player(other)) vehicle_boarding_hooks_get().ai_replan(other);
    }
  }
  apc_rifle(v, h, o->seat);
  const vehicle_interaction_waypoint* w = boarding_waypoint(v, occupant_current_node(*o));
  // Past a tilt of 120 degrees, the local player on a last-choice seat is thrown out at once and
  // no path is planned.
  if (boarding_is_local_player(h) && v->orientation.up.y < PLAYER_LAST_CHOICE_EJECT_UP && w && w->seat >= 0 &&
      (w->node_flags & VEHICLE_NODE_LAST_CHOICE)) {
    vehicle_occupant_eject(state, index, -1);
    return;
  }
  // An occupant still being put in or getting straight in leaves without a path.
  if (previous_action == OCCUPANT_ACTION_PUT_IN || previous_action == OCCUPANT_ACTION_GET_IN)
    o->exit_flags |= EXIT_IMMEDIATE;
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_BEGIN_LEAVING);
}

// Gives each exit kind a cost and stores the cheapest. For an upright car standing on its wheels,
// the plain exit costs 0, the moving exits 39 and the dive 1 + 39 = 40, so the plain exit wins.
// Driving forward at 15 m/s, the plain exit costs 39, the moving exit 0, its reverse form 1 and
// the dive 39, so the moving exit wins.
void vehicle_rank_exit_kinds(vehicle_interaction_state* state) {
  // The result is reused until the ranked flag is cleared elsewhere; calling this again before
  // that changes nothing.
  if (!state || !state->owner || (state->flags & INTERACTION_EXITS_RANKED)) return;
  state->flags |= INTERACTION_EXITS_RANKED;
  vehicle* v = state->owner;
  // The sums are made in int because adding a step to 255 would wrap in a byte and make a
  // forbidden kind look cheap.
  int cost[VEHICLE_EXIT_COST_KINDS];
  cost[0] = 254;
  for (int k = 1; k < VEHICLE_EXIT_COST_KINDS; ++k) cost[k] = COST_FORBIDDEN;
  const float up = v->orientation.up.y, right = v->orientation.right.y;
  if (up > UPRIGHT_UP)
    cost[VEHICLE_NODE_EXIT] = cost[VEHICLE_NODE_EXIT_MOVING] = cost[VEHICLE_NODE_EXIT_MOVING_REVERSE] = 0;
  if (up < UPSIDE_DOWN_UP) cost[VEHICLE_NODE_EXIT_UPSIDE_DOWN] = 0;
  if (right > ON_SIDE_RIGHT) cost[VEHICLE_NODE_EXIT_ONSIDE_LEFT] = 0;
  if (right < -ON_SIDE_RIGHT) cost[VEHICLE_NODE_EXIT_ONSIDE_RIGHT] = 0;
  cost[VEHICLE_NODE_EXIT_DIVE] = 0;
  vector3 velocity;
  vehicle_get_chassis_velocity(v, &velocity);
  const float s = vector3_length(velocity);
  if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE) {
    if (s >= FAST_EXIT_SPEED) {
      cost[VEHICLE_NODE_EXIT] += COST_STEP;
    } else {
      cost[VEHICLE_NODE_EXIT_MOVING] += COST_STEP;
      cost[VEHICLE_NODE_EXIT_MOVING_REVERSE] += COST_STEP;
      cost[VEHICLE_NODE_EXIT_DIVE] = 1;
    }
  }
  // An upside-down vehicle that still slides faster than 1 m/s does not offer its upside-down
  // exit.
  if (s > 1.0f) cost[VEHICLE_NODE_EXIT_UPSIDE_DOWN] = COST_FORBIDDEN;
  // The cosine of the angle between the motion and the forward axis; a vehicle at rest gets 0 and
  // so neither penalty. Within 45 degrees of forward the reverse exit costs one more, within 45
  // degrees of backward the forward one does, which breaks their tie.
  const float along = s > 0.0f ? vector3_dot(velocity, v->orientation.forward) / s : 0.0f;
  if (along > HEADING_COS) cost[VEHICLE_NODE_EXIT_MOVING_REVERSE] += 1;
  if (along < -HEADING_COS) cost[VEHICLE_NODE_EXIT_MOVING] += 1;
  if (v->veh_flags & VEH_F_STUCK_THROTTLE)
    for (int k = VEHICLE_NODE_EXIT; k <= VEHICLE_NODE_EXIT_ONSIDE_LEFT; ++k) cost[k] += COST_STEP;
  // missing: the ground contact of walkers and flyers; an automobile's ground contact is its wheels
  // touching, any other vehicle counts as on the ground.
  const bool grounded = v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE ||
                        (v->veh_flags & (VEH_F_MOST_WHEELS_TOUCH | VEH_F_EVERY_WHEEL_TOUCHES)) != 0;
  // On the ground the dive is made dear, but a burning vehicle adds only 1. A parked burning car
  // thus has a dive cost of 2, still behind a plain exit at 0.
  if (velocity.y > RISING_FAST || !grounded) {
    for (int k = VEHICLE_NODE_EXIT; k <= VEHICLE_NODE_EXIT_ONSIDE_LEFT; ++k) cost[k] += 1;
  } else {
    cost[VEHICLE_NODE_EXIT_DIVE] += (v->veh_flags & VEH_F_ON_FIRE) ? 1 : COST_STEP;
  }
  if (v->info && vehicle_is_caravan_bus(v->info))
    cost[VEHICLE_NODE_EXIT_DIVE] = std::min(
        {cost[VEHICLE_NODE_EXIT_DIVE], cost[VEHICLE_NODE_EXIT_MOVING], cost[VEHICLE_NODE_EXIT_MOVING_REVERSE]});
  // Only a strictly lower cost replaces the best, so on a tie the kind with the lowest number
  // wins.
  int best = 0;
  for (int k = 0; k < VEHICLE_EXIT_COST_KINDS; ++k) {
    state->exit_costs[k] = static_cast<uint8_t>(std::min(cost[k], static_cast<int>(COST_FORBIDDEN)));
    if (state->exit_costs[k] < state->exit_costs[best]) best = k;
  }
  const int best_kind = best >= VEHICLE_NODE_EXIT ? best : 0;
  // Stopping here when the best kind is unchanged spares occupants already on their way from being
  // sent back to planning.
  if (best_kind == best_exit_kind(state)) return;
  state->flags = static_cast<uint8_t>((state->flags & 0x0f) | (best_kind << INTERACTION_BEST_SHIFT));
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    // Paths planned for the old best kind are dropped by restarting the action. Occupants still
    // beginning to leave will plan with the new costs anyway, and those being thrown out or
    // finishing no longer follow a path.
    const vehicle_occupant& o = state->occupants[i];
    if (o.human != OBJECT_HANDLE_NONE && o.role == OCCUPANT_LEAVING && o.action != OCCUPANT_ACTION_BEGIN_LEAVING &&
        o.action != OCCUPANT_ACTION_EJECT && o.action != OCCUPANT_ACTION_FINISH_LEAVING)
      vehicle_occupant_set_action(state, i, OCCUPANT_ACTION_BEGIN_LEAVING);
  }
}

// Moves the character itself, trying in turn the end of its path, the other exit nodes and the
// surroundings. False means it has not been moved.
bool vehicle_find_exit_spot(vehicle_interaction_state* state, int index) {
  vehicle_occupant* o = occupant_entry(state, index);
  human* h = occupant_character(state, index);
  if (!o || !h || !state->owner) return false;
  vehicle* v = state->owner;
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  const int last = o->path_end >= 0 && o->path_end < VEHICLE_OCCUPANT_PATH_MAX ? o->path[o->path_end] : -1;
  // A place-only node is used exactly as it lies, without asking for a standing spot around it.
  if (last >= 0 && exit_node(v, last) && occupant_use_state(state, last) == WAYPOINT_PLACE_ONLY) {
    vector3 position;
    matrix33 orientation;
    interaction_waypoint_transform(info, v, last, &position, &orientation);
    h->set_transform(position, orientation, true);
    return true;
  }
  const vector3 old = h->position;
  vector3 spot;
  if (exit_spot_at_nodes(state, h, &spot)) {
    h->set_transform(spot, facing_along(old, spot, h->orientation), true);
    return true;
  }
  // An ordinary non-player may only come out at an exit node; the wider search is for players and
  // special characters.
  if (!object_is_player(h) && !is_special_character(h)) return false;
  if (!exit_spot_near(state, h, &spot)) return false;
  const vector3 d = spot - old;
  // The three offsets are added rather than measured as a length: 0.04, 0.03 and 0.02 m make 0.09,
  // below the limit, so the character keeps its heading instead of turning toward a tiny shift.
  const bool moved = std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z) >= SPOT_MOVED;
  h->set_transform(spot, moved ? facing_along(old, spot, h->orientation) : h->orientation, true);
  return true;
}

// Takes the character out without a path. It goes on to finish leaving even when no spot is found,
// in which case it stays at its present position.
void vehicle_occupant_pop_out(vehicle_interaction_state* state, int index) {
  vehicle_occupant* o = occupant_entry(state, index);
  human* h = occupant_character(state, index);
  if (!o || !h || !state->owner) return;
  vehicle* v = state->owner;
  o->role = OCCUPANT_LEAVING;
  h->desired_speed = 0.0f;
  human_set_action_state(h, HUMAN_ACTION_STATE_LEAVING, -1, -1.0f);
  if (human_is_at_outer_node(h))
    o->exit_flags |= EXIT_IN_PLACE;
  else
    o->exit_flags &= static_cast<uint8_t>(~EXIT_IN_PLACE);
  if (o->exit_flags & EXIT_IN_PLACE) {
    float ground = 0.0f;
    const vector3 above = h->position + vector3{0.0f, POP_OUT_RAY_ABOVE, 0.0f};
    // The first ray starts just 4 m up, so a roof or bridge higher than that is not taken for the
    // ground. The long ray from 1000 m is tried only if the first finds nothing, and height 0
    // stands in if both miss.
    if (!exit_ground_below(above, -POP_OUT_RAY_WORLD, &ground) &&
        !exit_ground_below(vector3{h->position.x, POP_OUT_RAY_WORLD, h->position.z}, -POP_OUT_RAY_WORLD, &ground))
      ground = 0.0f;
    // Ground well above the character means it stands below the surface, so it may not stay in
    // place. At height 10.0, ground at 10.4 sends it to the spot search, while ground at 10.2
    // leaves it there.
    if (ground > h->position.y + POP_OUT_GROUND_ABOVE_FEET) o->exit_flags &= static_cast<uint8_t>(~EXIT_IN_PLACE);
  }
  if (!(o->exit_flags & EXIT_IN_PLACE) && vehicle_find_exit_spot(state, index)) {
    // The character takes over the vehicle's speed, so leaving a moving vehicle does not stop it
    // dead in the air.
    vector3 velocity;
    vehicle_get_chassis_velocity(v, &velocity);
    h->velocity = h->move_velocity = velocity;
    h->vehicle_ride.carried = true;
    o->placement = 0;
  }
  if (human_anim_controller(h) && human_anim_action_running(h, BOARDING_ANIM_SLOT)) human_anim_action_finish(h);
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_FINISH_LEAVING);
}

void vehicle_occupant_eject(vehicle_interaction_state* state, int index, int ragdoll_mode) {
  vehicle_occupant* o = occupant_entry(state, index);
  human* h = occupant_character(state, index);
  if (!o || !h || !state->owner) return;
  vehicle* v = state->owner;
  const int next = occupant_path_node(*o, 1);
  const bool dive_next = boarding_node_type(boarding_waypoint(v, next)) == VEHICLE_NODE_EXIT_DIVE;
  // In a vehicle that keeps its occupants, a living character already on its way out is not thrown
  // while the vehicle is intact, unless its next node is a dive exit.
  if (!h->is_dead() && !v->is_dead() && (v->veh_flags & VEH_F_OCCUPANTS_STAY) && o->role == OCCUPANT_LEAVING &&
      !dive_next)
    return;
  if (stays_in_vehicle(h)) return;
  if (o->action == OCCUPANT_ACTION_EJECT || o->action == OCCUPANT_ACTION_FINISH_LEAVING) return;
  const vehicle_interaction_waypoint* seat_w = boarding_waypoint(v, interaction_find_seat_waypoint(o->seat, v));
  // This must look at the role before it is overwritten below, since only an occupant seated in a
  // covered seat counts as thrown from inside.
  if (o->role == OCCUPANT_SEATED && boarding_seat_covered(seat_w)) h->vehicle_ride.ejected_from_inside = true;
  o->moving = 0;
  // Set before the ragdoll is asked for, so that an eject called again from within that request
  // returns at the test above.
  o->action = OCCUPANT_ACTION_EJECT;
  o->role = OCCUPANT_LEAVING;
  vehicle_camera_to_human(h);
  // With placement 0 the character is finished as an ordinary exit and then falls, without the
  // throwing steps below.
  if (o->placement == 0) {
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_FINISH_LEAVING);
    human_enter_ragdoll(h, true, ragdoll_mode);
    return;
  }
  if (human_anim_controller(h) && human_anim_action_running(h, BOARDING_ANIM_SLOT)) human_anim_action_finish(h);
  h->look_target = OBJECT_HANDLE_NONE;
  if (h->movement_state != HUMAN_ACTION_DYING) human_set_action_state(h, HUMAN_ACTION_STATE_LEAVING, 0, 0.0f);
  h->move_velocity = o->velocity;
  h->vehicle_ride.carried = false;
  // Entering the ragdoll may release or change this entry, so the throwing is completed only if
  // the same character is still being ejected.
  const object_handle who = o->human;
  human_enter_ragdoll(h, true, ragdoll_mode);
  if (o->human == who && o->action == OCCUPANT_ACTION_EJECT) throw_out_update(state, index);
}

void human_eject_from_vehicle(human* h, int ragdoll_mode) {
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0) return;
  // Stricter than the test inside vehicle_occupant_eject: here a living character in an intact
  // vehicle of this kind is refused whatever its role or next node.
  if (!h->is_dead() && !v->is_dead() && (v->veh_flags & VEH_F_OCCUPANTS_STAY)) return;
  vehicle_occupant_eject(&v->interaction, index, ragdoll_mode);
}

// Reverses a move under way: one getting in turns to leave, one getting out goes back for the seat
// it wanted. True means only that the character has an entry; a seated occupant, or one that must
// leave, is not changed.
bool human_cancel_vehicle_move(human* h) {
  vehicle* v = h ? vehicle_from_handle(h->vehicle_handle) : nullptr;
  const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
  if (index < 0) return false;
  vehicle_occupant& o = v->interaction.occupants[index];
  if (o.action == OCCUPANT_ACTION_EJECT) return true;
  if (o.role == OCCUPANT_ENTERING) {
    o.exit_flags |= EXIT_IMMEDIATE;
    vehicle_occupant_begin_leaving(&v->interaction, index, false);
  } else if (o.role == OCCUPANT_LEAVING && !o.must_leave) {
    const vehicle_enter_request back{o.wanted_seat, 0, -1, REQUEST_IMMEDIATE};
    o.role = OCCUPANT_ENTERING;
    human_enter_vehicle(h, v, &back);
  }
  return true;
}

void vehicle_occupants_all_out(vehicle* v) {
  if (!v) return;
  vehicle_interaction_state* state = &v->interaction;
  // With a stuck throttle, held and protected characters are let go first, because
  // human_may_leave_vehicle refuses a held one. Those whose behaviour keeps them in the vehicle
  // are passed over here.
  if (v->veh_flags & VEH_F_STUCK_THROTTLE) {
    for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
      human* h = occupant_character(state, i);
      if (!h || stays_in_vehicle(h)) continue;
      h->vehicle_held = 0;
      h->human_flags[0] &= ~HUMAN_F0_PROTECTED;
      vehicle_occupant_begin_leaving(state, i, false);
    }
  }
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    human* h = occupant_character(state, i);
    if (!h) continue;
    // A player already sent out by the first pass is not disturbed, since a second non-immediate
    // request changes nothing.
    if (object_is_player(h))
      vehicle_occupant_begin_leaving(state, i, false);
    else
      vehicle_occupant_yield(state, i, -1);
  }
}

void vehicle_occupants_on_vehicle_gone(vehicle_interaction_state* state) {
  if (!state || !state->owner) return;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    vehicle_occupant& o = state->occupants[i];
    if (o.human == OBJECT_HANDLE_NONE) continue;
    human* h = occupant_character(state, i);
    if (!h) {
      vehicle_occupant_release(state, i);
    } else if (object_is_player(h)) {
      o.exit_flags |= EXIT_IN_PLACE;
      vehicle_occupant_pop_out(state, i);
    } else if (o.role != OCCUPANT_RESERVED) {
      // The entry is released before the character is destroyed, so it does not keep pointing at
      // an object that is going away. A character with only a reservation is not aboard and is not
      // destroyed.
      vehicle_occupant_release(state, i);
      object_destroy(h, &world_main(), false);
    }
  }
  vehicle_interaction_state_init(state, state->owner);
}

void human_leave_vehicle_on_destroy(human* h) {
  if (!h) return;
  // A character may be in one vehicle and hold a claim on another. The list copies both handles at
  // the start, so a release that resets the character's own fields does not change the second
  // step.
  for (object_handle handle : {h->vehicle_handle, h->vehicle_claimed}) {
    vehicle* v = vehicle_from_handle(handle);
    const int index = v ? vehicle_get_seat_index(h, &v->interaction) : -1;
    if (index >= 0) vehicle_occupant_release(&v->interaction, index);
  }
}

bool human_unstick_into_vehicle(human* h, vehicle* v) {
  if (!h) return false;
  vector3 centre;
  human_get_center_point(h, &centre);
  if (!v) v = vehicle_from_handle(vehicle_find_nearest_reachable(centre, UNSTICK_RADIUS));
  if (!v || v->is_being_destroyed()) return false;
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  const int seat = interaction_find_free_seat_near(info, v, centre, UNSTICK_SEAT_DISTANCE);
  if (seat < 0) return false;
  // A ragdolled character may take whatever free seat was found. One on its feet is accepted only
  // at a covered plain or seat node, since otherwise it would not be stuck inside a body.
  if (human_is_ragdolled(h)) {
    human_exit_ragdoll(h, false);
  } else {
    const vehicle_interaction_waypoint* w = boarding_waypoint(v, interaction_find_seat_waypoint(seat, v));
    const int type = boarding_node_type(w);
    if (!w || (type != VEHICLE_NODE_PLAIN && type != VEHICLE_NODE_SEAT) || !boarding_seat_covered(w)) return false;
  }
  const vehicle_enter_request request{seat, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
  if (!human_enter_vehicle(h, v, &request)) return false;
  if (object_is_player(h)) {
    // A player may keep seat 0, or also seat 1 when the vehicle has attachments. Without
    // attachments, landing in seat 1 exceeds the limit of 0 and the player is put out at once,
    // which moves it from the stuck place to an exit spot.
    const int highest = v->attachment_count > 0 ? 1 : 0;
    if ((v->veh_flags & VEH_F_UNSTICK_PUTS_OUT) || v->is_dead() || seat > highest) {
      const uint32_t flags = EXIT_IMMEDIATE;
      human_exit_vehicle(&flags, h);
    }
  } else {
    vehicle_boarding_hooks_get().ai_replan(h);
  }
  return true;
}

bool vehicle_passenger_cannot_leave(const vehicle* v) {
  if (!v) return false;
  bool cannot = false;
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    const vehicle_occupant& o = v->interaction.occupants[i];
    const human* h = occupant_character(&v->interaction, i);
    if (!h || o.seat == 0) continue;
    // One passenger still on the way out settles the answer as false, even if others have failed.
    // Seat 0 is not counted, and with no passengers the answer is false too.
    if (h->movement_state == HUMAN_ACTION_STATE_LEAVING) return false;
    cannot = cannot || h->vehicle_ride.could_not_leave;
  }
  return cannot;
}

void leaving_register_rows() {
  occupant_step_row* actions = vehicle_occupant_action_rows();
  // These rows must be in the table before an occupant is given one of the three actions.
  // Finishing has no update because its start does all the work.
  actions[OCCUPANT_ACTION_BEGIN_LEAVING] = {way_out_start, way_out_update};
  actions[OCCUPANT_ACTION_EJECT] = {eject_start, throw_out_update};
  actions[OCCUPANT_ACTION_FINISH_LEAVING] = {finish_start, nullptr};
}
