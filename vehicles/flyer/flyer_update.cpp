// The flyer's frame after the physics step, and its thruster effects.
#include <algorithm>
#include <cmath>

#include "base/random.h"
#include "characters/anim/anim_controller.h"
#include "effects/object_effect.h"
#include "effects/weather.h"
#include "physics/casts.h"
#include "physics/rigid_body.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_damage.h"
#include "vehicles/vehicle_part_bodies.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_sounds.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

constexpr float RPM_RATE = 500.0f;  // per second
constexpr float RPM_STRAIN_GAP = 500.0f;
constexpr float HOVER_DRIFT_SPEED = 1.0f;
constexpr int32_t HOVER_LEG_MIN_MS = 500;
constexpr int32_t HOVER_LEG_MAX_MS = 1000;
constexpr float GUST_CHANCE_PER_SECOND = 2.0f;
constexpr float WIND_CONE_COS = 0.8f;
constexpr float DAMAGE_CONE_COS = 0.7f;
constexpr float MPH_TO_MS = 0.44704f;
constexpr float WIND_DEGREES_TO_RADIANS = 0.017453f;
constexpr float WASH_RAY_LENGTH = 12.0f;
constexpr float GEAR_FRACTION = 0.5f;
constexpr float WASH_FRACTION = 0.9f;
constexpr float WASH_FULL_FRACTION = 0.35f;
constexpr int EFFECT_STRENGTH_PARAM = 10;
constexpr float CONTRAIL_MIN_SPEED = 0.3f;
constexpr float CONTRAIL_FULL_SPEED = 3.0f;
// An up axis at y -0.1 is about 96 degrees from upright, so a flyer lying exactly on its side does
// not count as flipped.
constexpr float FLIPPED_UP_Y = -0.1f;
constexpr int32_t FLIP_CRASH_MS = 1000;
constexpr int32_t WING_CRASH_MS = 20000;
constexpr int32_t CRASHED_MS = 20000000;
constexpr float DOOR_OPEN_VALUE = 0.03f;
constexpr float DOOR_CLOSE_SECONDS = 1.0f;
constexpr float HALF_PI = 1.5707963f;
constexpr float FULL_ROLL = 6.2831853f;
constexpr float FIRST_HOLD_LIFT = 0.1f;  // the first hold is this far above the centre of mass

// Prop points of the thruster slots in order, with the effect each takes; the eighth is spare.
enum thruster_kind { WINGTIP, THRUSTER, MAIN_ENGINE };
struct thruster_point {
  const char* name;
  thruster_kind kind;
};
// The order matters: a row's index is its slot in `thruster_effects`, and the contrail code
// addresses the wingtips as the first CONTRAIL_SLOTS slots. A new row has to go after them and
// must fit FLYER_THRUSTER_EFFECTS.
constexpr thruster_point THRUSTER_POINTS[] = {
    {"contrail_1", WINGTIP},        {"contrail_2", WINGTIP},      {"large_thruster_1", THRUSTER},
    {"large_thruster_2", THRUSTER}, {"med_thruster_1", THRUSTER}, {"med_thruster_2", THRUSTER},
    {"engine", MAIN_ENGINE},
};
constexpr int CONTRAIL_SLOTS = 2;

// The flyers' own generator: their gusts, drift and tumbling leave the program-wide sequence alone.
mt_random_generator g_flyer_random;
float flyer_draw() { return g_flyer_random.unit_float(); }
// Callers pass a rate times the frame time, so 2 per second at 1/30 s is a chance of about 0.067 a
// frame and the average rate hardly depends on the frame rate.
bool chance(float p) { return flyer_draw() <= p; }
// A unit vector whose cosine to the direction is uniform in [min_cos, 1] and whose roll about it
// is uniform, drawn from the flyers' generator (min_cos -1: any direction).
vector3 flyer_random_in_cone(const vector3& direction, float min_cos) {
  // A draw of 0.5 with min_cos 0.7 gives a cosine of 0.85. Drawing the cosine evenly, not the
  // angle, spreads the vectors evenly over the cone's cap.
  const float c = min_cos + flyer_draw() * (1.0f - min_cos);
  const float roll = flyer_draw() * FULL_ROLL;
  // Rounding can take 1 - c * c slightly below zero near the axis; the clamp keeps the square root
  // from giving NaN.
  const float s = std::sqrt(std::fmax(0.0f, 1.0f - c * c));
  matrix33 frame;
  matrix33_from_direction(frame, direction);
  // The vector is built around local z and then turned so that z lies along the wanted direction.
  return vector3_rotated(vector3{s * std::cos(roll), s * std::sin(roll), c}, frame);
}

float unit_clamp(float x) { return std::fmin(std::fmax(x, 0.0f), 1.0f); }
// Where x lies from a to b, clamped to 0..1.
float inverse_lerp(float a, float b, float x) { return unit_clamp((x - a) / (b - a)); }

int thruster_row(const vehicle_info* row, thruster_kind kind) {
  return kind == WINGTIP    ? row->flyerwingtipeffect
         : kind == THRUSTER ? row->flyerthrustereffect
                            : row->flyermainengineeffect;
}

void effect_param(object_handle handle, float value) {
  if (object_effect* e = object_effect_from_handle(handle)) object_effect_set_param(e, EFFECT_STRENGTH_PARAM, value);
}

// The ground ray starts at the flyer's own centre of mass, so without this filter it could hit the
// flyer itself.
bool not_this_flyer(object* obj, void* data) { return obj != static_cast<object*>(data); }

bool part_is(const vehicle_part& part, int kind) { return part.def && vehicle_part_def_is(part.def, kind); }

// 2. The gear part collides while the gear is down and lets go while it is up.
void gear_collision(flyer* f) {
  const int index = f->model.wheel_bumpers_part;
  const bool retracted = (f->flyer_flags & FLYER_GEAR_RETRACTED) != 0;
  // RETRACTED is the state wanted and APPLIED the state the part's filters were last set to. Only
  // a difference between them does any work, so the filters are rewritten once per change and not
  // every frame. The gear flag is changed later in the update, so the collision follows one frame
  // behind.
  if (index < 0 || static_cast<uint32_t>(index) >= f->model.part_count ||
      retracted == ((f->flyer_flags & FLYER_GEAR_APPLIED) != 0))
    return;
  vehicle_part& gear = f->model.parts[index];
  // missing: the look-up of the constraint objects that hold stuck projectiles (as for part
  // damage); a raised gear lets go of no projectile.
  vehicle_part_set_shape_filters(&gear, f,
                                 retracted ? COLLISION_INFO_DEFAULT_BODY : physkit_body_get_filter_info(f->body));
  f->flyer_flags =
      static_cast<uint8_t>(retracted ? f->flyer_flags | FLYER_GEAR_APPLIED : f->flyer_flags & ~FLYER_GEAR_APPLIED);
}

// 4. The engine pitch follows its target at a limited rate.
void smooth_rpm(flyer* f, float frame_time) {
  // At 1/30 s a step is about 16.7 rpm, so going from idle to the maximum takes 8.8 s.
  const float step = RPM_RATE * frame_time;
  const float gap = f->engine_rpm_target - f->engine_rpm;
  f->engine_rpm += std::fmin(std::fmax(gap, -step), step);
  // The gap is measured again after the step, and only upwards: the engine strains while it is
  // still more than 500 rpm short of its target, never while it slows down.
  f->engine_strain = f->engine_rpm_target - f->engine_rpm > RPM_STRAIN_GAP ? 1.0f : 0.0f;
  f->engine_rpm = std::fmin(std::fmax(f->engine_rpm, FLYER_IDLE_RPM), FLYER_MAX_RPM);
}

// 5. A lost wing: the flyer tumbles under random pushes at the wing's place.
void wing_loss(flyer* f, float frame_time, float speed) {
  for (uint32_t i = 0; i < f->model.part_count; ++i) {
    const vehicle_part& part = f->model.parts[i];
    if (!part_is(part, VEHICLE_PART_WING) || !(part.flags & VEHICLE_PART_DETACHED)) continue;
    f->wing_lost = 1;
    // The pushes stop once the flyer is past its side, while `wing_lost` stays set for the crash
    // timer. Each detached wing makes its own draw, so losing two doubles the average number of
    // pushes.
    if (!(f->orientation.up.y > 0.0f) || !chance(GUST_CHANCE_PER_SECOND * frame_time)) continue;
    // The factor runs from 0.5 to 1.5. Scaling by mass gives heavy and light flyers the same
    // change of speed.
    float size = (flyer_draw() + 0.5f) * f->mass * g_vehicle_tweaks.flyer_damage_force_scalar;
    if (speed > g_vehicle_tweaks.flyer_damage_force_speed_mark)
      size *= g_vehicle_tweaks.flyer_damage_force_speed_scalar;
    const vector3 push = flyer_random_in_cone(vector3{0.0f, -1.0f, 0.0f}, DAMAGE_CONE_COS) * size;
    // The push points within about 46 degrees of straight down and acts at the wing's place, so it
    // turns the body as well as moving it.
    physkit_body_apply_point_impulse(f->body, push, part.world_position);
  }
}

// 6. The idle drift of the held point.
void hover_drift(flyer* f, float speed) {
  if (!(f->veh_flags & VEH_F_ENGINE_RUNNING) || !(speed < HOVER_DRIFT_SPEED)) {
    // All three offsets are cleared together so that no old drift is left to blend from. When the
    // flyer is slow again the offset stays zero until the running leg ends, then eases out from
    // there.
    f->hover_offset = f->hover_offset_next = f->hover_offset_previous = vector3{};
    return;
  }
  if (timestamp_elapsed(f->hover_timer)) {
    // The new leg starts where the last one ended, which keeps the held point from jumping.
    f->hover_offset_previous = f->hover_offset_next;
    f->hover_offset_next = flyer_random_in_cone(vector3{0.0f, 0.0f, 1.0f}, -1.0f) *
                           ((flyer_draw() + 0.5f) * g_vehicle_tweaks.flyer_hover_noise_length);
    // The remainder is taken by 501, so a leg lasts 500 to 1000 ms with both ends included.
    timestamp_set(f->hover_timer, HOVER_LEG_MIN_MS + static_cast<int32_t>(g_flyer_random.next() %
                                                                          (HOVER_LEG_MAX_MS - HOVER_LEG_MIN_MS + 1)));
    f->hover_interval = static_cast<float>(timestamp_time_left(f->hover_timer));
  }
  // `left` falls from 1 to 0 over the leg. With 250 of 1000 ms to go it is 0.25, and the offset is
  // three quarters of the way from the previous point to the next.
  const float left = f->hover_interval > 0.0f
                         ? unit_clamp(static_cast<float>(timestamp_time_left(f->hover_timer)) / f->hover_interval)
                         : 0.0f;
  f->hover_offset = f->hover_offset_next + (f->hover_offset_previous - f->hover_offset_next) * left;
}

// 7. Gusts from the weather's wind.
void wind_gusts(flyer* f, float frame_time) {
  if (f->info->special_vehicle_type == SPECIAL_VEHICLE_BOMBER || (f->flyer_flags & FLYER_LANDED)) return;
  if (!chance(GUST_CHANCE_PER_SECOND * frame_time)) return;
  const wind_state& wind = wind_record();
  const float heading = wind.wind_direction * WIND_DEGREES_TO_RADIANS;
  // Heading 0 blows along +z and 90 degrees along +x.
  const vector3 along{std::sin(heading), 0.0f, std::cos(heading)};
  const float size =
      f->mass * g_vehicle_tweaks.flyer_wind_force_scalar * wind.wind_speed * MPH_TO_MS * (flyer_draw() + 0.5f);
  // The gust strays up to about 37 degrees from the wind, also up or down. As a linear impulse it
  // shifts the flyer without turning it.
  physkit_body_apply_linear_impulse(f->body, flyer_random_in_cone(along, WIND_CONE_COS) * size);
}

void gear_animation(flyer* f, bool up) {
  // missing: the flyer's rig and its animation controller; the gear moves only its collision, and
  // the flagged actions are not removed.
  auto* controller = static_cast<anim_controller*>(f->anim_controller);
  // Without a controller only the animation is skipped; the caller still changes the gear flag,
  // and the collision follows from that.
  if (!controller) return;
  anim_play_action(controller, up ? FLYER_TAKEOFF_ACTION : FLYER_LAND_ACTION, 0, 0, 1.0f, 1.0f);
  if (!up) anim_controller_set_base_state(controller, 0.3f, FLYER_GROUNDED_STATE, 0, -1, 0);
}

// 8. The ground below the thrust axis: the wash effect there and the gear by its distance.
void wash_and_gear(flyer* f) {
  const vector3 u = f->thrust_orientation.up;
  physics_ray_request request;
  request.from = f->centre_of_mass;
  // The ray follows the thrust axis and not the world's vertical, so a tilted flyer finds the
  // ground its thrust points at. It is 12 m long, which puts the gear threshold at 6 m and the
  // start of the wash at 10.8 m.
  request.to = f->centre_of_mass - u * WASH_RAY_LENGTH;
  request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  request.filter_callback = not_this_flyer;
  request.filter_data = f;
  physics_hit_list hits;
  const bool running = (f->veh_flags & VEH_F_ENGINE_RUNNING) != 0;
  // With no ground in reach or the engine off, the gear stays as it is and only the wash ends.
  if (!physics_ray_cast(&request, &hits) || !running) {
    vehicle_effect_stop(f->jetwash_effect);
    return;
  }
  const physics_ray_hit& hit = hits[0];
  matrix33 wash;
  matrix33_from_direction(wash, hit.normal);
  // The frame first faces along the ground's normal. The quarter turn lays its forward axis in the
  // surface and its up axis on the line of the normal, so the wash follows a slope.
  matrix33_rotate_about_right(wash, HALF_PI);
  const bool retracted = (f->flyer_flags & FLYER_GEAR_RETRACTED) != 0;
  // The flag makes each animation start once per crossing and not every frame; at exactly half the
  // ray neither branch runs.
  if (hit.fraction > GEAR_FRACTION && !retracted) {
    gear_animation(f, true);
    f->flyer_flags |= FLYER_GEAR_RETRACTED;
  } else if (hit.fraction < GEAR_FRACTION && retracted) {
    gear_animation(f, false);
    f->flyer_flags = static_cast<uint8_t>(f->flyer_flags & ~FLYER_GEAR_RETRACTED);
  }
  // The wash is created below 0.9 of the ray, but one that exists is kept for as long as the ray
  // hits. A flyer hovering near 10.8 m therefore doesn't keep creating and stopping it.
  if (hit.fraction < WASH_FRACTION && f->jetwash_effect == OBJECT_HANDLE_NONE && f->info->flyerjetwasheffect != -1)
    f->jetwash_effect = effect_create_by_index(f->info->flyerjetwasheffect, hit.position, wash, true,
                                               OBJECT_HANDLE_NONE, -1, f->handle, 1.0f, false, 0);
  if (object_effect* e = object_effect_from_handle(f->jetwash_effect)) {
    e->set_transform(hit.position, wash, false);
    // The bounds are given in falling order, so strength rises as the ground nears: 0 at fraction
    // 1, about 0.15 at 0.9, 0.5 at 0.675 and 1 from 0.35 down.
    object_effect_set_param(e, EFFECT_STRENGTH_PARAM, inverse_lerp(1.0f, WASH_FULL_FRACTION, hit.fraction));
  }
}

// 9. The contrails grow with the forward speed.
void contrails(flyer* f, const vector3& v) {
  if (f->thruster_effects[0] == OBJECT_HANDLE_NONE && f->thruster_effects[1] == OBJECT_HANDLE_NONE) return;
  // Only speed along the nose counts: 1.65 m/s gives 0.5, while hovering, sliding sideways or
  // flying backwards gives 0.
  const float strength = inverse_lerp(CONTRAIL_MIN_SPEED, CONTRAIL_FULL_SPEED, vector3_dot(f->orientation.forward, v));
  for (int i = 0; i < CONTRAIL_SLOTS; ++i) effect_param(f->thruster_effects[i], strength);
}

// 10. A lost wing or a flip ends in destruction; true when the flyer was destroyed.
bool crash_timers(flyer* f) {
  const bool running = (f->veh_flags & VEH_F_ENGINE_RUNNING) != 0;
  // Only an unset timer is started, so the 20 s run once from the loss and are not pushed back
  // each frame.
  if (running && f->wing_lost && !timestamp_valid(f->crash_time)) timestamp_set(f->crash_time, WING_CRASH_MS);
  const bool calm = !(f->veh_flags & (VEH_F_ON_FIRE | VEH_F_NO_DAMAGE));
  // A flip can only shorten the wait. With 15 s left it drops to 1 s; with 400 ms left it stays,
  // which also keeps a flyer that remains flipped from restarting its last second every frame.
  // Righting the flyer does not cancel the timer here.
  if (f->orientation.up.y < FLIPPED_UP_Y && running && calm &&
      (!timestamp_valid(f->crash_time) || timestamp_time_left(f->crash_time) > FLIP_CRASH_MS))
    timestamp_set(f->crash_time, FLIP_CRASH_MS);
  if (!timestamp_valid(f->crash_time) || !timestamp_elapsed(f->crash_time)) return false;
  // The timer is moved over five hours ahead before the explosion, so the expired time can't set
  // off another on the next frame.
  timestamp_set(f->crash_time, CRASHED_MS);
  vehicle_explode_now(f);
  return true;
}

// 11. An open door closes once the engine runs.
void close_door(flyer* f) {
  const vehicle_mesh* mesh = f->model.mesh;
  if (!mesh || !mesh->has_door_record || !(f->veh_flags & VEH_F_ENGINE_RUNNING)) return;
  const int index = mesh->door_part;
  if (index < 0 || static_cast<uint32_t>(index) >= f->model.part_count) return;
  vehicle_part& door = f->model.parts[index];
  // The threshold leaves a door that is all but shut alone.
  if (door.door_hinge_value >= DOOR_OPEN_VALUE) vehicle_door_close(&door, f, DOOR_CLOSE_SECONDS);
}

}  // namespace

// The same seed gives the same gusts, drift and tumbling as long as the draws are made in the same
// order, so an added draw shifts all that follow.
void flyer_random_seed(uint32_t seed) { g_flyer_random.seed_with(seed); }

void flyer_thrusters_start(flyer* f) {
  if (!f || !f->info) return;
  int slot = 0;
  for (const thruster_point& point : THRUSTER_POINTS) {
    // The slot advances even when a point is skipped, which keeps slots and table rows in step.
    object_handle& handle = f->thruster_effects[slot++];
    const int tag = f->find_tag(point.name);
    const int row = thruster_row(f->info, point.kind);
    // A slot that already holds an effect is left alone, so a repeated call adds only what is
    // absent. A model without the point or a row without the effect gives -1 and leaves the slot
    // empty.
    if (tag == -1 || row == -1 || handle != OBJECT_HANDLE_NONE) continue;
    handle = effect_create_on_object_by_index(f->handle, row, tag, true, OBJECT_HANDLE_NONE, 1.0f);
  }
}

void flyer_thrusters_stop(flyer* f) {
  if (!f) return;
  for (object_handle& handle : f->thruster_effects) vehicle_effect_stop(handle);
}

// The helpers below rely on the check made here: they use the body and the table row without
// testing them. The velocity is read once, before this frame's wing and wind impulses, so drift
// and contrails work from the speed the physics step left.
void flyer_update(flyer* f, float frame_time) {
  if (!f || !f->model_present || f->body == BODY_NONE || !f->info) return;
  // 1.
  const vector3 v = physkit_body_get_linear_velocity(f->body);
  const float speed = vector3_length(v);
  // 2 and 3.
  gear_collision(f);
  // An unset timer means no start is pending. Clearing it at the end of the block makes the start
  // happen once per spool-up.
  if (timestamp_valid(f->spool_time) && timestamp_elapsed(f->spool_time)) {
    flyer_thrusters_start(f);
    f->lift_factor = 1.0f;
    // Without a goto the flyer would have no point to hold on lift off; this one is just above
    // where it stands, with `arrive` set.
    flyer_set_goto(f, f->centre_of_mass + vector3{0.0f, FIRST_HOLD_LIFT, 0.0f}, true);
    f->spool_time = timestamp{};
  }
  // 4 to 9.
  smooth_rpm(f, frame_time);
  if (f->veh_flags & VEH_F_ENGINE_RUNNING) wing_loss(f, frame_time, speed);
  hover_drift(f, speed);
  wind_gusts(f, frame_time);
  wash_and_gear(f);
  contrails(f, v);
  // 10 and 11.
  if (crash_timers(f)) return;
  close_door(f);
}

// On false `out` is left unwritten. The speed is signed, so flying backwards feeds a negative
// value.
bool vehicle_engine_feed_flyer(vehicle* v, float, vehicle_engine_feed* out) {
  const flyer* f = flyer_from_object(v);
  if (!f || !out || !f->model_present || f->body == BODY_NONE) return false;
  out->speed = vector3_dot(physkit_body_get_linear_velocity(f->body), f->orientation.forward);
  out->rpm = f->engine_rpm;
  out->load = f->engine_strain;
  return true;
}
