/*
 * Turns the slot a follow group solved into movement, on foot or by vehicle. On foot, far
 * followers go through path finding, while near ones get a direct steering that is bent along
 * navmesh edges, debounced against brief stops and then applied. The applied speed is stored in
 * desired_speed and read back as the current speed at the next step, so it ramps from frame to
 * frame. The hold timer in the follow state is shared by the steering, the step and the applying.
 * Vehicles get a speed cap and a drive request instead.
 */
#include "ai/squads/follower_movement.h"

#include <algorithm>
#include <cmath>

#include "ai/driving/drive_record.h"
#include "ai/driving/drive_request.h"
#include "ai/follow_groups.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/ai_checks.h"
#include "ai/perception/ai_helpers.h"
#include "ai/planner/movement_requests.h"
#include "ai/squads/follow_state.h"
#include "ai/squads/squad_helpers.h"
#include "base/frame_timer.h"
#include "base/math_scalar.h"
#include "base/random.h"
#include "characters/human.h"
#include "characters/human_movement.h"
#include "characters/npc.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_occupants.h"
#include "world/level_objects/convoy.h"
#include "world/level_objects/squad.h"
#include "world/object_hierarchy.h"
#include "world/world.h"

namespace {

// Neighbouring bands overlap so that a speed near a border does not flip the gait: at 2.1 a
// follower in gait 1 stays there (up to 2.25) and one in gait 2 stays too (down to 2.0).
constexpr follow_gait GAITS[FOLLOW_GAITS] = {
    {0.0f, 0.0f, 0.8f}, {0.7f, 1.3f, 2.25f}, {2.0f, 4.5f, 5.75f}, {5.5f, 6.2f, 12.75f}};
constexpr float COS_75 = 0.25881904f;
constexpr float COS_30 = 0.8660254f;
constexpr float ARRIVED = 0.15f;
constexpr int HOLD_MOVING_MIN_MS = 350;
constexpr int HOLD_MOVING_MAX_MS = 600;
constexpr int HOLD_STANDING_MIN_MS = 1000;
constexpr int HOLD_STANDING_MAX_MS = 1500;
constexpr uint32_t HUMAN_STATE_FLAG_HOLD = 1u << 15;
constexpr float VEHICLE_BOX_MARGIN = 1.5f;

float remap_clamped(float v, float from_lo, float from_hi, float to_lo, float to_hi) {
  if (from_hi == from_lo) return to_lo;
  const float t = std::clamp((v - from_lo) / (from_hi - from_lo), 0.0f, 1.0f);
  return to_lo + t * (to_hi - to_lo);
}

// False for an unset timer and for an elapsed one; an elapsed timer still counts as valid, which
// follow_steering reads as holding.
bool hold_running(const timestamp& t) { return timestamp_valid(t) && !timestamp_elapsed(t); }

vector3 flat_unit(const vector3& v, float* length = nullptr) {
  vector3 r{v.x, 0.0f, v.z};
  const float l = vector3_normalize_safe_length(r);
  if (length) *length = l;
  return r;
}

float blend_weight_max(int32_t mode) {
  if (mode == FOLLOW_SLOT_TRAIL || mode == FOLLOW_SLOT_PATH) return 0.7f;
  return mode == FOLLOW_SLOT_SPRING ? 0.5f : 0.3f;
}

// Starts from the slot heading h and turns toward the slot direction v by a weight that grows with
// distance. A trail slot with k at 0 or more gives 0 at 0.15 m, 0.35 at 0.325 m and 0.7 from 0.5 m
// on. A negative k, for a follower ahead of its slot, shrinks the weight so that it does not turn
// back sharply.
vector3 blend_direction(const vector3& h, const vector3& v, float dist, float k, int32_t mode) {
  const float w =
      remap_clamped(dist, ARRIVED, 0.5f, 0.0f, blend_weight_max(mode)) * remap_clamped(k, -1.0f, 0.0f, 0.0f, 1.0f);
  vector3 out;
  vector3_rotate_toward(out, h, v, w);
  return flat_unit(out);
}

// Whether the point stands inside the vehicle's local box widened horizontally by the margin.
bool inside_widened_box(object* v, const vector3& point) {
  vector3 lo, hi;
  v->get_local_bbox(&lo, &hi);
  // The test runs in the vehicle's own axes, so the margin turns with it; height is ignored.
  const vector3 local = vector3_unrotated(point - v->position, v->orientation);
  return local.x >= lo.x - VEHICLE_BOX_MARGIN && local.x <= hi.x + VEHICLE_BOX_MARGIN &&
         local.z >= lo.z - VEHICLE_BOX_MARGIN && local.z <= hi.z + VEHICLE_BOX_MARGIN;
}

bool player_driven(object* target) {
  if (!target) return false;
  if (object_is_player(target)) return true;
  const vehicle* v = vehicle_from_object(target);
  return v && handle_is_player(v->driver_handle);
}

bool squad_in_convoy(const npc_ai_info* info) {
  const object_squad* s = info ? squad_from_handle(info->squad) : nullptr;
  return s && convoy_member_in_convoy(s->handle);
}

}  // namespace

const follow_gait& follow_gait_at(int gait) { return GAITS[std::clamp(gait, 0, FOLLOW_GAITS - 1)]; }

int follow_gait_for_speed(int current, float speed) {
  int g = std::clamp(current, 0, FOLLOW_GAITS - 1);
  while (g < FOLLOW_GAITS - 1 && speed > GAITS[g].maximum) ++g;
  while (g > 0 && speed < GAITS[g].minimum) --g;
  return g;
}

// The fixed bounds keep gait changes possible in one frame: from standing, the top of at least
// 0.85 exceeds gait 0's maximum of 0.8, and from a sprint, the bottom of at most 5.45 lies under
// gait 3's minimum of 5.5.
void follow_speed_window(float current, float frame_seconds, float* low, float* high) {
  const float step = FOLLOW_SPEED_RATE * frame_seconds;
  *low = std::clamp(current - step, 0.0f, 5.45f);
  *high = std::clamp(current + step, 0.85f, 12.7f);
}

bool follow_steering(npc* n, const follow_slot& slot, int32_t kind, follow_steering_result* out) {
  const int gait = n->action_sub_state;
  vector3 d = gait > 0 ? n->move_direction : vector3{0.0f, 0.0f, 0.0f};
  float dl = 0.0f;
  d = flat_unit(d, &dl);
  // A standing follower, or one without a horizontal move direction, is judged by its facing.
  if (dl <= 0.0f) d = flat_unit(n->orientation.forward);
  out->current_speed = gait > 0 ? (n->desired_speed > 0.0f ? n->desired_speed : follow_gait_at(gait).nominal) : 0.0f;
  float dist = 0.0f;
  const vector3 v = flat_unit(slot.steer - n->position, &dist);
  const bool arrived = dist < ARRIVED;
  const vector3 h = flat_unit(slot.heading);
  const float s = slot.reference_speed;
  bool stop = false;
  // Formations head straight for the slot with a speed equal to the distance, so 4 m away asks for
  // 4 m/s; a standing follower does not start for a gap of 1.5 m or less.
  if (kind >= 0 && kind <= 5) {
    out->direction = v;
    out->speed = std::clamp(dist, 0.0f, 10.0f);
    if (gait == 0 && dist <= 1.5f) out->speed = 0.0f;
  } else {
    const float hd = vector3_dot(h, d), hv = vector3_dot(h, v);
    bool blend = false;
    if (s > 1.0f && arrived) {
      if (hd < COS_75) {
        stop = true;
      } else {
        out->direction = h;
        out->speed = std::max(s - 0.2f, 0.0f);
      }
    } else if (s > 1.0f) {
      // The slot lies behind and the follower faces more than 60 degrees off the heading: it waits
      // for the slot to come past instead of turning round.
      if (hv < -COS_75 && hd < 0.5f)
        stop = true;
      else
        blend = true;
    } else {
      blend = !arrived;
      stop = arrived;
    }
    if (blend) {
      // k is 1 with the slot straight ahead and -1 straight behind. With a reference speed of 3
      // and 2 m to go, that gives 3.8 or 1.8. The extra 1 for a player reference keeps k from
      // going negative, so a follower ahead of its slot is not slowed by the distance.
      float k = hv;
      if (slot.reference && object_is_player(slot.reference)) k += 1.0f;
      out->speed = std::max(s + dist * k * 0.5f - 0.2f, 0.0f);
      out->direction = blend_direction(h, v, dist, k * 0.5f, slot.mode);
    }
  }
  const bool holding = n->ai_info && timestamp_valid(ai_follow_state_of(n->ai_info)->hold_timer);
  // While the hold timer is set, even if elapsed, starting takes 0.8 instead of 0.5, which stops
  // flicker around the threshold.
  if (!stop && (out->speed < 0.5f || (holding && out->speed < 0.8f))) stop = true;
  if (stop) {
    out->speed = 0.0f;
    out->direction = d;
  }
  return true;
}

// The requested speed is first limited to this frame's window, so a request of 0 from a run only
// lowers the speed by one step; the follower stops once the limited speed falls into gait 0.
void follow_apply_steering(npc* n, const follow_steering_result& steering, int32_t group) {
  npc_ai_info* info = n->ai_info;
  if (!info) return;
  float low = 0.0f, high = 0.0f;
  follow_speed_window(steering.current_speed, frame_timer_get().frame_seconds, &low, &high);
  const float v = std::clamp(steering.speed, low, high);
  const int gait = follow_gait_for_speed(n->action_sub_state, v);
  if (gait == 0) {
    ai_stop_moving(info);
    if (!follow_group_is_formation(group)) {
      // Outside formations, a stop also blocks the next start for 1 to 1.5 s; follow_step_on_foot
      // returns early while this runs.
      timestamp_set_random(ai_follow_state_of(info)->hold_timer, HOLD_STANDING_MIN_MS, HOLD_STANDING_MAX_MS);
      n->move_start_time = timestamp{};
    } else {
      timestamp_set(n->move_start_time, 0);
    }
    return;
  }
  ai_move_direct(steering.direction, info, gait, -1, v);
  n->desired_speed = v;
  if (!timestamp_valid(n->move_start_time)) timestamp_set(n->move_start_time, 0);
}

// True means the step was dealt with, which includes standing still or leaving another move alone;
// false means the follower has no AI record or slot, or the move request reported a vehicle result
// or worse.
bool follow_step_on_foot(int32_t group, npc* n) {
  npc_ai_info* info = n ? n->ai_info : nullptr;
  if (!info) return false;
  const int kind_now = n->move_kind;
  if (kind_now == 4 || kind_now == 5 || kind_now == 7) return true;
  const follow_slot* found = follow_group_slot_of(group, n);
  if (!found) return false;
  const follow_slot slot = *found;
  if (slot.mode == FOLLOW_SLOT_UNSOLVED) return true;
  const human* ref_human =
      slot.reference && slot.reference->type == OBJECT_TYPE_HUMAN ? static_cast<const human*>(slot.reference) : nullptr;
  if ((ref_human && (ref_human->human_state_flags & HUMAN_STATE_FLAG_HOLD)) || slot.in_obstacle) {
    ai_stop_moving(info);
    return true;
  }
  const int priority = player_driven(follow_group_target_of(group)) ? 2 : 1;
  const float d2 = vector3_distance_squared(n->position, slot.steer);
  const bool beside_vehicle =
      slot.reference && slot.reference->type == OBJECT_TYPE_VEHICLE && inside_widened_box(slot.reference, n->position);
  // Direct steering knows only navmesh edges, so a follower far off or close beside the reference
  // vehicle gets a path instead.
  if (d2 > FOLLOW_PATH_DISTANCE_SQUARED || beside_vehicle) {
    const int gait = squad_in_convoy(info) || priority == 2 ? 3 : 2;
    const int r = ai_move_to(info, slot.steer, gait, -1, priority, nullptr);
    if (r >= AI_MOVE_IN_VEHICLE) return false;
    // The -1 makes follow_steering fall back to the gait's nominal speed when direct steering
    // takes over.
    if (r == AI_MOVE_IN_PLACE) n->desired_speed = gait == 3 ? FOLLOW_SPRINT_OVERRIDE : -1.0f;
    return true;
  }
  // Path slots never steer directly: the follower stops within 1 m, uses gait 1 below 2.5 m and
  // gait 2 from there on.
  if (slot.mode == FOLLOW_SLOT_PATH) {
    if (d2 <= 1.0f)
      ai_stop_moving(info);
    else
      ai_move_to(info, slot.steer, d2 >= 6.25f ? 2 : 1, -1, priority, nullptr);
    return true;
  }
  timestamp& hold = ai_follow_state_of(info)->hold_timer;
  if (n->action_sub_state == 0 && hold_running(hold)) return true;
  if (ref_human && std::fabs(ref_human->position.y - n->position.y) > 0.75f) {
    const bool both_on_mesh = ai_object_on_navmesh_ground(n, 1.25f, nullptr) &&
                              ai_object_on_navmesh_ground(const_cast<human*>(ref_human), 1.25f, nullptr);
    // A height gap of 1.2 m is fine when both stand on the navmesh, as on a slope; above 2 m the
    // follower stops regardless.
    if (!both_on_mesh || std::fabs(ref_human->position.y - n->position.y) > 2.0f) {
      ai_stop_moving(info);
      return true;
    }
  }
  follow_steering_result s;
  if (!follow_steering(n, slot, follow_group_kind(group), &s)) return false;
  nav_cell* cell = nullptr;
  if (s.speed > 0.0f && ai_object_on_navmesh_ground(n, 1.25f, &cell) && cell) {
    vector3 end;
    nav_cell* end_cell = nullptr;
    int edge = -1;
    if (!nav_mesh_raycast(n->position, cell, n->position + s.direction * 0.5f, &end, &end_cell, false, &edge) &&
        end_cell && edge >= 0) {
      const vector3 e = flat_unit(nav_cell_edge_direction(end_cell, edge));
      const float dot = vector3_dot(e, s.direction);
      // Heading almost square into the edge leaves no useful way along it, so the follower stops;
      // otherwise it slides along the edge on the side nearer its direction.
      if (std::fabs(dot) < 0.1f) {
        ai_stop_moving(info);
        return true;
      }
      s.direction = flat_unit(e * float_sign(dot));
    }
  }
  const bool moving = n->action_sub_state > 0;
  if (moving && s.speed == 0.0f) {
    // A stop request must last 350 to 600 ms before it takes effect. Until then the follower keeps
    // its speed, and its direction too, since follow_steering returns the current one for a stop.
    if (!timestamp_valid(hold)) timestamp_set_random(hold, HOLD_MOVING_MIN_MS, HOLD_MOVING_MAX_MS);
    if (!timestamp_elapsed(hold)) s.speed = s.current_speed;
  } else if ((moving && s.speed != 0.0f) || (!moving && s.speed == 0.0f)) {
    // Cleared once movement and request agree; a standing follower that wants to move keeps the
    // timer until it is under way.
    hold = timestamp{};
  }
  follow_apply_steering(n, s, group);
  return true;
}

// Works like the on-foot steering, with a larger speed reduction and no special case for a player.
// The current speed is signed along the vehicle's forward, so reversing reads negative.
follow_steering_result follow_vehicle_steering(vehicle* v, const follow_slot& slot) {
  follow_steering_result out;
  const vector3 f = flat_unit(v->orientation.forward);
  out.current_speed = vector3_dot(v->linear_velocity, f);
  float dist = 0.0f;
  const vector3 to = flat_unit(slot.steer - v->position, &dist);
  const bool arrived = dist < ARRIVED;
  const vector3 h = flat_unit(slot.heading);
  const float s = slot.reference_speed;
  const float hf = vector3_dot(h, f), hv = vector3_dot(h, to);
  bool stop = false, blend = false;
  if (s > 1.0f) {
    if (arrived && hf >= COS_75) {
      out.direction = slot.reference ? flat_unit(slot.reference->position - v->position) : h;
      out.speed = std::max(s - 0.4f, 0.0f);
    } else if (arrived) {
      stop = true;
    } else if (hv < -COS_75 && hf < 0.5f) {
      stop = true;
    } else {
      blend = true;
    }
  } else if (!arrived) {
    blend = true;
  } else if (hf >= COS_30 && slot.mode != FOLLOW_SLOT_TRAIL && slot.mode != FOLLOW_SLOT_PATH) {
    // In a slow group, an arrived vehicle within 30 degrees of the heading creeps along with the
    // reference, at 0.5 for a reference speed of 0.9; trail and path slots stop instead.
    out.direction = h;
    out.speed = std::max(s - 0.4f, 0.0f);
  } else {
    stop = true;
  }
  if (blend) {
    // At a reference speed of 10, being 6 m behind the slot gives 12.6 and 6 m ahead gives 6.6.
    out.speed = std::max(s + dist * hv * 0.5f - 0.4f, 0.0f);
    out.direction = blend_direction(h, to, dist, hv, slot.mode);
  }
  if (stop) {
    out.direction = f;
    out.speed = 0.0f;
  }
  return out;
}

npc_drive_options follow_convoy_drive_options(bool follows_leader, bool in_convoy, float steer_distance) {
  npc_drive_options o;
  if (!follows_leader) {
    // Toward the slot: the convoy flag goes to the route search as the caller's option (a convoy's
    // route keeps to the roads its lead drove), and the drive does not brake to stop at the slot.
    o.arrival_radius = FOLLOW_CONVOY_SLOT_ARRIVAL;
    o.use_road = in_convoy;
    o.caller_option = in_convoy;
    o.keep_speed = true;
    return o;
  }
  // Toward the steer point: it brakes to stop there only once within 10 m of it.
  o.arrival_radius = FOLLOW_CONVOY_STEER_ARRIVAL;
  o.keep_speed = steer_distance > FOLLOW_CONVOY_BRAKE_DISTANCE;
  return o;
}

bool follow_drive_in_convoy(npc* n, vehicle* v, int32_t group) {
  if (!n || !v || !n->ai_info) return false;
  // Only the driver issues drive requests; for anyone else the result just tells whether they are
  // occupant 0.
  if (vehicle_get_driver(v) != n) return vehicle_get_occupant(v, 0) == n;
  npc_ai_info* info = n->ai_info;
  object_squad* squad = squad_from_handle(info->squad);
  const bool in_convoy = squad && convoy_member_in_convoy(squad->handle);
  // In a convoy the group is asked for the squad's slot, otherwise for the vehicle's own.
  object* member = in_convoy ? static_cast<object*>(squad) : static_cast<object*>(v);
  const follow_slot* found = follow_group_slot_of(group, member);
  if (!found || found->mode == FOLLOW_SLOT_UNSOLVED) return false;
  const follow_slot slot = *found;
  if (!ai_get_squad_leader_or_player(info, true)) {
    const follow_steering_result s = follow_vehicle_steering(v, slot);
    float speed = s.speed;
    const object_convoy* c = squad ? convoy_find_by_squad(squad->handle) : nullptr;
    // More than 12.5 m from the steer point, the convoy's speed plus 5 replaces the steering's
    // speed, whether that was higher or lower.
    if (in_convoy && c && vector3_distance_squared(v->position, slot.steer) > 156.25f) speed = convoy_speed(c) + 5.0f;
    vehicle_ai_set_max_speed(v, speed);
    if (speed <= 1.0f) {
      // missing: the vehicles' reset of the driver's input; the drive's route is dropped.
      ai_drive_clear_route(&v->ai_drive);
      return true;
    }
    const npc_drive_options options = follow_convoy_drive_options(false, in_convoy, 0.0f);
    return npc_vehicle_drive_to(n, v, slot.position, options) != DRIVE_REQUEST_FAILED;
  }
  const float d = vector3_distance(v->position, slot.steer);
  // The larger of two limits wins. At 30 m with a reference speed of 8, a point straight along the
  // heading gives 15 + 8 = 23; one straight behind gives -7, so the distance term of 10 applies
  // and the vehicle can still get there.
  const float cap =
      std::max({(d - 10.0f) * 0.5f,
                vector3_dot(flat_unit(slot.heading), slot.steer - v->position) * 0.5f + slot.reference_speed, 0.0f});
  vehicle_ai_set_max_speed(v, cap);
  return npc_vehicle_drive_to(n, v, slot.steer, follow_convoy_drive_options(true, false, d)) != DRIVE_REQUEST_FAILED;
}

// The planner's keep-up (ai/follow_groups.h) is the follower's on-foot step in its group.
bool ai_follow_group_keep_up(npc* follower) {
  // Without a group there is no leader, so the result is false and no movement is requested.
  const int32_t group = ai_follow_group_of(follower);
  object* leader = group >= 0 ? follow_group_target_of(group) : nullptr;
  if (!leader || leader->is_dead()) return false;
  return follow_step_on_foot(group, follower);
}
