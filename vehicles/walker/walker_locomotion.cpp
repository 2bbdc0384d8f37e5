// The walker's locomotion step, its ground probe and foot probe, and its engine loop's feed.
#include "vehicles/walker/walker_locomotion.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/frame_timer.h"
#include "camera/camera_controller.h"
#include "camera/camera_shake.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_lib.h"
#include "characters/anim/anim_pose.h"
#include "characters/footsteps.h"
#include "characters/human.h"
#include "destruction/explosion_requests.h"
#include "effects/object_effect.h"
#include "physics/casts.h"
#include "physics/rigid_body.h"
#include "render/assets/decal_library.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "vehicles/interaction/boarding_hooks.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle_audio_hooks.h"
#include "vehicles/vehicle_sounds.h"
#include "vehicles/vehicle_state.h"
#include "vehicles/walker/walker.h"
#include "vehicles/walker/walker_console.h"
#include "vehicles/walker/walker_controls.h"
#include "vehicles/walker/walker_legs.h"
#include "weapons/weapon_table.h"
#include "world/world.h"

namespace {

constexpr float HALF_TURN = 3.14159265f;
// Seconds for one unit of fuel, so a second without thrust gives back five.
constexpr float FUEL_RECHARGE_SECONDS = 0.2f;
constexpr float FUEL_FULL_THRUST = 2.3f;
constexpr float TAKE_OFF_SPEED = 7.0f;
constexpr float STANDING_TAKE_OFF = 1.0f;
// Set again on every thrusting frame, so the sound outlives the thrust by this long and short gaps
// do not cut it.
constexpr int32_t THRUST_SOUND_MS = 250;
constexpr int32_t TAKE_OFF_MS = 1200;
constexpr int32_t GROUND_CHECK_MS = 300;
constexpr uint32_t JET_PLAY_FLAGS = 32;
constexpr float AIR_SPEED = 10.0f;
constexpr float MOUNT_SPEED_LIMIT = 5.0f;
// Squared, to be compared with a squared distance.
constexpr float NEAR_PLAYER_SQ = 25.0f * 25.0f;
constexpr float SMASH_AHEAD_LARGE = 4.85f;
constexpr float SMASH_AHEAD_SMALL = 3.37f;
constexpr float PROBE_SHIFT_COMBAT = 1.4f;
constexpr float ZONE_GROUND_Y = 0.7f;
constexpr float OTHER_GROUND_Y = 0.3f;
constexpr float FLAT_NORMAL_Y = 0.8f;
constexpr collision_filter_info FOOT_PROBE_FILTER = 0x1c;
constexpr const char* THRUST_FOLEY = "walker_thrust";
// The footstep shake's strength by kind (mini, flamer, combat).
constexpr float STEP_SHAKE[3] = {0.5f, 0.6f, 1.0f};

bool steps_local_driver(const walker* w) {
  // The test for no driver comes first so that an empty walker does not match a missing local
  // player.
  return w->driver_handle != OBJECT_HANDLE_NONE && w->driver_handle == local_player_handle();
}

bool local_player_near(const walker* w) {
  const object* p = object_from_handle(local_player_handle());
  return p && vector3_distance_squared(p->position, w->position) <= NEAR_PLAYER_SQ;
}

// False for a missing controller, for the id -1 (no state playing) and for a marker name that is
// not known.
bool marker_crossed(const anim_controller* c, int id, const char* name) {
  const int marker = anim_marker_name_find(name);
  return c && id != -1 && marker >= 0 && anim_controller_marker_triggered(id, c, marker);
}

// Zero looks along +z and a quarter turn (1.57) along +x; upright_at is the reverse and must keep
// the same convention.
float heading_of(const vector3& forward) { return std::atan2(forward.x, forward.z); }

// Brings a difference of headings into half a turn either way, so the walker takes the shorter
// side: from -3.0 to 3.0 the plain difference is 6.0, which becomes -0.283.
float wrap_angle(float a) {
  while (a > HALF_TURN) a -= 2.0f * HALF_TURN;
  while (a < -HALF_TURN) a += 2.0f * HALF_TURN;
  return a;
}

// Built from the heading alone, so any lean in the old orientation is dropped. A heading of 0
// gives the identity.
matrix33 upright_at(float heading) {
  const vector3 forward{std::sin(heading), 0.0f, std::cos(heading)};
  const vector3 up{0.0f, 1.0f, 0.0f};
  const vector3 right = vector3_cross(up, forward);
  return {right, up, forward};
}

// The casts drop the walker's own bodies.
bool not_self(object* obj, void* self) { return obj != self; }

// Step 2, part of it: the thruster effect and the sound.
void thrust_sound_start(walker* w) {
  // Called on each frame of strong thrust, so a sound still playing must be left alone or it would
  // start over each time.
  if (w->thrust_sound != -1 && audio_services_get().vehicle_foley_playing(w->thrust_sound)) return;
  int foley = -1;
  if (audio_services_get().vehicle_foley_get_id(THRUST_FOLEY, &foley) == 0 && foley >= 0)
    w->thrust_sound = audio_services_get().vehicle_foley_play(foley, &w->position);
}

// Step 2; false when a take-off waits for the landing timer (the rest of the step is skipped).
bool jump_jets(walker* w, anim_controller* c, float dt) {
  // The flag is cleared at the end of the post-physics step, so thrust lasts only while something
  // raises it again every frame. Without it fuel returns and the effect stops, while the sound
  // runs on until its timer ends.
  if (!(w->walker_flags & WALKER_THRUSTING)) {
    w->thrust_fuel = walker_fuel_recharged(w->thrust_fuel, dt);
    vehicle_effect_stop(w->thruster_effect);
    walker_thrust_sound_check(w);
    return true;
  }
  timestamp_set(w->thrust_sound_timer, THRUST_SOUND_MS);
  if (w->thruster_effect == OBJECT_HANDLE_NONE && walker_effects_get().thruster_effect >= 0)
    w->thruster_effect = effect_create_on_object_by_index(w->handle, walker_effects_get().thruster_effect,
                                                          w->thruster_tag, true, w->handle, 1.0f);
  // The take-off happens once, from the ground; the airborne flag keeps later frames of the same
  // flight out of here. The ground is the one the probe found after the last physics step.
  if (w->ground_object != OBJECT_HANDLE_NONE && !(w->walker_flags & WALKER_AIRBORNE)) {
    w->walker_flags |= WALKER_AIRBORNE;
    w->ground_object = OBJECT_HANDLE_NONE;
    timestamp_set(w->ground_timer, 0);
    // Leaving here ends the whole locomotion step for this frame, so the foot body gets no new
    // velocity from it.
    if (timestamp_valid(w->landing_timer) && !timestamp_elapsed(w->landing_timer)) return false;
    // At least 7 upward, however slow the walker was before. The thrust below is added in the same
    // frame: from rest with dt = 0.02 and plenty of fuel the result is 7.2.
    w->thrust_speed = std::max(w->thrust_speed + 0.5f, TAKE_OFF_SPEED);
    const int take_off =
        w->measured_speed <= STANDING_TAKE_OFF ? WALKER_ANIM_STAND_JUMP_START : WALKER_ANIM_RUN_JUMP_START;
    anim_play_action(c, take_off, WALKER_SLOT_JETS, JET_PLAY_FLAGS, 1.0f, 1.0f);
    timestamp_set(w->landing_timer, TAKE_OFF_MS);
  }
  // With little fuel left the jets push more weakly and no longer start the sound.
  if (w->thrust_fuel <= FUEL_FULL_THRUST) {
    w->thrust_speed += 7.5f * dt;
  } else {
    w->thrust_speed += 10.0f * dt;
    thrust_sound_start(w);
  }
  camera_shake_start_by_name("walker_mini_thrust", 1.0f);
  return true;
}

// Step 3: the wanted velocity of the foot body.
vector3 wanted_velocity(walker* w, anim_controller* c, const vector3& root_delta, float dt) {
  if (!(w->walker_flags & WALKER_MOUNTING)) {
    // In the air no foot sets the pace, so the stick gives the speed directly. drive_foot_body
    // uses this only while thrusting.
    if (w->ground_object == OBJECT_HANDLE_NONE) return w->move_vector * AIR_SPEED;
    // The animation sets the pace: its root's vertical motion, and its horizontal speed along the
    // stick's direction.
    const float pace = std::sqrt(root_delta.x * root_delta.x + root_delta.z * root_delta.z) / dt;
    // A root that moves 0.1 across in 0.02 s gives a pace of 5, which the stick's vector then
    // points and scales.
    return vector3{0.0f, root_delta.y / dt, 0.0f} + w->move_vector * pace;
  }
  vehicle* v = vehicle_from_handle(w->mount_vehicle);
  // The mount animation is no longer playing, so the climb onto the vehicle is over.
  if (v && !walker_action_plays(w, WALKER_ANIM_MOUNT)) walker_mount_complete(w);
  // The root's motion is taken off the offset still to be covered, so the place aimed at moves on
  // as the animation plays. With the vehicle gone the velocity below is zero.
  w->mount_offset = w->mount_offset - root_delta;
  (void)c;
  return v ? walker_mount_velocity(w->position, &v->position, &v->orientation, w->mount_offset, dt)
           : walker_mount_velocity(w->position, nullptr, nullptr, w->mount_offset, dt);
}

// Step 5: the walker turns toward its reference heading.
void turn_step(walker* w, float dt) {
  // Cleared before the early returns, so an empty or blocked walker reads as not turning.
  w->walker_flags &= ~(WALKER_TURNING_LEFT | WALKER_TURNING_RIGHT);
  w->turn_rate = 0.0f;
  if (!(w->veh_flags & VEH_F_OCCUPIED)) return;
  if (w->blocking_animation != -1 && (w->blocking_phase == 1 || w->blocking_phase == 2)) return;
  matrix33 reference = w->orientation;
  float held_forward = 0.0f, held_side = 0.0f;
  if (walker_scripted_stick(w, &held_forward, &held_side)) {
    // A console stick holds the walker's own heading.
  } else if (steps_local_driver(w)) {
    // While the mount animation plays, the local driver's walker lines up with the vehicle instead
    // of the camera. If that vehicle is gone the walker keeps its own orientation as reference.
    const vehicle* v = vehicle_from_handle(w->mount_vehicle);
    if (!walker_action_plays(w, WALKER_ANIM_MOUNT))
      reference = camera_record().orientation;
    else if (v)
      reference = v->orientation;
  } else if (const human* h = human_from_handle(w->driver_handle)) {
    reference = h->weapons.aim_frame;
  }
  // The default is the present heading, so a mini in single player with the stick at rest does not
  // turn. A moving mini faces where it goes, not where the camera looks.
  float wanted = heading_of(w->orientation.forward);
  if (!w->is_mini) {
    // missing: the camera's mode word and flag byte for this turn; a normal walker always turns
    // toward the camera's heading.
    wanted = heading_of(reference.forward);
  } else if (vector3_length_squared(w->move_vector) > 0.1f || multi_match_active()) {
    wanted = heading_of(w->move_vector);
  }
  const bool grounded = w->ground_object != OBJECT_HANDLE_NONE;
  const bool thrusting = (w->walker_flags & WALKER_THRUSTING) != 0;
  // The largest turn for this frame, in radians; a faster walk allows more. A combat walker at 5
  // with dt = 0.02 may turn (5 + 1.2) * 0.02 = 0.124. Being off the ground slows the turn of the
  // mini alone.
  const float limit = w->walker_kind == WALKER_KIND_FLAMER   ? (w->walk_speed + 1.7f) * dt
                      : w->walker_kind == WALKER_KIND_COMBAT ? (w->walk_speed + 1.2f) * dt
                      : grounded                             ? (w->walk_speed + 3.14f) * dt
                      : thrusting                            ? 2.0f * dt
                                                             : 0.5f * dt;
  const float own = heading_of(w->orientation.forward);
  const float step = std::clamp(wrap_angle(wanted - own), -limit, limit);
  // An angle for this frame, not a rate per second. The flags leave out turns within 0.001, which
  // are still applied.
  w->turn_rate = step;
  if (step < -0.001f) w->walker_flags |= WALKER_TURNING_LEFT;
  if (step > 0.001f) w->walker_flags |= WALKER_TURNING_RIGHT;
  if (step != 0.0f) w->set_transform(w->position, upright_at(own + step), false);
}

void play_footstep(walker* w, bool left) {
  const footstep_set* set = w->info ? w->info->footsteps : nullptr;
  vector3 point;
  object_handle hit = OBJECT_HANDLE_NONE;
  int material = -1;
  // The surface under the foot chooses the effect, so a foot that finds no object makes none.
  if (!set || !walker_probe_foot(w, left, &point, &hit, &material) || hit == OBJECT_HANDLE_NONE) return;
  const int32_t effect =
      footstep_step_effect(set, material, left ? FOOTSTEP_LEFT : FOOTSTEP_RIGHT, 0, FOOTSTEP_WALKING);
  if (effect >= 0)
    effect_create_by_index(effect, point, w->orientation, false, OBJECT_HANDLE_NONE, -1, w->handle, 1.0f, false, 0);
}

// Step 7.
void footsteps(walker* w, const anim_controller* c, int base) {
  // If both markers pass in one frame it counts as a left step.
  const bool left = marker_crossed(c, base, "left-foot");
  if (!left && !marker_crossed(c, base, "right-foot")) return;
  if (steps_local_driver(w))
    camera_shake_start_by_name("walker_step", walker_footstep_shake(w->walker_kind, w->walk_speed));
  if (local_player_near(w)) play_footstep(w, left);
}

// Step 8.
void smash(walker* w, const anim_controller* c) {
  if (!marker_crossed(c, WALKER_SLOT_ATTACK, "impact start")) return;
  // In a match only the host makes the explosion; the other machines stop here.
  if (multi_match_active() && !multi_is_host()) return;
  const bool large = w->walker_kind == WALKER_KIND_COMBAT;
  const auto* info =
      static_cast<const explosion_info*>(large ? walker_effects_get().large_smash : walker_effects_get().small_smash);
  // Looked up on the first smash and kept for all later ones.
  static const int gauss = weapon_info_index_by_pooled_name("gauss_rifle");
  const vector3 at = w->position + w->orientation.forward * (large ? SMASH_AHEAD_LARGE : SMASH_AHEAD_SMALL);
  if (info) explosion_create(info, nullptr, w, at, nullptr, gauss, false, w->orientation);
}

// Step 9: a footprint where a foot lifts off the zone's ground.
void footprint(walker* w, const anim_controller* c, int base) {
  const bool left = marker_crossed(c, base, "left-foot release");
  if ((!left && !marker_crossed(c, base, "right-foot release")) || !local_player_near(w)) return;
  const int row = walker_effects_get().footstep_decal;
  const decal_info* info = decal_info_get(row);
  vector3 point;
  object_handle hit = OBJECT_HANDLE_NONE;
  int material = -1;
  if (!info || !walker_probe_foot(w, left, &point, &hit, &material)) return;
  const object* ground = object_from_handle(hit);
  if (!ground || ground->type != OBJECT_TYPE_ZONE) return;
  // Emptied for every print, so no print is joined to the one before it as a running track would
  // be.
  static tire_track_context context;
  context = tire_track_context{};
  tire_track_segment print;
  // The forward direction without its height keeps the print level.
  print.direction = vector3_normalized(vector3{w->orientation.forward.x, 0.0f, w->orientation.forward.z});
  // Half a length back, so that the print is centred on the foot's point.
  print.start = point - print.direction * (info->length * 0.5f);
  print.length = info->length;
  print.ground = hit;
  tire_track_place_decal(&context, &print, info->width, row);
  tire_track_finish(print.decal);
}

// Step 10, the ground re-check: a walker that left its ground's edge loses it.
void recheck_ground(walker* w) {
  if (!timestamp_valid(w->ground_check_timer) || !timestamp_elapsed(w->ground_check_timer)) {
    timestamp_set(w->ground_check_timer, GROUND_CHECK_MS);
    return;
  }
  physics_ray_request cast;
  // A thin cast from just above the last contact to just below it asks whether that ground is
  // still there.
  cast.from = w->ground_point + vector3{0.0f, 0.2f, 0.0f};
  cast.to = w->ground_point - vector3{0.0f, 0.15f, 0.0f};
  cast.radius = 0.05f;
  cast.filter_info = physkit_body_get_filter_info(w->foot_body);
  cast.filter_data = w;
  cast.filter_callback = not_self;
  physics_hit_list hits;
  const bool hit = physics_linear_cast(&cast, &hits) && hits.count() > 0;
  // Even ground that is still there is lost once the walker is far to its side. The point 1.2
  // above the walker must stand steeply enough over the contact: 5 m to the side on level ground
  // gives 1.2 / 5.14 = 0.23, under the limit.
  const vector3 to_walker = w->position + vector3{0.0f, 1.2f, 0.0f} - (hit ? hits[0].position : cast.to);
  if (!hit || vector3_normalized(to_walker).y < 0.25f) w->ground_object = OBJECT_HANDLE_NONE;
}

// Step 10: the vertical motion and the foot body's drive.
void drive_foot_body(walker* w, vector3 wanted, float dt) {
  const bool mounting = (w->walker_flags & WALKER_MOUNTING) != 0;
  const bool thrusting = (w->walker_flags & WALKER_THRUSTING) != 0;
  const vector3 v = physkit_body_get_linear_velocity(w->foot_body);
  // Taken before the drive changes the body; the plant test after physics reads it to lift the
  // feet in a fall.
  w->vertical_speed = v.y;
  if (!mounting) {
    // The body's own vertical speed replaces the animation's, so falling and collisions are not
    // overwritten. Without ground or thrust the whole velocity is kept and the stick has no
    // effect.
    wanted.y = v.y;
    if (w->ground_object == OBJECT_HANDLE_NONE && !thrusting) wanted = v;
  }
  // The speed asked for. The post-physics step compares it with the measured one to notice that
  // the walker ran into something.
  w->ground_speed = mounting ? vector3_length(wanted) : std::sqrt(wanted.x * wanted.x + wanted.z * wanted.z);
  if (w->ground_object == OBJECT_HANDLE_NONE) {
    if (!mounting) w->fall_speed = v.y;  // kept for the landing
    // Only on the first frame without ground, since the previous ground is updated just below.
    if (w->previous_ground_object != OBJECT_HANDLE_NONE && !thrusting && !mounting)
      wanted.y = walker_lost_ground_vertical(wanted.y, dt);
  } else {
    recheck_ground(w);
  }
  // Stored after the ground check above, which may have dropped the ground.
  w->previous_ground_object = w->ground_object;
  const bool grounded = w->ground_object != OBJECT_HANDLE_NONE;
  // The thrust speed follows the fall while the jets are off, so jets lit in mid-air start from
  // the present vertical speed: a walker falling at 6 is slowed first instead of leaping up. On
  // the ground it returns to zero.
  if (thrusting)
    wanted.y = w->thrust_speed;
  else
    w->thrust_speed = grounded ? 0.0f : wanted.y;
  if (!thrusting && !mounting) {
    wanted.y -= 5.0f * dt;
    const vector3 n = w->ground_normal;
    const float ny = grounded ? n.y : 0.0f;
    // Only slopes steeper than about 37 degrees when moving, or 46 when standing, push back.
    // Without ground ny is 0, so an old normal is not used.
    if (ny > 0.0f && ny < (w->walk_speed > 0.0f ? 0.8f : 0.7f)) {
      // Crossing the normal twice with up gives the steepest way down: (0.6, 0.8, 0) gives (0.8,
      // -0.6, 0).
      const vector3 down_hill = vector3_normalized(vector3_cross(n, vector3_cross(n, vector3{0.0f, 1.0f, 0.0f})));
      const float against = vector3_dot(wanted, down_hill);
      // Only climbing is resisted, and more the steeper the slope: with ny = 0.6 a climb of 0.5 is
      // met by 0.5 * 10 * 0.4 = 2, and the push stops growing at 3.
      if (against < 0.0f) wanted = wanted + down_hill * std::min(3.0f, -against * 10.0f * (1.0f - ny));
    }
  }
  walker_body_height_step(w, dt);
  vector3 position;
  matrix33 orientation;
  if (!physkit_body_get_transform(w->foot_body, &position, &orientation)) return;
  const vector3 angular = walker_rotation_error(orientation, w->orientation, dt);
  const object* ground = object_from_handle(w->ground_object);
  // On an object that is neither zone nor mover, rising is turned into sinking at half the speed,
  // 2 into -1, unless the walker has taken off.
  if (!(w->walker_flags & WALKER_AIRBORNE) && wanted.y > 0.0f && ground && ground->type != OBJECT_TYPE_ZONE &&
      ground->type != OBJECT_TYPE_MOVER)
    wanted.y *= -0.5f;
  walker_drive_body(w, w->foot_body, wanted, angular, w->position, w->orientation, dt);
}

}  // namespace

float walker_fuel_recharged(float fuel, float dt) {
  // A frame of 0.02 s adds 0.1, and the tank never goes over its maximum.
  return std::min(WALKER_FUEL_MAX, fuel + dt / FUEL_RECHARGE_SECONDS);
}

float walker_footstep_shake(int kind, float walk_speed) {
  // The clamp keeps an unexpected kind inside the table.
  const float strength = STEP_SHAKE[std::clamp(kind, WALKER_KIND_MINI, WALKER_KIND_COMBAT)];
  if (walk_speed == 0.0f) return strength * 0.4f;
  // Up to a speed of 9 the strength is the kind's own; above that it grows, to 1.8 times at 18. A
  // walker standing still gets 0.4 of it.
  return strength * std::max(1.0f, 0.2f + 0.8f * walk_speed / 9.0f);
}

vector3 walker_mount_velocity(const vector3& walker_position, const vector3* vehicle_position,
                              const matrix33* vehicle_orientation, const vector3& mount_offset, float dt) {
  // No vehicle, or a step that is not positive, means no motion; the form of the test also turns
  // away a NaN step.
  if (!vehicle_position || !vehicle_orientation || !(dt > 0.0f)) return vector3{};
  const vector3 place = *vehicle_position - vector3_rotated(mount_offset, *vehicle_orientation);
  const vector3 v = (place - walker_position) * (1.0f / dt);
  const auto limit = [](float x) { return std::clamp(x, -MOUNT_SPEED_LIMIT, MOUNT_SPEED_LIMIT); };
  // The velocity would close the gap in one frame, but each axis is limited by itself: a gap of
  // 0.2 at dt = 0.02 asks for 10 and gets 5, so a far walker needs several frames.
  return vector3{limit(v.x), limit(v.y), limit(v.z)};
}

float walker_lost_ground_vertical(float wanted_y, float dt) {
  // A rise is cut to a fifth so that running over an edge does not throw the walker up: 5 at dt =
  // 0.02 becomes 1 - 0.4 = 0.6. A fall is kept and only deepened.
  if (wanted_y > 0.0f) wanted_y *= 0.2f;
  return wanted_y - 20.0f * dt;
}

void walker_thrust_sound_check(walker* w) {
  // An unset timer means no sound is waiting to be stopped. Clearing the timer below makes the
  // stop happen once.
  if (!timestamp_valid(w->thrust_sound_timer) || !timestamp_elapsed(w->thrust_sound_timer)) return;
  if (w->thrust_sound != -1) audio_services_get().vehicle_foley_stop(w->thrust_sound, 0);
  w->thrust_sound = -1;
  w->thrust_sound_timer = timestamp{};
}

void walker_locomotion_step(walker* w, float dt) {
  anim_controller* c = w ? walker_controller(w) : nullptr;
  if (!w || !c || w->foot_body == BODY_NONE || !(dt > 0.0f)) return;
  // 1. The rig's root motion this frame, in the world.
  // The base states play synchronised: their share of the root's motion comes apart.
  vector3 own, synchronised;
  // Without root motion the frame counts as standing, so the rest of the step still runs.
  if (!anim_player_get_root_motion(&own, &synchronised, nullptr, w->rig_id)) own = synchronised = vector3{};
  const vector3 root_delta = vector3_rotated(own + synchronised, w->orientation);
  // 2.
  if (!jump_jets(w, c, dt)) return;
  // 3.
  const vector3 wanted = wanted_velocity(w, c, root_delta, dt);
  // Set before the turn, the footsteps and the drive, which all read it. It includes the vertical
  // part of the wanted velocity.
  w->walk_speed = vector3_length(wanted);
  // 4.
  if (steps_local_driver(w) && !walker_action_plays(w, WALKER_ANIM_CROUCH_TO_STAND)) {
    if (w->is_mini)
      interface_services_get().show_tool_tip("Light_Walker");
    else if (w->walker_kind == WALKER_KIND_FLAMER)
      interface_services_get().show_tool_tip("Combat_Walker");
  }
  // 5.
  turn_step(w, dt);
  // 6.
  if (steps_local_driver(w)) camera_shake_start_by_name("walker_idle", 1.0f);
  // 7-9.
  const int base = walker_base_state(w);
  // Steps and prints follow the markers of the base state, the smash those of the attack slot.
  footsteps(w, c, base);
  smash(w, c);
  footprint(w, c, base);
  // 10.
  drive_foot_body(w, wanted, dt);
}

void walker_ground_probe(walker* w) {
  if (!w || w->foot_body == BODY_NONE) return;
  const float r = w->foot_body_height;
  // The sphere starts 0.05 clear of the walker's origin and sinks by 0.1, so it finds ground down
  // to 0.05 below. The post-physics step runs this before the walker follows its foot body, so the
  // position is still the one before the physics step.
  vector3 from = w->position + vector3{0.0f, r + 0.05f, 0.0f};
  if (w->walker_kind == WALKER_KIND_COMBAT) from = from + w->orientation.forward * PROBE_SHIFT_COMBAT;
  physics_ray_request cast;
  cast.from = from;
  cast.to = from - vector3{0.0f, 0.1f, 0.0f};
  cast.radius = r;
  cast.hit_mode = 1;
  cast.filter_info = physkit_body_get_filter_info(w->foot_body);
  cast.filter_data = w;
  cast.filter_callback = not_self;
  physics_hit_list hits;
  physics_linear_cast(&cast, &hits);
  int zone = -1, other = -1;
  object_handle zone_object = OBJECT_HANDLE_NONE, other_object = OBJECT_HANDLE_NONE;
  bool upward = false;
  for (int i = 0; i < hits.count(); ++i) {
    const physics_ray_hit& h = hits[i];
    // Remembers a surface facing up at all, even one too steep to stand on.
    upward |= h.normal.y > 0.0f;
    const object* obj = object_from_handle(h.object);
    const bool is_zone = obj && obj->type == OBJECT_TYPE_ZONE;
    // World ground must be flatter than other objects to count as ground.
    if (h.normal.y <= (is_zone ? ZONE_GROUND_Y : OTHER_GROUND_Y)) continue;
    int& best = is_zone ? zone : other;
    // The flattest hit wins within its group.
    if (best < 0 || h.normal.y > hits[best].normal.y) best = i;
    (is_zone ? zone_object : other_object) = h.object;
  }
  // Zone ground is preferred whenever there is some, even if another object offers a flatter
  // surface.
  if (zone >= 0) {
    w->ground_normal = hits[zone].normal;
    w->ground_point = hits[zone].position;
    w->ground_object = zone_object;
  } else if (other >= 0) {
    w->ground_point = hits[other].position;
    // A steep side of an object counts as level, so the slope push in drive_foot_body does not act
    // there.
    w->ground_normal = hits[other].normal.y > FLAT_NORMAL_Y ? hits[other].normal : vector3{0.0f, 1.0f, 0.0f};
    w->ground_object = other_object;
  } else {
    // The old point and normal stay behind, so they may be used only while there is a ground
    // object.
    w->ground_object = OBJECT_HANDLE_NONE;
    if ((w->walker_flags & WALKER_THRUSTING) && upward) {
      vector3 v = physkit_body_get_linear_velocity(w->foot_body);
      v.y -= WALKER_GRAVITY * frame_time_step();
      physkit_body_set_linear_velocity(w->foot_body, v);
    }
  }
}

bool walker_probe_foot(walker* w, bool left, vector3* point, object_handle* hit_object, int* material) {
  const int part = w ? w->foot_parts[left ? 0 : 1] : -1;
  vector3 foot = w ? w->position : vector3{};
  matrix33 o;
  // Only the foot's place across is taken from the bone. The height is the walker's, so a lifted
  // foot is probed over the same range as one on the ground.
  if (part >= 0 && walker_bone_world(w, w->model.part_bones[part], &foot, &o)) foot.y = w->position.y;
  *point = foot;
  *hit_object = OBJECT_HANDLE_NONE;
  *material = -1;
  // The outputs are filled by now, so a caller gets the foot's place, no object and material -1
  // even when the answer is false.
  if (!w) return false;
  physics_ray_request ray;
  ray.from = foot + vector3{0.0f, 0.25f, 0.0f};
  ray.to = foot - vector3{0.0f, 1.25f, 0.0f};
  ray.filter_info = FOOT_PROBE_FILTER;
  ray.filter_data = w;
  ray.filter_callback = not_self;
  physics_hit_list hits;
  if (!physics_ray_cast(&ray, &hits) || hits.count() == 0) return false;
  *point = hits[0].position;
  *hit_object = hits[0].object;
  *material = hits[0].material_id_a;
  return true;
}

bool vehicle_engine_feed_walker(vehicle* v, float frame_time, vehicle_engine_feed* out) {
  walker* w = walker_from_object(v);
  if (!w || !out) return false;
  // The engine works when the walker is slower than it wants to be, when it rises or when it
  // thrusts. The margin of 0.05 keeps small differences from counting.
  const bool working = w->ground_speed > w->measured_speed + 0.05f || w->vertical_speed > 0.5f ||
                       (w->walker_flags & WALKER_THRUSTING) != 0;
  // The load climbs or falls by one per second, so it takes a full second of work to go from idle
  // to full and sudden changes are smoothed.
  w->engine_load = std::clamp(w->engine_load + (working ? frame_time : -frame_time), 0.0f, 1.0f);
  out->speed = w->measured_speed;
  // Proportional to the measured speed: 6.5 gives 10.
  out->rpm = w->measured_speed * 10.0f / 6.5f;
  out->load = w->engine_load;
  return true;
}
