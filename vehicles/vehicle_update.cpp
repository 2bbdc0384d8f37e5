/*
 * Carries vehicle state across the physics step: the first pass corrects body velocities and lets
 * the class step act on them, the second copies body transforms back and derives speed, friction
 * and cover state from the result. Both passes gather handles first and resolve them again at each
 * turn, because a step on the way may destroy a vehicle. The signed speed that vehicle_update
 * stores becomes previous_speed in the next pre-physics step. File-level counters link the frames:
 * the number of vehicles checking cover in one post-physics pass sets the waiting times handed out
 * in the next. Calls into other subsystems that may be replaced go through g_hooks.
 */
#include "vehicles/vehicle_update.h"

#include <cmath>

#include "base/hook_table.h"
#include "characters/human.h"
#include "characters/human_ragdoll.h"
#include "characters/player.h"
#include "effects/object_effect.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "platform/physics/kit_body.h"
#include "render/scene/render_world.h"
#include "vehicles/tables/vehicle_cover.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_cover_nodes.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_occupants.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_part_damage.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_periphery.h"
#include "vehicles/vehicle_treads.h"
#include "vehicles/walker/walker.h"
#include "world/object_moved.h"
#include "world/world.h"
#include "world/world_zone.h"

// Upper bounds, each inclusive, for the levels in order. vehicle_lod_for_distance compares only
// the first three, since whatever lies beyond 40 m gets the last level.
const float VEHICLE_LOD_DISTANCES[VEHICLE_LOD_COUNT] = {10.0f, 20.0f, 40.0f, 100.0f};

namespace {

constexpr int PASS_VEHICLES_MAX = 256;
constexpr float LAUNCH_LIFT_PER_SECOND = 1.5f;
constexpr float LAUNCH_SPEED_SCALE = 1.1f;
constexpr float LAUNCH_SPIN_SCALE = 8.0f;
constexpr float RUN_OVER_LOOKAHEAD = 0.15f;
// A share of squared distance, not of distance: the near test passes below about 0.55 of the
// reach, the square root of 0.3.
constexpr float RUN_OVER_NEAR_SHARE = 0.3f;
constexpr float RUN_OVER_RAGDOLL_SECONDS = 0.3f;
constexpr float RUN_OVER_RAGDOLL_SPEED = 7.0f;
// The character body's radius and the walking speed the run-over test compares a running human with.
constexpr float HUMAN_BODY_RADIUS = 0.4f;
constexpr float HUMAN_BASE_SPEED = 1.5f;
constexpr uint8_t KIT_MOTION_FIXED_BODY = 7;
// The render-update reasons of a fading wreck.
constexpr uint8_t DIRTY_FADE_HIDE = 8;
constexpr uint8_t DIRTY_FADE = 2;

// Mixed lifetimes: zone_destroyed and knocked_down add up until vehicle_pass_counts_clear, while
// the other two are overwritten at the end of each post-physics pass.
vehicle_pass_counts g_counts;
uint32_t g_frame = 0;
// Running tallies of the current post-physics pass. They are published to g_counts when its loop
// ends, so cover_work reads a complete count from the previous pass instead of a partial one.
int g_cover_checkers_now = 0;
int g_wrecks = 0;

// The default until the game installs the characters' player list: the local player's vehicle
// counts.
bool player_has_vehicle(const vehicle* v) {
  const player* p = local_player_get();
  return p && v && p->vehicle_handle == v->handle;
}
// The non-player characters in the world.
int npc_count() {
  // Walks the whole object list on each call and skips empty slots. cover_wait asks for it only
  // when a wait has to be started, not on every frame.
  const world& w = world_main();
  int count = 0;
  for (int i = 0; i < w.object_count; ++i)
    if (w.objects[i] && w.objects[i]->type == OBJECT_TYPE_HUMAN && w.objects[i]->subtype == OBJECT_SUBTYPE_NPC) ++count;
  return count;
}
// The rig of a vehicle advances before its class's step: a walker's rig is bound at stream-in
// (the only rows that name a rig are walkers) and moves its bodies and parts afterwards.
void rig_update(vehicle* v, float seconds) {
  walker* w = walker_from_object(v);
  if (w && w->model_active && seconds > 0.0f) walker_update_rig(w, seconds);
}
// The defaults until the game installs the light switching, the pass-by sounds and the tyre
// tracks' fade: the lights keep their state, nothing plays and nothing fades.
void lights_update(vehicle*) {}
void passby_check(vehicle*) {}
void tire_tracks_fade() {}

// Returns null for a vehicle without cover data and for an index outside 0 to count - 1, so the
// two default cover hooks turn a bad spot into no handle or no action.
const vehicle_cover_node* cover_spot(vehicle* v, int spot) {
  if (!v || !v->info || !v->info->cover || spot < 0 || spot >= static_cast<int>(v->info->cover->nodes.count))
    return nullptr;
  return &v->info->cover->nodes.items[spot];
}
object_handle cover_create_node(vehicle* v, int spot) {
  const vehicle_cover_node* s = cover_spot(v, spot);
  return s ? vehicle_cover_create_node(*s, v) : OBJECT_HANDLE_NONE;
}
void cover_place_node(vehicle* v, int spot) {
  if (const vehicle_cover_node* s = cover_spot(v, spot)) vehicle_cover_place_node(v, *s);
}

constexpr vehicle_update_hooks DEFAULTS{player_has_vehicle, npc_count,         camera_lod_distance,
                                        rig_update,         lights_update,     passby_check,
                                        tire_tracks_fade,   cover_create_node, cover_place_node};
// Starts as a copy of the defaults, so each slot is callable before anything is installed, and
// replacing one slot leaves the others as they were.
vehicle_update_hooks g_hooks = DEFAULTS;

// The world's vehicles by handle, so a vehicle destroyed on the way does not shift the walk.
int collect_vehicles(object_handle* out, bool automobiles, bool others) {
  // The two flags pick automobiles, other vehicles or both, and the result keeps the order of the
  // world's object list. The post-physics pass calls this twice to put automobiles in front.
  const world& w = world_main();
  int n = 0;
  for (int i = 0; i < w.object_count && n < PASS_VEHICLES_MAX; ++i) {
    const vehicle* v = vehicle_from_object(w.objects[i]);
    if (!v) continue;
    const bool car = v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE;
    if ((car && automobiles) || (!car && others)) out[n++] = v->handle;
  }
  return n;
}

bool in_loaded_zone(const vehicle* v) {
  // A position outside any zone counts as not loaded, just like a zone whose objects have not been
  // created yet.
  const world_zone* zone = zone_from_position(&world_main(), v->position);
  return zone && zone->state == ZONE_STATE_OBJECTS_CREATED;
}

// Step 1 of the pre-physics update: true when the vehicle was destroyed.
bool zone_check(vehicle* v) {
  // One of three reasons is enough to keep the vehicle: its zone is loaded, a player sits in it,
  // or its driver handle marks it as a kept player vehicle. After a true result the caller must
  // leave the vehicle alone, which is why vehicle_pre_physics returns at once.
  if (in_loaded_zone(v) || g_hooks.player_has_vehicle(v) || vehicle_is_kept_player_vehicle(v->driver_handle))
    return false;
  ++g_counts.zone_destroyed;
  object_destroy(v, &world_main(), false);
  return true;
}

void cap_upward_speed(vehicle* v, vector3* linear) {
  // Flyers are exempt. The cap changes both the body and the caller's copy, because launch_boost
  // builds on that copy and would otherwise write the uncapped speed back.
  if (v->subtype == VEHICLE_SUBTYPE_FLYER || linear->y <= VEHICLE_MAX_UPWARD_SPEED) return;
  linear->y = VEHICLE_MAX_UPWARD_SPEED;
  physkit_body_set_linear_velocity(v->body, *linear);
}

void launch_boost(vehicle* v, vector3* linear, vector3* angular, float frame_time) {
  // The boost is applied on each pre-physics step while the window is open, so its factors
  // compound over those frames. It runs after the upward cap and can lift the vehicle above 15 m/s
  // until the next step caps it again.
  if (timestamp_valid(v->launch_window) && !timestamp_elapsed(v->launch_window)) {
    linear->y += LAUNCH_LIFT_PER_SECOND * frame_time;
    *linear = *linear * LAUNCH_SPEED_SCALE;
    // The limit holds for the whole vector and keeps its direction. For example, 25 m/s level
    // becomes 27.5 after scaling and is then shortened to 27.
    const float length = vector3_length(*linear);
    if (length > VEHICLE_LAUNCH_MAX_SPEED) *linear = *linear * (VEHICLE_LAUNCH_MAX_SPEED / length);
    physkit_body_set_linear_velocity(v->body, *linear);
    *angular = *angular * LAUNCH_SPIN_SCALE;
    physkit_body_set_angular_velocity(v->body, *angular);
    const float damping = kit_body_angular_damping(v->body);
    // On the second frame of a window the damping is already zero. Without this test that zero
    // would replace the saved value, and the recovery would have nothing to restore.
    if (damping != 0.0f) {
      v->saved_damping = damping;
      kit_body_set_damping(v->body, kit_body_linear_damping(v->body), 0.0f);
    }
    // The automobile's physics vehicle keeps its spin damping (its velocity damper is the
    // automobile's own part); only the chassis body's damping is lifted.
    timestamp_set(v->launch_recover, VEHICLE_LAUNCH_RECOVER_MS);
    timestamp_set(v->launch_end, VEHICLE_LAUNCH_END_MS);
  } else if (timestamp_valid(v->launch_recover) && timestamp_elapsed(v->launch_recover)) {
    // Reached only once the launch window has closed. Linear damping is passed through as it is,
    // and clearing the timestamp makes the restore happen once instead of on each later frame.
    kit_body_set_damping(v->body, kit_body_linear_damping(v->body), v->saved_damping);
    v->launch_recover = timestamp{};
  }
}

void set_effect_strength(object_handle handle, float strength) {
  // Vehicles may have no such effect running, so a handle that resolves to nothing is skipped.
  if (object_effect* effect = object_effect_from_handle(handle)) object_effect_set_param(effect, 0, strength);
}

void effect_strengths(vehicle* v) {
  // Uses the velocity stored earlier in this pre-physics step, after the cap and the boost. It is
  // a length, so reversing feeds the effects as strongly as driving forward.
  const float strength = vector3_length(v->linear_velocity);
  set_effect_strength(v->smoke_effect, strength);
  set_effect_strength(v->fire_effect, strength);
  for (int i = 0; i < VEHICLE_EXHAUST_POINTS; ++i) {
    set_effect_strength(v->exhaust_effects[i], strength);
    set_effect_strength(v->exhaust_burst_effects[i], strength);
  }
}

// Step 10: an idle door with its own body reads its opening from the hinge. A door with a command
// runs its state machine in the interaction pass's door step (vehicle_doors_pass).
void doors_follow_bodies(vehicle* v, float frame_time) {
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    vehicle_part& part = v->model.parts[i];
    if (!part.link_valid || part.body == BODY_NONE || (part.flags & VEHICLE_PART_DETACHED)) continue;
    if (part.door_state != VEHICLE_DOOR_IDLE) continue;
    const float value = vehicle_door_hinge_fraction(v, &part);
    // The speed is in hinge fractions per second: going from 0.20 to 0.25 in 0.05 s gives 1.0. A
    // zero frame time gives zero speed instead of a division by zero, and the old value must be
    // read before the next line replaces it.
    part.door_speed = frame_time > 0.0f ? (value - part.door_hinge_value) / frame_time : 0.0f;
    part.door_hinge_value = value;
  }
}

void fix_when_asleep(vehicle* v) {
  // Waits until the physics has put the body to sleep, so the vehicle settles before it is pinned.
  // VEH_F_FIXED records that this was done and keeps the motion type from being set again on each
  // frame.
  if (!(v->veh_flags & VEH_F_FIX_WHEN_ASLEEP) || (v->veh_flags & VEH_F_FIXED) || v->body == BODY_NONE ||
      physkit_body_is_active(v->body))
    return;
  physkit_body_set_motion_type(v->body, KIT_MOTION_FIXED_BODY);
  v->veh_flags |= VEH_F_FIXED;
}

// ---- the run-over test ----

bool human_can_be_hit(human* h, const vehicle* v) {
  // Humans seated in a vehicle are excluded, which also keeps the driving player from being hit by
  // the player's own vehicle. Someone standing on this vehicle is excluded by the next test, or
  // riding on the roof would count as being run over.
  if (!h || h->is_dead() || h->is_being_destroyed() || h->vehicle_handle != OBJECT_HANDLE_NONE) return false;
  if (h->standing.object == v->handle) return false;
  const int state = h->movement_state;
  // In this state only a human moving at 3 m/s or less, twice the base speed, can be hit. States 0
  // and 3 have no speed limit, and the remaining states are never hit.
  if (state == 4) return vector3_length(h->velocity) <= 2.0f * HUMAN_BASE_SPEED;
  return state == 0 || state == 3;
}

// Tests from cheap to precise: inside the vehicle's bounding radius is a hit, too far for the
// speed is a miss, and the rest is decided by the relative path over the next 0.15 s.
bool knocks_down(human* h, const vehicle* v, const vector3& velocity, float speed, float radius_sq) {
  const vector3 to_human = h->position - v->position;
  const float d_sq = vector3_dot(to_human, to_human);
  if (d_sq < radius_sq) return true;
  const float reach = HUMAN_BODY_RADIUS + speed;
  // At 10 m/s the reach is 10.4 m, and 0.3 of its square is about 32.4, so humans beyond roughly
  // 5.7 m are dropped here. The reach is at least 0.4 m, so the division is never by zero.
  if (d_sq / (reach * reach) >= RUN_OVER_NEAR_SHARE) return false;
  // The human's own velocity is subtracted, so someone running away at the vehicle's pace is not
  // swept, while someone running towards it is reached sooner.
  const vector3 e = v->position + (velocity - h->velocity) * RUN_OVER_LOOKAHEAD;
  // Negative when the path's end lies past the human, measured along the line from vehicle to
  // human. At 10 m/s towards a standing human the end is 1.5 m ahead, so one 1 m ahead counts as
  // passed.
  if (vector3_dot(to_human, h->position - e) < 0.0f) return true;
  // Catches a human just short of the path's end or beside it. With that same 1.5 m path, one
  // standing 1.8 m ahead is 0.3 m from the end and is hit, while one at 2 m is not.
  return point_segment_distance_squared(h->position, v->position, e) < HUMAN_BODY_RADIUS * HUMAN_BODY_RADIUS;
}

void test_human(human* h, vehicle* v, const vector3& velocity, float speed, float radius_sq) {
  if (!human_can_be_hit(h, v) || !knocks_down(h, v, velocity, speed, radius_sq)) return;
  human_request_ragdoll(h, RUN_OVER_RAGDOLL_SECONDS, RUN_OVER_RAGDOLL_SPEED, false);
  ++g_counts.knocked_down;
}

// ---- cover pacing ----

void cover_unset(vehicle* v) { v->cover_wait_time = timestamp{}; }

// The first matching case wins. An unset time makes vehicle_update_cover_nodes remove the nodes,
// and a running time does the same until it has elapsed. An elapsed time stays valid, so cover
// work goes on each frame until one of these cases interrupts it.
void cover_wait(vehicle* v) {
  const human* driver = vehicle_get_occupant(v, 0);
  if (v->is_dead() || (v->veh_flags & VEH_F_ON_FIRE) || !v->model_present) {
    cover_unset(v);
  } else if (driver && human_from_handle(local_player_handle()) == driver) {
    // The player's own vehicle offers no cover nodes while the player drives it, even when it is
    // standing still.
    cover_unset(v);
  } else if (vector3_distance_squared(v->position, v->cover_position) > VEHICLE_COVER_MOVED_SQ) {
    // The reference position moves only when the vehicle is more than 0.25 m away from it, so
    // small jitter does not restart the wait. Continued driving restarts it again and again, and
    // nodes appear only after 1.5 s of rest.
    v->cover_position = v->position;
    timestamp_set(v->cover_wait_time, VEHICLE_COVER_MOVED_WAIT_MS);
  } else if (v->orientation.up.y < VEHICLE_COVER_MAX_TILT_COS) {
    cover_unset(v);
  } else if (!timestamp_valid(v->cover_wait_time)) {
    // The wait grows with the crowd: 12 characters give 7200 ms, and none gives 0 ms. Only an
    // unset time gets here, so a running wait is not extended when more characters arrive.
    timestamp_set(v->cover_wait_time, VEHICLE_COVER_WAIT_PER_NPC_MS * g_hooks.npc_count());
  }
}

// Has two phases: nodes are created one spot at a time until cover_create_index reaches the spot
// count, then the spots are checked in repeated rounds. A shared per-frame mark for each phase
// lets one vehicle at a time do the costly part, and the others try again next frame.
void cover_work(vehicle* v, int spots) {
  if (v->cover_create_index < spots) {
    if (vehicle_cover_created_this_frame()) return;
    vehicle_cover_mark_created();
    const object_handle node = g_hooks.cover_create_node(v, v->cover_create_index);
    if (node != OBJECT_HANDLE_NONE && v->cover_node_count < VEHICLE_COVER_NODES)
      v->cover_nodes[v->cover_node_count++] = node;
    // The index advances even when no node came back, so a spot that yields none is passed over
    // instead of blocking those after it.
    if (++v->cover_create_index == spots) {
      v->cover_check_index = 0;
      // The pause before a round is 600 ms for each vehicle that was checking in the previous
      // pass, so three of them give 1800 ms. More vehicles therefore check less often each.
      timestamp_set(v->cover_check_time, VEHICLE_COVER_WAIT_PER_NPC_MS * g_counts.cover_checkers);
    }
    return;
  }
  if (v->cover_check_index >= spots) return;
  // Counted before the early return below, so vehicles still waiting for their turn also lengthen
  // the next pause.
  ++g_cover_checkers_now;
  if (vehicle_cover_checked_this_frame() || !timestamp_elapsed(v->cover_check_time)) return;
  vehicle_cover_mark_checked();
  g_hooks.cover_place_node(v, v->cover_check_index);
  // Within a round the elapsed time stays elapsed, so the following spots can be checked on
  // successive frames. Only finishing the round starts a new pause.
  if (++v->cover_check_index == spots) {
    v->cover_check_index = 0;
    timestamp_set(v->cover_check_time, VEHICLE_COVER_WAIT_PER_NPC_MS * g_counts.cover_checkers);
  }
}

}  // namespace

HOOK_TABLE_DEFINE(vehicle_update_hooks, g_hooks, DEFAULTS);

// Hands out the live table, so a subsystem installs itself by assigning its slot, and the change
// takes effect from the next call through it.
vehicle_update_hooks& vehicle_update_hooks_get() { return g_hooks; }
void vehicle_update_hooks_reset() { g_hooks = DEFAULTS; }
const vehicle_pass_counts& vehicle_pass_counts_get() { return g_counts; }
void vehicle_pass_counts_clear() {
  // The frame number is left alone, so it keeps counting across a clear.
  g_counts = vehicle_pass_counts{};
  g_cover_checkers_now = 0;
  g_wrecks = 0;
}

int vehicle_lod_for_distance(float distance) {
  for (int lod = 0; lod < VEHICLE_LOD_COUNT - 1; ++lod)
    if (!(VEHICLE_LOD_DISTANCES[lod] < distance)) return lod;
  return VEHICLE_LOD_COUNT - 1;
}

float vehicle_chassis_friction(float up_y) {
  // The range is reversed: t is 0 at an up axis y of 0.5 and 1 at 0.1, so friction rises as the
  // vehicle tips over. At 0.3 t is 0.5 and the result 0.265. Upright gives a negative value before
  // clamping and ends at 0.03, while upside down ends at 0.5.
  const float t = (up_y - 0.5f) / (0.1f - 0.5f);
  const float friction = 0.03f + t * (0.5f - 0.03f);
  return std::fmin(0.5f, std::fmax(0.03f, friction));
}

void vehicle_open_launch_window(vehicle* v) {
  // A further call restarts the 60 ms, so staying in contact with the surface prolongs the boost.
  if (v) timestamp_set(v->launch_window, VEHICLE_LAUNCH_WINDOW_MS);
}

// ---- before the physics step ----

bool vehicle_ai_drive_step(vehicle* v) {
  if (!v) return false;
  const vehicle_ai_hooks& ai = vehicle_ai_hooks_get();
  ai.drive_follow_path(v);
  ai.drive_check_blocked(v);
  // The steering is saved after the path and blocking steps have run, so the previous values are
  // those present before the road position and claims updates.
  v->ai_drive.previous_steering[0] = v->ai_drive.steering[0];
  v->ai_drive.previous_steering[1] = v->ai_drive.steering[1];
  ai.drive_update_road_position(v);
  return ai.drive_update_claims(v);
}

uint32_t vehicle_frame_number() { return g_frame; }

void vehicles_pre_physics_pass(float frame_time) {
  // Advanced before the AI pass, so code asking for the frame number during this pass already sees
  // the new one.
  ++g_frame;
  vehicle_ai_hooks_get().vehicles_pass();
  object_handle handles[PASS_VEHICLES_MAX];
  const int count = collect_vehicles(handles, true, true);
  for (int i = 0; i < count; ++i) {
    // An earlier vehicle's step may have destroyed this one, in which case the handle no longer
    // resolves and the turn is skipped. Wrecks get no pre-physics step and are handled after the
    // physics.
    vehicle* v = vehicle_from_handle(handles[i]);
    if (v && !v->is_dead()) vehicle_pre_physics(v, frame_time);
  }
}

void vehicle_pre_physics(vehicle* v, float frame_time) {
  if (!v || v->is_being_destroyed() || !v->model_present) return;
  if (zone_check(v)) return;
  if (v->rig_id >= 0 || v->model.rig) g_hooks.rig_update(v, frame_time);
  // Must be taken before the physics step, because vehicle_update overwrites speed afterwards. The
  // pair then spans one step.
  v->previous_speed = v->speed;
  vector3 linear, angular;
  if (v->body != BODY_NONE) {
    linear = physkit_body_get_linear_velocity(v->body);
    angular = physkit_body_get_angular_velocity(v->body);
    cap_upward_speed(v, &linear);
    launch_boost(v, &linear, &angular, frame_time);
  }
  // Stored ahead of the class step, so the object's velocities already include the cap and the
  // boost when it runs.
  v->linear_velocity = linear;
  v->angular_velocity = angular;
  v->class_pre_physics(frame_time);
  effect_strengths(v);
  doors_follow_bodies(v, frame_time);
  // A true result ends this vehicle's step: no driver input, no pinning and no run-over test
  // follow for it in this frame.
  if ((v->veh_flags & VEH_F_ON_FIRE) && vehicle_burn_tick(v, frame_time)) return;
  v->class_driver_input(frame_time);
  fix_when_asleep(v);
  vehicle_check_run_over(v);
}

void vehicle_check_run_over(vehicle* v) {
  player* p = local_player_get();
  if (!v || !p || v->body == BODY_NONE) return;
  // If the player is in this vehicle, other humans are tested against it. If the player is on
  // foot, only the player is tested, and a player sitting in another vehicle ends the test.
  const bool driving = p->vehicle_handle == v->handle;
  if (!driving && p->vehicle_handle != OBJECT_HANDLE_NONE) return;
  // Read from the body again instead of using linear_velocity, since the class steps have run
  // since that was stored.
  const vector3 velocity = physkit_body_get_linear_velocity(v->body);
  const float speed_sq = vector3_dot(velocity, velocity);
  if (speed_sq <= VEHICLE_RUN_OVER_MIN_SPEED * VEHICLE_RUN_OVER_MIN_SPEED) return;
  const float speed = std::sqrt(speed_sq);
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  // The squared distance from the vehicle's origin to the farther of the two box corners. It forms
  // a sphere around the vehicle, so the vehicle's orientation does not matter for this test.
  const float radius_sq = std::fmax(vector3_dot(min, min), vector3_dot(max, max));
  if (!driving) {
    // The range is squared: 2500 means within 50 m.
    if (vector3_distance_squared(p->position, v->position) <= VEHICLE_RUN_OVER_PLAYER_RANGE_SQ)
      test_human(p, v, velocity, speed, radius_sq);
    return;
  }
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    object* o = w.objects[i];
    if (o && o->type == OBJECT_TYPE_HUMAN)
      if (human* h = human_from_handle(o->handle)) test_human(h, v, velocity, speed, radius_sq);
  }
}

// ---- after the physics step ----

void vehicles_post_physics_pass(float frame_time) {
  vehicle_cover_frame_begin();
  g_wrecks = 0;
  object_handle handles[PASS_VEHICLES_MAX];
  int count = collect_vehicles(handles, true, false);
  count += collect_vehicles(handles + count, false, true);
  for (int i = 0; i < count; ++i) {
    vehicle* v = vehicle_from_handle(handles[i]);
    if (!v || v->is_being_destroyed()) continue;
    const uint64_t f = v->veh_flags;
    // Here fading out covers only vehicles that are not to be hidden afterwards;
    // VEH_F_FADE_THEN_HIDE takes the other route, through vehicle_post_physics.
    const bool fading_out_shown = (f & VEH_F_FADING_OUT) && !(f & VEH_F_FADE_THEN_HIDE);
    if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE && (f & VEH_F_REMOVING) && fading_out_shown &&
        object_is_off_screen(v)) {
      // Nobody can see the rest of the fade, so an automobile being removed goes at once when off
      // screen.
      object_destroy(v, &world_main(), false);
      continue;
    }
    if ((f & VEH_F_FADING_IN) || fading_out_shown) object_mark_dirty(v, DIRTY_FADE);
    if (!vehicle_finish_removal(v)) vehicle_post_physics(v, frame_time);
  }
  g_counts.cover_checkers = g_cover_checkers_now;
  g_cover_checkers_now = 0;
  g_counts.wrecks_counted = g_wrecks;
  // Checked after the loop, when the wreck count is complete. Six wrecks are tolerated and the
  // seventh triggers the cap; wrecks already fading out are not in the count.
  if (g_wrecks > VEHICLE_WRECKS_BEFORE_CAP) vehicles_cap_wrecks();
  vehicle_part_damage_flush(nullptr, nullptr);
  g_hooks.tire_tracks_fade();
}

void vehicle_post_physics(vehicle* v, float frame_time) {
  if (!v) return;
  const object_handle handle = v->handle;
  if (v->is_dead()) {
    if (!(v->veh_flags & VEH_F_FADING_OUT))
      ++g_wrecks;
    else
      object_mark_dirty(v, (v->veh_flags & VEH_F_FADE_THEN_HIDE) ? DIRTY_FADE_HIDE : DIRTY_FADE);
    vehicle_update_wreck(v);
  } else {
    vehicle_update(v, frame_time);
  }
  // The update may have destroyed the vehicle, so the pointer is fetched again from the saved
  // handle before the cover step uses it.
  v = vehicle_from_handle(handle);
  if (v && !v->is_being_destroyed()) vehicle_update_cover_nodes(v);
}

void vehicle_sync_from_body(vehicle* v) {
  vector3 position;
  matrix33 orientation;
  if (!v || v->body == BODY_NONE || !physkit_body_get_transform(v->body, &position, &orientation)) return;
  // A walker stands on its foot body and its parts on their bones: its own step places them.
  if (v->subtype == VEHICLE_SUBTYPE_WALKER) return;
  // An exact comparison: a resting body returns the same position and causes no navigation
  // refresh. Turning on the spot does not count as moving, although the new orientation is still
  // applied.
  const bool moved = vector3_distance_squared(position, v->position) > 0.0f;
  v->set_transform(position, orientation, false);
  if (moved) vehicle_ai_hooks_get().nav_refresh_moved(v);
  if (!v->model_present) return;
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    vehicle_part& part = v->model.parts[i];
    // Detached parts no longer follow the vehicle, and parts without a body have nothing to read
    // here.
    if (part.body == BODY_NONE || (part.flags & VEHICLE_PART_DETACHED)) continue;
    if (physkit_body_get_transform(part.body, &position, &orientation))
      vehicle_part_set_world_transform(orientation, &part, v, position);
  }
}

void vehicle_update(vehicle* v, float frame_time) {
  if (!v || v->is_being_destroyed() || !v->model_present) return;
  const object_handle handle = v->handle;
  vehicle_apply_queued_damage(v);
  // Queued damage can destroy the vehicle or take away its model, so the handle is compared first,
  // before the pointer is used again.
  if (vehicle_from_handle(handle) != v || v->is_being_destroyed() || !v->model_present) return;
  // The occupants are carried every frame, also those still climbing in before anyone is seated
  // (their moves, doors and placement at the entry node).
  if (v->veh_flags & VEH_F_FROZEN) {
    vehicle_object_hooks_get().occupants_reseat(v);
    return;
  }
  vehicle_sync_from_body(v);
  vehicle_parts_update_pose(v, false);
  // The component along the forward axis, so it is negative in reverse and near zero when sliding
  // sideways. It needs the orientation just synchronised from the body.
  if (v->body != BODY_NONE) v->speed = vector3_dot(physkit_body_get_linear_velocity(v->body), v->orientation.forward);
  // missing: the animation of vehicle rigs; no rig plays, so the transform stays the body's and no
  // part is bone-driven.
  v->class_post_physics(frame_time);
  vehicle_object_hooks_get().occupants_reseat(v);
  vehicle_tread_wheels_update(v, frame_time);
  vehicle_tread_segments_update(v);
  // Asked again because the steps above may have killed the vehicle since the pass looked.
  // Friction follows the current tilt, so a vehicle on its side or roof grips instead of sliding
  // on.
  if (!v->is_dead() && v->body != BODY_NONE)
    kit_body_set_friction(v->body, vehicle_chassis_friction(v->orientation.up.y));
  VEHICLE_PERIPHERY.contact_slots_update(v);
  VEHICLE_PERIPHERY.engine_sound_update(v, frame_time);
  VEHICLE_PERIPHERY.apply_pending_dents(v);
  g_hooks.lights_update(v);
  g_hooks.passby_check(v);
}

void vehicle_update_cover_nodes(vehicle* v) {
  const int spots = v && v->info && v->info->cover ? static_cast<int>(v->info->cover->nodes.count) : 0;
  if (spots == 0) return;
  cover_wait(v);
  if (timestamp_valid(v->cover_wait_time) && timestamp_elapsed(v->cover_wait_time)) {
    cover_work(v, spots);
    return;
  }
  // Reached while the wait is unset or still running. Resetting the index together with the nodes
  // makes the next round of work create them again from the first spot.
  vehicle_cover_nodes_destroy(v);
  v->cover_create_index = 0;
}
