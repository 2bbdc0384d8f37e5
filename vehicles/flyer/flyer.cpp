// The flyer's object layer: its property block, streaming with the flight model's set-up, the
// engine with its spool-up, the commands, and the wreck.
#include "vehicles/flyer/flyer.h"

#include <algorithm>
#include <cmath>

#include "app/statistics.h"
#include "characters/anim/anim_controller.h"
#include "effects/object_effect.h"
#include "physics/casts.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "vehicles/flyer/flight_model.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_tweaks.h"
#include "vehicles/vehicle_update.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// model_init keeps the urgency at or above this, because the limits scale with it and at 0 the
// flyer could not accelerate or turn.
constexpr float MIN_URGENCY = 0.01f;
constexpr float START_RPM_TARGET = 1200.0f;
constexpr int STAT_FLYERS_DESTROYED = 64;
constexpr int32_t PLAYER_DAMAGE_MS = 10000;
constexpr float WRECK_DAMPING = 0.2f;
constexpr float GROUND_PROBE = 1000.0f;
// Returned when nothing is found below, so that a flyer over a void starts out flying and not
// landed.
constexpr float NO_GROUND = 1000000.0f;

// Leaves the flyer itself out, since the ray starts inside or near its own body.
bool ground_filter(object* obj, void* data) { return obj != static_cast<object*>(data); }

}  // namespace

// ---- lookups ----

flyer* flyer_from_object(object* obj) {
  // The cast is valid only after both type checks; null and other vehicles give null.
  return obj && obj->type == OBJECT_TYPE_VEHICLE && obj->subtype == VEHICLE_SUBTYPE_FLYER ? static_cast<flyer*>(obj)
                                                                                          : nullptr;
}

flyer* flyer_from_handle(object_handle handle) { return flyer_from_object(object_from_handle(handle)); }

// ---- commands ----

void flyer_set_goto(flyer* f, const vector3& target, bool arrive) {
  if (!f) return;
  f->move_direction = vector3{};
  // Goto, move and stop exclude one another: each command clears the flags of the others. The
  // flight model relies on that here and raises stop_requested again itself while it brakes.
  f->move_active = f->stop_requested = 0;
  f->goto_active = 1;
  f->arrive = arrive ? 1 : 0;
  f->goto_target = target;
}

void flyer_set_move(flyer* f, const vector3& direction) {
  if (!f) return;
  f->move_direction = vector3{};
  f->goto_active = f->arrive = f->stop_requested = 0;
  f->move_active = 1;
  // An input shorter than 0.1 leaves the direction zero with the move still active, which makes
  // the flight model brake and hold instead of drifting on.
  if (vector3_length_squared(direction) >= 0.01f) f->move_direction = vector3_normalized(direction);
}

void flyer_set_facing(flyer* f, const vector3& direction) {
  if (!f) return;
  f->facing = direction;
  // A direction straight up or down, or zero, names no heading and so ends the facing command. The
  // flight model then takes the facing from the velocity.
  if (direction.x == 0.0f && direction.z == 0.0f) {
    f->facing_active = 0;
    return;
  }
  f->facing_active = 1;
  if (vector3_length_squared(direction) != 1.0f) f->facing = vector3_normalized(direction);
}

void flyer_set_max_speed(flyer* f, float speed) {
  if (!f) return;
  // A negative tweak allows no speed at all rather than a range that never holds.
  const float limit = std::fmax(g_vehicle_tweaks.flyer_default_max_vel_mag, 0.0f);
  // With a limit of 30, a speed of 50 becomes 30 and one of -5 becomes 0.
  f->max_speed = std::fmin(std::fmax(speed, 0.0f), limit);
}

void flyer_request_stop(flyer* f) {
  if (!f) return;
  f->move_direction = vector3{};
  f->goto_active = f->move_active = f->arrive = 0;
  // Only notes the wish. The flight model brakes over the following steps and clears the flag once
  // the speed is below 0.1; a new goto or move cancels it.
  f->stop_requested = 1;
}

void flyer_reset_driver_input(flyer* f) {
  // A facing command holds until it is reset here or replaced.
  if (f) f->facing_active = 0;
}

// ---- the class ----

flyer::flyer() { reset_fields(); }

void flyer::reset_fields() {
  flyer_flags = 0;
  player_damage_time = crash_time = shut_down_lock = spool_time = timestamp{};
  wing_lost = 0;
  // The handles are only forgotten, not stopped, so effects still running must go through
  // stop_all_effects before this.
  for (object_handle& h : thruster_effects) h = OBJECT_HANDLE_NONE;
  jetwash_effect = OBJECT_HANDLE_NONE;
  for (flyer_pending_goto& g : console_gotos) g = flyer_pending_goto{};
}

bool flyer::serialize_prop_block(prop_block* block, bool read) {
  if (!vehicle::serialize_prop_block(block, read)) return false;
  if (!read) {
    const uint8_t no = 0;
    // Writing fails for a flyer without a table row or a type name, as the block would not say
    // what to create.
    return info && info->name && prop_block_add_string(info->name, block, pk_vehicle_type) &&
           prop_block_set_value(block, pk_pos_at_ground.hash, &no, 1);
  }
  // Runs only after the base class has read its part, so a failed read leaves these fields as they
  // were.
  reset_fields();
  return true;
}

bool flyer::stream_in_out(bool in) {
  if (!in) {
    // Effects and the control action go before the base class streams out, so that nothing of the
    // flyer's own still refers to what it takes down.
    stop_all_effects();
    flyer_control_action_remove(this);
    return vehicle::stream_in_out(false);
  }
  if (!vehicle::stream_in_out(true) || !model_present) return false;
  return model_init();
}

void flyer::stop_all_effects() {
  vehicle_effect_stop(jetwash_effect);
  flyer_thrusters_stop(this);
}

bool flyer::model_init() {
  // 1. The flight model's state.
  lift_factor = 0.0f;
  flyer_flags = static_cast<uint8_t>((flyer_flags & ~FLYER_LANDED) | FLYER_GEAR_RETRACTED);
  // Fails without a chassis body, and the stream-in fails with it.
  if (!flyer_control_action_add(this)) return false;
  matrix33_identity(thrust_frame);
  desired_thrust_axis = {0.0f, 1.0f, 0.0f};
  // Keeps the urgency from 0.01 to 1: a tweak of 0 becomes 0.01, one of 3 becomes 1.
  urgency = std::fmin(std::fmax(g_vehicle_tweaks.flyer_default_urgency, MIN_URGENCY), 1.0f);
  max_speed = g_vehicle_tweaks.flyer_default_max_vel_mag;
  move_direction = vector3{};
  move_active = goto_active = arrive = stop_requested = 0;
  hover_offset = hover_offset_next = hover_offset_previous = vector3{};
  timestamp_set(hover_timer, -1);
  hover_interval = 0.0f;
  engine_rpm = FLYER_IDLE_RPM;
  engine_rpm_target = START_RPM_TARGET;
  engine_strain = 0.0f;
  for (object_handle& h : thruster_effects) h = OBJECT_HANDLE_NONE;
  jetwash_effect = OBJECT_HANDLE_NONE;
  // 2 and 3. Landed near the ground, flying above it.
  ai_drive.height = flyer_height_above_ground(this, position);
  auto* controller = static_cast<::anim_controller*>(anim_controller);
  // A point below the terrain has a negative height and so counts as landed too.
  if (ai_drive.height < FLYER_LANDED_HEIGHT) {
    flyer_flags = static_cast<uint8_t>((flyer_flags | FLYER_LANDED) & ~FLYER_GEAR_RETRACTED);
    if (controller) anim_controller_set_base_state(controller, 0.3f, FLYER_GROUNDED_STATE, 0, -1, 0);
    lift_factor = 0.0f;
  } else {
    flyer_flags = static_cast<uint8_t>((flyer_flags & ~FLYER_LANDED) | FLYER_GEAR_RETRACTED);
    // missing: the flyer's rig and its animation controller; there are no flagged actions to
    // remove.
    start_engine(false);
    // Has to follow start_engine, which sets spool_time to the full spool-up and would overwrite
    // this.
    timestamp_set(spool_time, -1);
  }
  // 4.
  flyer_flags = static_cast<uint8_t>(flyer_flags & ~FLYER_GEAR_APPLIED);
  // Fills the mass, the centre of mass and the world thrust frame before the first physics step.
  // It needs the thrust frame set to identity above.
  flyer_cache_body(this);
  // 5.
  if (ai_drive.initial_speed != 0.0f && body != BODY_NONE)
    physkit_body_set_linear_velocity(body, orientation.forward * ai_drive.initial_speed);
  return true;
}

void flyer::detach_all() {
  vehicle::detach_all();
  // Freed once: the pointer is cleared below, so a second detach finds nothing to free.
  if (auto* controller = static_cast<::anim_controller*>(anim_controller)) anim_controller_free(controller);
  // missing: the flyer's rig instance; there is none to release with the controller.
  anim_controller = nullptr;
}

void flyer::start_engine(bool restart) {
  // A second start while the engine runs must not begin the spool-up again.
  if (veh_flags & VEH_F_ENGINE_RUNNING) return;
  vehicle::start_engine(restart);
  timestamp_set(spool_time, FLYER_SPOOL_UP_MS);
}

void flyer::shut_down_engine(bool immediate) {
  // Cleared even when the engine is not running, so no spool-up stays pending.
  spool_time = timestamp{};
  if (!(veh_flags & VEH_F_ENGINE_RUNNING)) return;
  stop_engine(immediate, false);
  flyer_thrusters_stop(this);
  // The physics step applies the lift whether or not the engine runs, so without this a shut-down
  // flyer would go on hanging in the air.
  lift_factor = 0.0f;
}

void flyer::make_wreck() { flyer_on_destroyed(this); }

void flyer::class_pre_physics(float dt) {
  // Keeps the last positive frame time, which the flight model falls back on when it is given a
  // negative step.
  if (dt > 0.0f) frame_time = dt;
  for (flyer_pending_goto& g : console_gotos) {
    // Each due entry is issued once and its slot freed. When several are due in one frame they run
    // in array order, and the last one stands.
    if (!g.used || !timestamp_elapsed(g.when)) continue;
    flyer_set_goto(this, g.target, g.arrive != 0);
    g = flyer_pending_goto{};
  }
  // Comes after the delayed gotos, so the AI step already sees the commands they set.
  vehicle_ai_drive_step(this);
}

void flyer::class_post_physics(float dt) { flyer_update(this, dt); }

// ---- destruction ----

void flyer_on_destroyed(flyer* f) {
  if (!f) return;
  // missing: the flyer's rig and its animation controller; there are no flagged actions to remove.
  f->shut_down_engine(false);
  vehicle_effect_stop(f->jetwash_effect);
  // shut_down_engine returns early when the engine was already off and then leaves the thrusters
  // alone, so they are stopped here as well.
  flyer_thrusters_stop(f);
  flyer_control_action_remove(f);
  if (f->body != BODY_NONE) {
    // Also takes out actions on the body that control_action does not point to.
    if (kit_world* world = physics_world_get()) kit_world_remove_actions_of(world, f->body);
    kit_body_set_damping(f->body, WRECK_DAMPING, WRECK_DAMPING);
  }
  // The three conditions: no cheat used, tracking on, statistics not blocked.
  if (timestamp_valid(f->player_damage_time) && !timestamp_elapsed(f->player_damage_time) && !stats_tracking_disabled())
    stat_update(STAT_FLYERS_DESTROYED, 1);
}

void flyer_note_player_damage(vehicle* v) {
  // Every hit starts the window again; vehicles that are not flyers are passed over.
  if (flyer* f = flyer_from_object(v)) timestamp_set(f->player_damage_time, PLAYER_DAMAGE_MS);
}

// ---- the ground ----

float flyer_height_above_ground(const flyer* f, const vector3& point) {
  float height = 0.0f;
  // The terrain is asked first because it needs no ray; the ray downward is for places where it
  // has no height to give.
  if (terrain_height_at(point.x, point.z, false, &height, nullptr)) return point.y - height;
  physics_ray_request request;
  request.from = point;
  request.to = point - vector3{0.0f, GROUND_PROBE, 0.0f};
  request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  request.filter_callback = ground_filter;
  // The const is cast away only because the filter takes a plain pointer; ground_filter compares
  // it and changes nothing.
  request.filter_data = const_cast<flyer*>(f);
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits)) return NO_GROUND;
  return point.y - hits[0].position.y;
}
