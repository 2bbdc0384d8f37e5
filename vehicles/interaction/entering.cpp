/*
 * Brings a character from a boarding request to the point where the seated action takes over.
 * human_enter_vehicle finds or acquires an occupant entry, settles the seat, then starts either
 * the approach, which plans a path and walks to the entry node, or the get-in action, which places
 * the character on the seat's waypoint. The start and update functions are reached through the
 * rows registered at the end. All of them work on the vehicle's one interaction state, and while
 * INTERACTION_CLAIMS_DIRTY is set there, planning and placing wait.
 */
#include "vehicles/interaction/entering.h"

#include <algorithm>
#include <cmath>

#include "app/gameflow.h"
#include "base/message.h"
#include "camera/camera_controller.h"
#include "characters/human_anim.h"
#include "characters/human_collision.h"
#include "characters/human_cover.h"
#include "characters/human_movement.h"
#include "characters/human_queries.h"
#include "characters/human_ragdoll.h"
#include "characters/human_weapons.h"
#include "characters/teams.h"
#include "services/interface_services.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/interaction_hooks.h"
#include "vehicles/interaction/interaction_paths.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/riding.h"
#include "vehicles/tables/vehicle_tables.h"
#include "world/object_moved.h"
#include "world/script_event_ids.h"

namespace {

constexpr int32_t ENTRY_REPLAN_MS = 500;
constexpr float ENTRY_CAMERA_BLEND = 0.7f;
constexpr float WALK_SPEED = 1.4f;  // m/s, the character's walk to the entry node
// The _SQ limits are compared with squared distances: 0.25 is 0.5 m, 1.0 is 1 m and 2.25 is 1.5 m.
constexpr float WALK_ATTACH_SQ = 0.25f;
constexpr float WALK_STOPPED_SPEED = 1.1f;
constexpr float WALK_STOPPED_NEAR_SQ = 1.0f;
constexpr float WALK_BLOCKED_STOP_SQ = 2.25f;
constexpr float WALK_GIVE_UP_SQ = 36.0f;  // 6 m from the vehicle's box
constexpr float CORNER_MIN_DISTANCE = 1.0f;
// ON_FACE, NEAR_CENTRE and FACE_MARGIN are fractions of the box's half extents, where 0 is the
// centre and 1 a face, so they hold for any vehicle size.
constexpr float ON_FACE = 0.97f;
constexpr float NEAR_CENTRE = 0.3f;
constexpr float FACE_MARGIN = 0.08f;
constexpr float CORNER_GROWTH = 0.5f;
constexpr float BLOCKED_BACK = 0.6f;
constexpr float BLOCKED_OUT = 0.5f;
constexpr float MOVER_NEAR_SQ = 1.0f;
constexpr uint8_t REQUEST_RESTARTED = 0x02;  // action 3 restarted once for a missing node
constexpr int MOVE_MODE_TAKE_OFF = 4;
constexpr int MOVE_MODE_AIRBORNE = 5;

// Zero counts as positive, so a corner or a side offset built from the sign never collapses to the
// centre line.
float entry_sign(float x) { return x >= 0.0f ? 1.0f : -1.0f; }

// Ends an entry that cannot go on: a fresh or reserved one is released, a boarding one leaves at once.
void give_up_entry(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  // In these two roles human_enter_vehicle has not yet set the character's vehicle handle for this
  // entry, so the entry is released without a leaving sequence.
  if (o.role == OCCUPANT_NONE || o.role == OCCUPANT_RESERVED) {
    vehicle_occupant_release(state, index);
    return;
  }
  o.exit_flags |= EXIT_IMMEDIATE;
  vehicle_occupant_begin_leaving(state, index, true);
}

// Step 10: unfriendly characters still on their way in are sent away.
void turn_away_hostiles(vehicle_interaction_state* state, int index, human* h) {
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    vehicle_occupant& o = state->occupants[i];
    human* other = occupant_character(state, i);
    if (i == index || !other) continue;
    // A walking occupant has to be recognised by its state, because approach_update clears the
    // approach action once a path is planned.
    const bool on_way_in = o.action == OCCUPANT_ACTION_RESERVED || o.action == OCCUPANT_ACTION_APPROACH ||
                           o.state == OCCUPANT_STATE_WALK_TO_ENTRY;
    if (!on_way_in || !objects_are_unfriendly(h, other)) continue;
    o.exit_flags |= EXIT_IMMEDIATE | EXIT_IN_PLACE;
    vehicle_occupant_begin_leaving(state, i, true);
  }
}

// Step 11: the local player's camera and cover as he starts boarding.
void player_starts_boarding(vehicle* v, human* h) {
  vehicle_interaction_hooks_get().script_event(SCRIPT_EVENT_PLAYER_ENTERS_VEHICLE, v->handle);
  h->move_input = vector2{};
  if (h->movement_state == HUMAN_ACTION_STATE_COVER) human_leave_cover(h);
  // The zoom of the player (scope and fine aim) is the player controls' and ends there when the
  // vehicle group takes over; only the camera's blend starts here.
  camera_start_blend(ENTRY_CAMERA_BLEND, true);
}

// Step 5: a leaving occupant in a move is turned back only while its exit is not certain.
bool leaving_can_turn_back(vehicle_interaction_state* state, const vehicle_occupant& o) {
  if (o.state != OCCUPANT_STATE_MOVE) return true;
  const int current = occupant_current_node(o);
  if (current < 0) return false;
  // With path_end 3, path_pos 2 is the move onto the last node. Any earlier move can still be
  // turned back; this one cannot when the last node is an exit type and its probe returns false.
  const bool onto_last = o.path_end >= 0 && o.path_pos + 1 == o.path_end;
  if (!onto_last) return true;
  const int last = o.path[o.path_end];
  return !(boarding_is_exit_type(boarding_node_type(boarding_waypoint(state->owner, last))) &&
           !interaction_probe_outer_node(state, last));
}

// Step 13: the way in: straight in for a forced request, the approach, or put in without
// animation while the vehicle or the character is not streamed in.
bool start_way_in(vehicle_interaction_state* state, int index, human* h, uint8_t flags) {
  vehicle* v = state->owner;
  vehicle_occupant& o = state->occupants[index];
  if (v->model_present && boarding_character_streamed(h)) {
    // Start and update of the get-in action run in this one call, so the character can be seated
    // before human_enter_vehicle returns. The action is tested in between because get_in_start may
    // give up or go straight to seated.
    if (flags & REQUEST_FORCED) {
      if (o.role != OCCUPANT_ENTERING) return false;
      vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
      if (o.action == OCCUPANT_ACTION_GET_IN) vehicle_occupant_update_action(state, index);
      return true;
    }
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_APPROACH);
    if (boarding_is_local_player(h)) interface_services_get().vehicle_target_marker_remove(v->handle);
    return true;
  }
  // The flag stays on the entry for later: when put_in_update starts the get-in action,
  // get_in_start sees it and takes a free seat node at once.
  o.request_flags |= REQUEST_FORCED;
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_PUT_IN);
  return true;
}

// The occupant's entry node (the first node of its path), -1 without one.
int entry_node(const vehicle_occupant& o) { return o.path_end >= 0 ? o.path[0] : -1; }

vector3 waypoint_position(vehicle* v, int waypoint) {
  vector3 position;
  matrix33 orientation;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, waypoint, &position, &orientation);
  return position;
}

// Corner steering (steps 1 to 4): the point the character heads for so that it goes round the
// vehicle's box (grown by 0.5 m) when the node lies on another face; false when it walks straight.
bool corner_point(vehicle* v, const vector3& node, const vector3& character, vector3* out) {
  vector3 min, max;
  v->get_bbox_with_parts(&min, &max);
  // The centre lies on the box's floor. The height hardly matters, since the walk uses only x and
  // z of the point and takes its height from the node.
  const vector3 centre{(min.x + max.x) * 0.5f, min.y, (min.z + max.z) * 0.5f};
  // The 0.01 minimum keeps the divisions below finite for a box without width or depth.
  const float hx = std::max((max.x - min.x) * 0.5f, 0.01f), hz = std::max((max.z - min.z) * 0.5f, 0.01f);
  const vector3 pn = vector3_unrotated(node - v->position, v->orientation) - centre;
  const vector3 pc = vector3_unrotated(character - v->position, v->orientation) - centre;
  // Positions become box coordinates from -1 to 1, and whatever lies beyond a face is clamped onto
  // it: with hx 1, a node at x 1.3 gives px 1.
  float px = std::clamp(pn.x / hx, -1.0f, 1.0f), pz = std::clamp(pn.z / hz, -1.0f, 1.0f);
  float cx = std::clamp(pc.x / hx, -1.0f, 1.0f), cz = std::clamp(pc.z / hz, -1.0f, 1.0f);
  const bool node_on_x = std::fabs(px) > std::fabs(pz);
  const float along = node_on_x ? cx * entry_sign(px) : cz * entry_sign(pz);
  // along is the character's coordinate towards the node's face, so above 0.97 it is already on
  // that side and walks straight. A sum below 0.3 puts it near the box's centre, where there is no
  // corner to go round.
  if (along > ON_FACE || std::fabs(cx) + std::fabs(cz) < NEAR_CENTRE) return false;
  // The character is on the face opposite the node. Zeroing px makes it keep its own x side and
  // first reach the end of that face: node (1, 0.2) and character (-1, 0.3) sum to (-1, 0.5), the
  // -x, +z corner.
  if (node_on_x && std::fabs(cx) - std::fabs(cz) > FACE_MARGIN) {
    px = 0.0f;
    if (cx * pn.x >= 0.0f) return false;
  } else if (!node_on_x && std::fabs(cx) - std::fabs(cz) < -FACE_MARGIN) {
    pz = 0.0f;
    if (cz * pn.z >= 0.0f) return false;
  } else if (std::fabs(cx) >= 1.0f && std::fabs(cz) >= 1.0f) {
    // The character is out at a corner. Dropping its coordinate on the node's main axis sends it
    // along to the next corner: from (-1, 1) with the node at (1, 0.2), cx becomes 0 and the sums
    // (1, 1.2) pick +x, +z.
    if (std::fabs(pz) < std::fabs(px))
      cx = 0.0f;
    else
      cz = 0.0f;
  }
  // The signs of the sums choose the corner. A node at (1, 0.2) and a character at (0.1, -1) give
  // (1.1, -0.8), so it heads for +x, -z; once there its cx is 1 and the next call lets it walk
  // straight.
  const vector3 local{entry_sign(cx + px) * (hx + CORNER_GROWTH), 0.0f, entry_sign(cz + pz) * (hz + CORNER_GROWTH)};
  *out = vector3_to_world(local + centre, v->position, v->orientation);
  return true;
}

// Whether the entry node is blocked for this occupant: the node after it owned by another, or
// another occupant making a move within 1 m of the approach point.
bool entry_blocked(vehicle_interaction_state* state, int index, const vector3& point) {
  const vehicle_occupant& o = state->occupants[index];
  const int after = o.path_end >= 1 ? o.path[1] : -1;
  if (after >= 0 && after < VEHICLE_WAYPOINT_USES_MAX) {
    // Owners are stored as occupant index plus one, with 0 for nobody, so occupant 0 owns a node
    // marked 1.
    const int owner = waypoint_use_owner(state->waypoint_uses[after]);
    if (owner != 0 && owner != index + 1) return true;
  }
  for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i) {
    const human* other = occupant_character(state, i);
    if (i != index && other && state->occupants[i].state == OCCUPANT_STATE_MOVE &&
        vector3_distance_squared(other->position, point) < MOVER_NEAR_SQ)
      return true;
  }
  return false;
}

// The character's squared distance to the vehicle's box (horizontal).
float box_distance_squared(vehicle* v, const vector3& point) {
  vector3 min, max;
  v->get_bbox_with_parts(&min, &max);
  const vector3 local = vector3_unrotated(point - v->position, v->orientation);
  // The clamp finds the nearest point of the box, so the difference is 0 inside it; a local x of 3
  // against a max.x of 1 gives 2.
  const float dx = local.x - std::clamp(local.x, min.x, max.x);
  const float dz = local.z - std::clamp(local.z, min.z, max.z);
  return dx * dx + dz * dz;
}

// Attaches the character at the entry node and starts standing there (state 2).
void attach_at_entry(vehicle_interaction_state* state, int index, human* h, int node) {
  vehicle_occupant& o = state->occupants[index];
  o.path_pos = 0;
  // Both ends are the same node because the character stands there and is not between two nodes.
  o.from_waypoint = o.to_waypoint = static_cast<int8_t>(node);
  o.placement = 2;
  o.attached = 1;
  o.request_flags |= REQUEST_ON_ENTRY;
  // The first step along the path gets the full step time, not what is left of the walk's re-plan
  // timer (which would send the character straight in while its door still opens).
  timestamp_set(o.timer, INTERACTION_STEP_MS);
  h->vehicle_ride.walking_to_vehicle = false;
  human_set_action_state(h, HUMAN_ACTION_STATE_AT_ENTRY, 0, 0.0f);
  human_update_collision_filter(h, true);
  vehicle_occupant_set_state(state, index, OCCUPANT_STATE_AT_WAYPOINT);
}

// ---- the action rows ----

void reserved_start(vehicle_interaction_state* state, int index) {
  state->occupants[index].action = OCCUPANT_ACTION_RESERVED;
}

void approach_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  o.role = OCCUPANT_ENTERING;
  o.action = OCCUPANT_ACTION_APPROACH;
  // The first approach marks every tracked outer node as untested. While the flag is up, another
  // occupant's approach leaves the marks alone, so probe results already gathered are not thrown
  // away.
  if (!(state->flags & INTERACTION_OUTER_UNTESTED)) {
    const vehicle_interaction_info* info = vehicle_interaction_info_of(state->owner);
    for (int i = 0; info && i < info->waypoint_count && i < VEHICLE_WAYPOINT_USES_MAX; ++i)
      if (boarding_node_type(&info->waypoints[i]) >= VEHICLE_NODE_ENTER)
        occupant_set_use_state(state, i, WAYPOINT_UNTESTED);
    state->flags |= INTERACTION_OUTER_UNTESTED;
  }
  // The role is already OCCUPANT_ENTERING here, so a give-up inside the get-in action goes through
  // leaving instead of a plain release.
  if (o.request_flags & REQUEST_IMMEDIATE) {
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
    return;
  }
  state->flags |= INTERACTION_RUN_AGAIN;
}

// Tries the ways in by falling preference: a planned path, then for the local player the get-in
// action without a walk, then for an any-seat occupant another seat, and at last giving up.
void approach_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  if (!h) return;
  if (o.request_flags & REQUEST_IMMEDIATE) {
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
    return;
  }
  // Planning against unsettled claims could pick a node that is about to go to another occupant,
  // so this update waits.
  if (state->flags & INTERACTION_CLAIMS_DIRTY) return;
  if (interaction_plan_entry(state, index, o.claimed_seat)) {
    // The action is cleared only if it is still the approach, so one set during planning is kept.
    if (o.action == OCCUPANT_ACTION_APPROACH) o.action = OCCUPANT_ACTION_NONE;
    if (o.state == OCCUPANT_STATE_IDLE) vehicle_occupant_begin_moving(state, index);
    return;
  }
  // The local player does not lose his boarding for want of a path; he is put on the seat's
  // waypoint instead.
  if (boarding_is_local_player(h)) {
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
    return;
  }
  const int refused = o.claimed_seat;
  vehicle_seat_claim(state, index, refused, SEAT_REFUSE);
  // After a successful choice the approach action stays, and the next update plans a path to the
  // new seat. An occupant who asked for one particular seat has no such second try.
  if (o.any_seat && vehicle_choose_seat(state, index)) return;
  give_up_entry(state, index);
}

void get_in_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  if (!h) return;
  vehicle* v = state->owner;
  // The result is ignored on purpose: it is also false when an any-seat occupant finds nothing
  // better but keeps its seat. claimed_seat below is what tells whether there is a seat.
  vehicle_choose_seat(state, index);
  const int seat_waypoint = interaction_find_seat_waypoint(o.claimed_seat, v);
  if (o.claimed_seat < 0 || seat_waypoint < 0) {
    give_up_entry(state, index);
    return;
  }
  // From here on the entry stays immediate, so if it falls back to the approach, approach_start
  // and approach_update send it here again instead of letting it walk.
  o.request_flags |= REQUEST_IMMEDIATE;
  o.action = OCCUPANT_ACTION_GET_IN;
  o.state = OCCUPANT_STATE_IDLE;
  // The character already stands on the seat's node, so no path or placement is needed.
  if (occupant_current_node(o) == seat_waypoint) {
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_SEATED);
    return;
  }
  o.placement = 1;
  human_set_action_state(h, HUMAN_ACTION_SEATED, 0, 0.0f);
  h->desired_speed = 0.0f;
  human_update_collision_filter(h, true);
  // The player's inventory overlay closes through the equipment services when the vehicle group
  // takes over; the weapon is holstered here.
  human_holster_weapon(h);
  if (human_anim_controller(h) && human_anim_action_running(h, BOARDING_ANIM_SLOT)) human_anim_action_finish(h);
  interaction_give_up_claims(state, index);
  if (o.door_use >= 0) o.door_use = -1;
  // The old path is wiped and replaced by one holding only the seat's node. path_pos -1 leaves
  // that node one step ahead, which is where get_in_update looks for it and then advances path_pos
  // to 0.
  for (int8_t& node : o.path) node = -1;
  o.path[0] = static_cast<int8_t>(seat_waypoint);
  o.path_pos = -1;
  o.path_end = 0;
  o.moving = 0;
  // A forced entry takes an unowned node now, so the update that may follow in the same call can
  // finish. Any other entry marks the claims dirty and waits for them to be settled.
  if ((o.request_flags & REQUEST_FORCED) && waypoint_use_owner(state->waypoint_uses[seat_waypoint]) == 0)
    interaction_take_node(state, index, seat_waypoint);
  else
    state->flags |= INTERACTION_CLAIMS_DIRTY;
  state->flags |= INTERACTION_RUN_AGAIN;
}

void get_in_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  if (!h) return;
  vehicle* v = state->owner;
  const int next = occupant_path_node(o, 1);
  // No node ahead means the path was lost. The action is restarted once to rebuild it, and a
  // second loss gives the entry up, which keeps the two functions from restarting each other for
  // ever.
  if (next < 0) {
    if (o.request_flags & REQUEST_RESTARTED) {
      give_up_entry(state, index);
      return;
    }
    // get_in_start only adds to the request flags, so this mark survives the restart.
    o.request_flags |= REQUEST_RESTARTED;
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
    return;
  }
  // The character waits while it is ragdolled, the node is held or claims are unsettled. Setting
  // the flag again keeps the claims due for settling, and a later update repeats the test.
  if (human_is_ragdolled(h) || !interaction_node_free_for(state, next, index) ||
      (state->flags & INTERACTION_CLAIMS_DIRTY)) {
    state->flags |= INTERACTION_CLAIMS_DIRTY;
    return;
  }
  ++o.path_pos;
  o.from_waypoint = o.to_waypoint = static_cast<int8_t>(next);
  vehicle_clear_doorway_bodies(state, next);
  vector3 position;
  matrix33 orientation;
  interaction_waypoint_transform(vehicle_interaction_info_of(v), v, next, &position, &orientation);
  vector3 velocity;
  // The character is placed with the chassis's velocity so that it moves along with a vehicle
  // already under way.
  if (h->controller) vehicle_get_chassis_velocity(v, &velocity);
  boarding_place_character(h, position, orientation, velocity);
  h->vehicle_ride.walking_to_vehicle = false;
  // The restart allowance belongs to one attempt; clearing it here gives a later get-in its own.
  o.request_flags &= static_cast<uint8_t>(~REQUEST_RESTARTED);
  o.ride_anim = -1;
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_SEATED);
}

// Puts the character into the seated action state without placing it on a node. The placing is
// left to the get-in action, which put_in_update starts.
void put_in_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant* entry = occupant_entry(state, index);
  if (!entry) return;
  vehicle_occupant& o = *entry;
  human* h = occupant_character(state, index);
  o.action = OCCUPANT_ACTION_PUT_IN;
  o.placement = 1;
  if (!h) return;
  human_set_action_state(h, HUMAN_ACTION_SEATED, 0, 0.0f);
  h->desired_speed = 0.0f;
  object_mark_moved(h, true);
  human_update_collision_filter(h, true);
}

void put_in_update(vehicle_interaction_state* state, int index) {
  // Until the vehicle's model is present this returns every time and the action stays. After that
  // the get-in start and its update run in one call, as for a forced request.
  if (!state->owner->model_present) return;
  vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
  if (state->occupants[index].action == OCCUPANT_ACTION_GET_IN) vehicle_occupant_update_action(state, index);
}

// ---- state 1: walking to the entry node ----

void walk_start(vehicle_interaction_state* state, int index) {
  vehicle_occupant* entry = occupant_entry(state, index);
  if (!entry) return;
  vehicle_occupant& o = *entry;
  human* h = occupant_character(state, index);
  o.state = OCCUPANT_STATE_WALK_TO_ENTRY;
  if (!h) return;
  h->look_target = OBJECT_HANDLE_NONE;
  timestamp_set(o.timer, ENTRY_REPLAN_MS);
  human_set_action_state(h, HUMAN_ACTION_STATE_WALK_TO_VEHICLE, 0, WALK_SPEED);
  // walk_update takes its speed from this value. Zero therefore reads as standing still, and a
  // character that starts within 1 m of an unblocked entry node attaches on the first update.
  o.velocity = vector3{};
  // The walk is steered here (below), in the vehicle's frame, rather than by a navigation path:
  // the human's own movement stands still while its vehicle handle is set.
  // missing: the navigation path to a node farther than 1 m and its keeping rules.
  h->vehicle_ride.walking_to_vehicle = h->standing.object != state->owner->handle;
}

// Every 500 ms while claims are clean the way in is planned again.
bool walk_replan(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  // True tells walk_update to go on with this frame's step; false means the action or state was
  // just changed and it must stop.
  if (!timestamp_elapsed(o.timer) || (state->flags & INTERACTION_CLAIMS_DIRTY)) return true;
  timestamp_set(o.timer, ENTRY_REPLAN_MS);
  // Planning may rewrite the path, so the old entry node is kept for the comparison below.
  const int first = entry_node(o);
  if (!interaction_plan_entry(state, index, o.claimed_seat)) {
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_APPROACH);
    return false;
  }
  // A different entry node restarts the walk state, which also resets the timer and the stored
  // velocity.
  if (entry_node(o) != first) {
    vehicle_occupant_set_state(state, index, OCCUPANT_STATE_WALK_TO_ENTRY);
    return false;
  }
  return true;
}

// Does one frame of the walk in a fixed order: give up when too far off, pick the point to head
// for, turn back when blocked close by, attach when near enough, plan again if due, and only then
// move. The early exits leave the entry in another state, so nothing after them may run.
void walk_update(vehicle_interaction_state* state, int index) {
  vehicle_occupant& o = state->occupants[index];
  human* h = occupant_character(state, index);
  vehicle* v = state->owner;
  const int node = entry_node(o);
  if (!h || node < 0) return;
  // This ends the walk when the vehicle drives away from the character. Flyers have no such limit.
  if (v->subtype != VEHICLE_SUBTYPE_FLYER && box_distance_squared(v, h->position) > WALK_GIVE_UP_SQ) {
    h->desired_speed = 0.0f;
    o.exit_flags |= EXIT_IMMEDIATE | EXIT_IN_PLACE;
    vehicle_occupant_begin_leaving(state, index, true);
    return;
  }
  const vector3 target = waypoint_position(v, node);
  vector3 point = target;
  const float d2 = vector3_distance_squared(h->position, target);
  // Going round the box applies only beyond 1 m from the node. It is skipped for a character in
  // path mode, one standing on this vehicle, and raiders, all of which head straight for the node.
  const bool corner = d2 > CORNER_MIN_DISTANCE * CORNER_MIN_DISTANCE && h->move_mode != HUMAN_MODE_PATH &&
                      h->standing.object != v->handle && !(v->info && vehicle_is_raider(v->info)) &&
                      corner_point(v, target, h->position, &point);
  const int owner = node < VEHICLE_WAYPOINT_USES_MAX ? waypoint_use_owner(state->waypoint_uses[node]) : 0;
  const bool blocked = entry_blocked(state, index, target);
  // The node is not yet this occupant's to use, so it aims for a waiting point 0.6 m behind and
  // 0.5 m outward of the node. While still rounding a corner it keeps to the corner instead.
  if (!corner && (blocked || owner != index + 1 || (state->flags & INTERACTION_CLAIMS_DIRTY))) {
    // If another entering occupant owns the node, the aim stays on the node itself. owner is
    // one-based, hence the minus one, and the test for 0 before it keeps the index from becoming
    // -1.
    const bool entering_owner =
        owner != 0 && owner != index + 1 && state->occupants[owner - 1].role == OCCUPANT_ENTERING;
    if (!entering_owner) {
      // The sign of the node's x in the vehicle's frame makes the offset point away from the body
      // on either side.
      const float side = entry_sign(vector3_unrotated(target - v->position, v->orientation).x);
      point = target - v->orientation.forward * BLOCKED_BACK + v->orientation.right * (BLOCKED_OUT * side);
    }
  }
  if (blocked && d2 < WALK_BLOCKED_STOP_SQ) {
    h->desired_speed = 0.0f;
    occupant_set_use_state(state, node, WAYPOINT_REFUSED);
    // The timer is started only when none is running, so repeated refusals do not keep pushing the
    // refresh back.
    if (!timestamp_valid(state->refresh_time)) timestamp_set(state->refresh_time, INTERACTION_REFRESH_MS);
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_APPROACH);
    return;
  }
  // The walk moves the character itself (its own movement stands still while it boards), so its
  // speed is the one the walk gave it last frame.
  const float speed = vector3_length(o.velocity);
  if (!blocked && (d2 < WALK_ATTACH_SQ || (speed < WALK_STOPPED_SPEED && d2 < WALK_STOPPED_NEAR_SQ))) {
    attach_at_entry(state, index, h, node);
    return;
  }
  // On false the entry node or the action may have changed, so node, target and point are out of
  // date and must not be used for a step.
  if (!walk_replan(state, index)) return;
  // One frame of walking towards the point (the node at the end), facing where it goes.
  vector3 step = point - h->position;
  step.y = 0.0f;
  const float length = vector3_length(step);
  const float reach = WALK_SPEED * BOARDING_FRAME_SECONDS;
  // Within one step's reach the character lands exactly on the point instead of overshooting it.
  // The division is reached only when length exceeds reach, so it is never by zero.
  vector3 next = length > reach ? h->position + step * (reach / length) : vector3{point.x, h->position.y, point.z};
  // The height closes in step with the distance left: a reach of 0.02 m with 2 m to go takes up a
  // hundredth of the height difference. The inner max keeps the ratio at 1 or less when the node
  // is nearer than one step.
  next.y += (target.y - h->position.y) * std::min(1.0f, reach / std::max(std::sqrt(d2), reach));
  // A step this short has no usable direction, so the character keeps the way it faces.
  const matrix33 facing = length > 1e-4f ? matrix33_make_euler(0.0f, 0.0f, std::atan2(step.x, step.z)) : h->orientation;
  const vector3 velocity = (next - h->position) * (1.0f / BOARDING_FRAME_SECONDS);
  boarding_place_character(h, next, facing, velocity);
  o.velocity = velocity;
}

}  // namespace

// human_enter_vehicle asks this only for requests without REQUEST_FORCED, so a forced one can
// board even while airborne or carrying something.
bool human_can_start_boarding(human* h) {
  if (!h || human_is_ragdolled(h) || h->carried_object != OBJECT_HANDLE_NONE) return false;
  // MINIMAL: the multiplayer lobby subsystem: the match's second flag; a multiplayer match allows
  // modes 4 and 5.
  if (game_is_multiplayer()) return true;
  return h->move_mode != MOVE_MODE_TAKE_OFF && h->move_mode != MOVE_MODE_AIRBORNE;
}

// Returns true when the wanted seat is already held or a claim succeeds. False does not mean the
// occupant has no seat: an any-seat occupant that finds nothing better keeps its old claim, so
// callers look at claimed_seat as well.
bool vehicle_choose_seat(vehicle_interaction_state* state, int index) {
  vehicle_occupant* o = occupant_entry(state, index);
  vehicle* v = state ? state->owner : nullptr;
  if (!o || !v) return false;
  bool held[VEHICLE_SEAT_KEYS] = {};
  for (const vehicle_occupant& other : state->occupants)
    if (other.human != OBJECT_HANDLE_NONE && other.claimed_seat >= 0 && other.claimed_seat < VEHICLE_SEAT_KEYS)
      held[other.claimed_seat] = true;
  const vehicle_interaction_info* info = vehicle_interaction_info_of(v);
  for (int i = 0; info && i < info->waypoint_count && i < VEHICLE_WAYPOINT_USES_MAX; ++i) {
    const int seat = info->waypoints[i].seat;
    if (seat < 0 || seat >= VEHICLE_SEAT_KEYS) continue;
    // Waypoint marks are brought in line with the occupants' claims first. Only a claimed mark is
    // turned back to free, so refused and untested marks survive.
    if (held[seat])
      occupant_set_use_state(state, i, WAYPOINT_CLAIMED);
    else if (occupant_use_state(state, i) == WAYPOINT_CLAIMED)
      occupant_set_use_state(state, i, WAYPOINT_FREE);
  }
  if (!o->any_seat) {
    if (o->wanted_seat >= 0 && o->wanted_seat == o->claimed_seat) return true;
    return vehicle_seat_claim(state, index, o->wanted_seat, SEAT_CLAIM);
  }
  const int count = info ? std::min(info->seat_count, VEHICLE_SEAT_KEYS) : 1;
  // Only keys below the held one are tried, so a change always goes to a lower key: holding 2
  // tries 0 and 1, and holding 0 tries none. Without a claim every key up to the count is tried.
  const int below = o->claimed_seat >= 0 ? std::min(o->claimed_seat, count) : count;
  for (int seat = 0; seat < below; ++seat)
    if (vehicle_seat_claim(state, index, seat, SEAT_CLAIM)) return true;
  return false;
}

bool human_enter_vehicle(human* h, vehicle* v, const vehicle_enter_request* request) {
  if (!h || !v || !request) return false;
  const bool forced = (request->flags & REQUEST_FORCED) != 0;
  if (!forced && !human_can_start_boarding(h)) return false;
  vehicle_interaction_state* state = &v->interaction;
  if (v->is_being_destroyed() || h->is_being_destroyed() || state->owner != v) return false;
  // A character tied to another vehicle is refused; one tied to this vehicle may ask again, for
  // instance to change seats.
  if (h->vehicle_handle != OBJECT_HANDLE_NONE && h->vehicle_handle != v->handle) return false;
  int index = vehicle_get_seat_index(h, state);
  int claimed = request->claimed_seat;
  if (index >= 0) {
    vehicle_occupant& o = state->occupants[index];
    if (o.claimed_seat == request->seat) {
      // Asking again for the seat already claimed, now with the immediate flag, cuts a walk short
      // and gets the character in at once.
      if (o.role == OCCUPANT_ENTERING && (request->flags & REQUEST_IMMEDIATE) &&
          !(o.request_flags & REQUEST_IMMEDIATE)) {
        o.request_flags |= REQUEST_IMMEDIATE;
        vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
        if (o.action == OCCUPANT_ACTION_GET_IN) vehicle_occupant_update_action(state, index);
        return true;
      }
      if (o.role == OCCUPANT_SEATED) return true;
    }
    // An existing entry's own claim replaces the one in the request, since that is the seat it
    // really holds.
    claimed = o.claimed_seat;
  } else {
    index = vehicle_occupant_acquire(state, h);
    if (index < 0) {
      msg_set("%s", "vehicle full: no occupant entry is free");
      return false;
    }
  }
  vehicle_occupant& o = state->occupants[index];
  o.wanted_seat = request->seat;
  o.any_seat = request->any_seat;
  o.claimed_seat = claimed;
  o.request_flags = request->flags;
  // -1 has to be excluded: with no seat named and none claimed, -1 would equal -1 and the seat
  // choice below would be skipped.
  const bool same_seat = request->seat != -1 && request->seat == claimed;
  if (o.role != OCCUPANT_NONE && !request->any_seat) {
    if (o.seat >= 0 && o.seat == request->seat) return true;
    if (o.role == OCCUPANT_ENTERING && same_seat) {
      if (request->flags & (REQUEST_IMMEDIATE | REQUEST_FORCED)) {
        vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_GET_IN);
        if (o.action == OCCUPANT_ACTION_GET_IN) vehicle_occupant_update_action(state, index);
      }
      return true;
    }
  }
  if (o.role == OCCUPANT_LEAVING && !leaving_can_turn_back(state, o)) return false;
  if (!same_seat && !vehicle_choose_seat(state, index)) {
    // Without any seat the entry ends. With one, the wish is set back to the held seat: an
    // entering or seated occupant simply stays as it was and the request fails, while others go on
    // with that seat.
    if (o.claimed_seat < 0) {
      give_up_entry(state, index);
      return false;
    }
    o.wanted_seat = o.claimed_seat;
    if (o.role == OCCUPANT_ENTERING || o.role == OCCUPANT_SEATED) return false;
  }
  if (o.role == OCCUPANT_SEATED && o.seat != o.claimed_seat) {
    // A seat swap: out at once, then in again straight to the new seat.
    const bool one_shot = o.state == OCCUPANT_STATE_SEAT_ANIM;
    const uint32_t out = EXIT_IMMEDIATE;
    human_exit_vehicle(&out, h);
    if (human_is_ragdolled(h) || one_shot) return false;
    // The request is const, so the flags are added to a copy. The second call looks the occupant
    // up anew, because the exit may have released or altered this entry.
    vehicle_enter_request again = *request;
    again.flags |= REQUEST_IMMEDIATE | REQUEST_FORCED;
    return human_enter_vehicle(h, v, &again);
  }
  if (o.role == OCCUPANT_NONE) {
    o.role = OCCUPANT_RESERVED;
    vehicle_occupant_set_action(state, index, OCCUPANT_ACTION_RESERVED);
    // A reservation ends here with an entry and a seat, but before the vehicle handle is set, so
    // the character is not yet tied to the vehicle.
    if (request->flags & REQUEST_RESERVE_ONLY) return true;
  }
  o.role = OCCUPANT_ENTERING;
  h->vehicle_handle = v->handle;
  if (!forced) turn_away_hostiles(state, index, h);
  if (boarding_is_local_player(h)) player_starts_boarding(v, h);
  if (h->equipped_entry) human_release_trigger(h);
  return start_way_in(state, index, h, request->flags);
}

bool human_enter_vehicle_request(const vehicle_enter_request* request, vehicle* v, human* h) {
  return human_enter_vehicle(h, v, request);
}

// Each row holds a start and an update function. These slots must be filled before a boarding
// request is made, because setting an action or state relies on them. A reservation has no update:
// it rests until another request or a turning away moves it on.
void entering_register_rows() {
  occupant_step_row* actions = vehicle_occupant_action_rows();
  occupant_step_row* states = vehicle_occupant_state_rows();
  actions[OCCUPANT_ACTION_RESERVED] = {reserved_start, nullptr};
  actions[OCCUPANT_ACTION_APPROACH] = {approach_start, approach_update};
  actions[OCCUPANT_ACTION_GET_IN] = {get_in_start, get_in_update};
  actions[OCCUPANT_ACTION_PUT_IN] = {put_in_start, put_in_update};
  states[OCCUPANT_STATE_WALK_TO_ENTRY] = {walk_start, walk_update};
}
