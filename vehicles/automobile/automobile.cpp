/*
 * Builds, retunes and tears down the wheel simulation around a car's chassis body. Streaming in
 * finds the wheels among the model's parts, fills the vehicle data and components from the table
 * row, initialises the instance, then adds the wheel phantoms and the vehicle action to the
 * physics world; streaming out undoes this before the base class streams out. Later calls switch
 * the same instance between player and AI tuning, park it, or turn it into a wreck. Code that
 * reaches the instance from outside the build first checks physics_built and the instance pointer,
 * since a car can exist without either.
 */
#include "vehicles/automobile/automobile.h"

#include <algorithm>
#include <cmath>

#include "app/match_state.h"
#include "base/hook_table.h"
#include "base/message.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "render/resources/mesh.h"
#include "services/multiplayer_services.h"
#include "vehicles/automobile/automobile_input.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/automobile/wheels.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_hooks.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_periphery.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"

namespace {

// The wheels cast against what the chassis hull meets (the ground, buildings, other vehicles), not
// against people; a wreck's wheels meet the zone's ground alone.
constexpr uint32_t WHEELS_FILTER_INFO = 10;        // layer 10, group 0
constexpr uint32_t WRECK_WHEELS_FILTER_INFO = 27;  // layer 27, group 0
constexpr int QUALITY_AI = 3;
constexpr int QUALITY_PLAYER = 4;
constexpr uint8_t MOTION_FIXED = 7;
constexpr float WRECK_SUSPENSION_LENGTH = 0.01f;
constexpr float WRECK_SPRING_STRENGTH = 0.001f;
constexpr float WRECK_SPIN_DAMPING = 0.5f;
// The share of the row's mass a wreck keeps: a row mass of 1500 gives a wreck of 900.
constexpr float WRECK_MASS_SHARE = 0.6f;
constexpr float GRAVITY = 9.8f;
constexpr uint8_t STANDING_SUBTYPE = 1;

// The default until the game installs the vehicles' camera shakes: an up-shift shakes nothing.
void no_shake(automobile*) {}

// Both the starting table and the reset use this, so the gear shift hook can be called before
// anything is installed.
constexpr automobile_hooks DEFAULTS{no_shake};
automobile_hooks g_hooks = DEFAULTS;

// The moment of inertia about one axis: 0 is the right axis (pitch), 1 the up axis (yaw), and any
// other number the forward axis (roll).
float diagonal(const matrix33& m, int axis) { return axis == 0 ? m.right.x : axis == 1 ? m.up.y : m.forward.z; }

// These accessors cast without a check, so they rely on assemble and make_parts having installed
// exactly these component types. This one names the base class because the instance has a control
// value of its own called steering, which hides the base's accessor.
hk_custom_vehicle_steering* steering_of(hk_custom_vehicle_instance* i) {
  return static_cast<hk_custom_vehicle_steering*>(i->kit_vehicle_instance::steering());
}
hk_custom_vehicle_engine* engine_of(hk_custom_vehicle_instance* i) {
  return static_cast<hk_custom_vehicle_engine*>(i->engine());
}
hk_custom_vehicle_brakes* brakes_of(hk_custom_vehicle_instance* i) {
  return static_cast<hk_custom_vehicle_brakes*>(i->brakes());
}
hk_custom_vehicle_raycast_wheel_collide* collide_of(hk_custom_vehicle_instance* i) {
  return static_cast<hk_custom_vehicle_raycast_wheel_collide*>(i->wheel_collide());
}
kit_vehicle_default_velocity_damper* damper_of(hk_custom_vehicle_instance* i) {
  return static_cast<kit_vehicle_default_velocity_damper*>(i->velocity_damper());
}
hk_custom_vehicle_suspension* suspension_of(hk_custom_vehicle_instance* i) {
  return static_cast<hk_custom_vehicle_suspension*>(i->suspension());
}

const vehicle_axle_info& axle_of(const vehicle_info* row, int axle) {
  // Clamps the index into the row's table: -1 reads axle 0, and an index past the end reads the
  // last axle.
  return row->axles[std::min(std::max(axle, 0), VEHICLE_AXLE_MAX - 1)];
}

bool driven_by_player(const automobile* car) {
  // Once driver_left_time is set the car counts as having no player driver, even if the driver
  // handle is still there.
  if (car->driver_handle == OBJECT_HANDLE_NONE || timestamp_valid(car->driver_left_time)) return false;
  const object* driver = object_from_handle(car->driver_handle);
  return driver && driver->type == OBJECT_TYPE_HUMAN && driver->subtype == OBJECT_SUBTYPE_PLAYER;
}

// ---- building: the wheels, the vehicle data, the assembly ----

bool discover_wheels(automobile* car) {
  automobile_physics& p = car->physics;
  for (uint32_t i = 0; i < car->model.part_count; ++i) {
    vehicle_part& part = car->model.parts[i];
    const int axle = automobile_wheel_axle(part);
    if (axle < 0) continue;
    // A wheel too many is not a failure: the message is left, the search stops, and the car is
    // built with the wheels found so far.
    if (p.wheel_count == AUTOMOBILE_MAX_WHEELS) {
      msg_set("Car %s has more than %d wheels; the others are left off", car->info->mesh_name, AUTOMOBILE_MAX_WHEELS);
      break;
    }
    vector3 min, max;
    // The box is read just for an axle's first wheel, because automobile_physics_add_wheel takes
    // the axle's radius and width from that one and ignores the box of later wheels.
    if (p.axle_wheel_counts[axle] == 0) rl_mesh_get_submesh_bbox(car->model.mesh->mesh, part.def->submesh, &min, &max);
    automobile_physics_add_wheel(&p, &part, axle, part.def->position.z, min, max);
  }
  return p.wheel_count > 0;
}

// The vehicle data from the row and the wheels, with the suspension's construction values.
void fill_data(automobile* car, hk_custom_vehicle_instance* instance) {
  const vehicle_info* row = car->info;
  const automobile_physics& p = car->physics;
  kit_vehicle_data& d = instance->data();
  const matrix33& inertia = car->model.mesh->chassis_inertia;
  d.gravity = {0.0f, -GRAVITY, 0.0f};
  d.wheel_count = static_cast<int>(p.wheel_count);
  d.chassis_up = {0.0f, 1.0f, 0.0f};
  d.chassis_forward = {0.0f, 0.0f, 1.0f};
  // Right is forward cross up: (0, 0, 1) x (0, 1, 0) = (-1, 0, 0), hence the minus sign.
  d.chassis_right = {-1.0f, 0.0f, 0.0f};
  d.torque_roll_factor = row->roll_torque_factor;
  d.torque_pitch_factor = row->pitch_torque_factor;
  d.torque_yaw_factor = row->yaw_torque_factor;
  // A torque per unit of steering angle, in proportion to the mass: a row torque of 2, a mass of
  // 1500 and a greatest angle of 0.5 give 2 * 1500 / 0.5 = 6000. A car that cannot steer gets 0
  // instead of a division by 0.
  d.extra_torque_factor =
      row->max_steering_angle != 0.0f ? row->extra_steering_torque * row->mass / row->max_steering_angle : 0.0f;
  // The row holds factors, not inertias; each is multiplied by the model's inertia about the
  // matching axis. automobile_set_ai_handling repeats the yaw product, so the two must stay alike.
  d.chassis_unit_inertia_yaw = row->yaw_unit_inertia * diagonal(inertia, 1);
  d.chassis_unit_inertia_roll = row->roll_unit_inertia * diagonal(inertia, 2);
  d.chassis_unit_inertia_pitch = row->pitch_unit_inertia * diagonal(inertia, 0);
  d.friction_equalizer = row->static_load_friction;
  // Starts from the row's axle count and grows to cover the highest axle that carries a wheel: a
  // row with 2 axles and a wheel on axle index 2 ends with 3.
  int axles = static_cast<int>(std::min<uint32_t>(row->axle_count, AUTOMOBILE_MAX_AXLES));
  hk_custom_vehicle_suspension* suspension = suspension_of(instance);
  for (uint32_t w = 0; w < p.wheel_count; ++w) {
    const int a = p.wheel_axles[w];
    const vehicle_axle_info& axle = axle_of(row, a);
    axles = std::max(axles, a + 1);
    kit_vehicle_wheel_data& wheel = d.wheels[w];
    wheel.radius = p.axle_wheel_radius[a] + row->enlarged_wheel_radius;
    wheel.mass = axle.wheel_mass;
    wheel.width = p.axle_wheel_width[a];
    wheel.friction = axle.wheel_friction;
    wheel.viscosity_friction = row->viscosity_friction;
    wheel.max_friction = 5.0f;
    wheel.slip_angle = 0.0f;
    wheel.force_feedback_multiplier = 1.0f;
    wheel.max_contact_body_acceleration = GRAVITY;
    wheel.axle = a;
    // The suspension: the hardpoint above the wheel by the compression distance; the static
    // length holds the weight's compression, so a loaded wheel sits at its place in the model.
    const float strength = std::max(axle.wheel_spring_strength, VEHICLE_SPRING_STRENGTH_MIN);
    const float static_length = automobile_suspension_static_length(axle.spring_compression_distance,
                                                                    static_cast<int>(p.wheel_count), strength);
    kit_vehicle_suspension::wheel_line& line = suspension->lines[w];
    const vector3 at = p.wheel_parts[w]->def->position;
    // A wheel modelled at height 0.3 with a compression distance of 0.1 hangs from a hardpoint at
    // 0.4, and its line runs straight down from there.
    line.hardpoint = {at.x, at.y + axle.spring_compression_distance, at.z};
    line.direction = {0.0f, -1.0f, 0.0f};
    // The line is no longer than the full travel: distances 0.1 and 0.15 cap it at 0.25, so a
    // static length of 0.18 is used whole and one of 0.3 is cut to 0.25. static_length below keeps
    // the uncut value.
    line.length = std::min(axle.spring_compression_distance + axle.spring_extension_distance, static_length);
    hk_custom_vehicle_suspension::spring& spring = suspension->springs[w];
    spring.strength = strength;
    spring.damping_compression = axle.wheel_damp_comp;
    spring.damping_relaxation = axle.wheel_damp_exp;
    suspension->static_length[w] = static_length;
    suspension->spring_power[w] = axle.wheel_spring_power;
  }
  d.axle_count = std::max(axles, 1);
  // Writes the whole array, with 0 for the axles past the count, so no entry keeps an earlier
  // value.
  for (int a = 0; a < KIT_VEHICLE_MAX_AXLES; ++a) d.wheels_per_axle[a] = a < d.axle_count ? p.axle_wheel_counts[a] : 0;
}

void make_parts(automobile* car, hk_custom_vehicle_instance* instance) {
  // Installs the row's player tuning. The per-wheel settings follow p.wheel_axles and
  // p.axle_wheel_counts, so the wheels must have been discovered before.
  // automobile_set_ai_handling later overwrites some of these values in place.
  const vehicle_info* row = car->info;
  const automobile_physics& p = car->physics;
  instance->set_driver_input(new hk_custom_vehicle_driver_input());
  auto* steering = new hk_custom_vehicle_steering();
  steering->max_steering_angle = row->max_steering_angle;
  steering->full_angle_speed = row->max_speed_steering;
  steering->wheel_max_speed = row->steering_wheel_max_speed;
  steering->wheel_max_return_speed = row->steering_wheel_max_return_speed;
  steering->wheel_damp_angle = row->steering_wheel_damp_angle;
  steering->wheel_return_damp_angle = row->steering_wheel_return_damp_angle;
  steering->countersteer_max_speed = row->countersteermaxspeed;
  steering->countersteer_min_speed = row->countersteerminspeed;
  auto* engine = new hk_custom_vehicle_engine();
  engine->min_rpm = row->min_rpm;
  engine->opt_rpm = row->opt_rpm;
  engine->max_rpm = row->max_rpm;
  engine->max_torque = row->torque;
  engine->torque_factor_at_min_rpm = row->min_rpm_torque_factor;
  engine->torque_factor_at_max_rpm = row->max_rpm_torque_factor;
  engine->resistance_at_min_rpm = row->min_rpm_resistance;
  engine->resistance_at_opt_rpm = row->opt_rpm_resistance;
  engine->resistance_at_max_rpm = row->max_rpm_resistance;
  engine->clutch_slip_rpm = row->clutch_slip_rpm;
  auto* transmission = new hk_custom_vehicle_transmission();
  // The single pair of shift points stays at 0; the points for each gear change are filled in
  // below.
  transmission->down_shift_rpm = transmission->up_shift_rpm = 0.0f;
  transmission->primary_ratio = row->diff_gear_ratio;
  transmission->clutch_delay_time = row->clutch_delay;
  transmission->reverse_ratio = row->reverse_gear_ratio;
  transmission->gear_count = static_cast<int>(std::min<uint32_t>(row->gear_count, KIT_VEHICLE_MAX_GEARS));
  for (int g = 0; g < transmission->gear_count; ++g) transmission->gear_ratios[g] = row->gear_ratios[g];
  // There is one shift between each two neighbouring gears, so 5 gears copy 4 pairs of shift
  // points, at indices 0 to 3, and no more than VEHICLE_SHIFT_MAX pairs are copied.
  for (int g = 0; g + 1 < transmission->gear_count && g < VEHICLE_SHIFT_MAX; ++g) {
    transmission->downshift_rpms[g] = row->downshift_rpms[g];
    transmission->upshift_rpms[g] = row->upshift_rpms[g];
  }
  transmission->clutch_delay_pre_shift = row->clutch_delay_pre_shift;
  auto* brakes = new hk_custom_vehicle_brakes();
  brakes->min_time_to_block = row->min_time_to_block;
  brakes->ai_min_time_to_block = row->ai_min_time_to_block;
  // Holds the row's value apart from min_time_to_block, which the AI handling switch overwrites.
  brakes->row_min_time_to_block = row->min_time_to_block;
  brakes->min_pedal_to_block = row->min_pedal_to_block;
  for (uint32_t w = 0; w < p.wheel_count; ++w) {
    const vehicle_axle_info& axle = axle_of(row, p.wheel_axles[w]);
    // The axle's engine share is split among its wheels: 0.6 on an axle with two wheels gives each
    // 0.3, and the axle still adds up to 0.6. The braking torque below is not split; each wheel
    // gets the row's figure.
    const int on_axle = std::max(p.axle_wheel_counts[p.wheel_axles[w]], 1);
    steering->wheel_steers[w] = axle.wheel_does_steer;
    transmission->wheel_torque_ratio[w] = axle.wheel_engine_torque / static_cast<float>(on_axle);
    brakes->wheels[w].max_torque = axle.wheel_braking_torque;
    brakes->wheels[w].min_pedal_to_block = row->min_pedal_to_block;
    brakes->wheels[w].handbrake = axle.wheel_does_handbrake;
  }
  instance->set_steering(steering);
  instance->set_engine(engine);
  instance->set_transmission(transmission);
  instance->set_brakes(brakes);
  auto* aerodynamics = new kit_vehicle_default_aerodynamics();
  aerodynamics->air_density = row->air_density;
  aerodynamics->frontal_area = row->frontal_area;
  aerodynamics->drag_coefficient = row->drag_coefficient;
  aerodynamics->lift_coefficient = row->lift_coefficient;
  // The row's extra gravity is not applied here: assemble hands it to the separate downforce
  // action, and setting it in both places would count it twice.
  aerodynamics->extra_gravity = kit_vec3{};
  instance->set_aerodynamics(aerodynamics);
  collide_of(instance)->filter_info = WHEELS_FILTER_INFO;
  auto* damper = new kit_vehicle_default_velocity_damper();
  damper->normal_spin_damping = row->normal_spin_damping;
  damper->collision_spin_damping = row->collision_spin_damping;
  damper->collision_threshold = row->collision_spin_threshold;
  instance->set_velocity_damper(damper);
}

// The chassis-space box over the tread ground wheels' rays, from the centre of mass.
void compute_tread_box(automobile* car, hk_custom_vehicle_instance* instance) {
  vector3 com, min, max;
  float mass = 0.0f;
  matrix33 inertia;
  // Without mass properties the centre of mass is taken as the chassis origin, and the box then
  // starts as that single point.
  if (!physkit_body_get_mass_properties(car->body, &com, &mass, &inertia)) com = vector3{};
  min = {std::min(0.0f, com.x), std::min(0.0f, com.y), std::min(0.0f, com.z)};
  max = {std::max(0.0f, com.x), std::max(0.0f, com.y), std::max(0.0f, com.z)};
  const float enlarged = car->info->enlarged_wheel_radius;
  for (uint32_t i = 0; i < car->model.part_count; ++i) {
    const vehicle_part& part = car->model.parts[i];
    if (!vehicle_part_def_is(part.def, VEHICLE_PART_TREAD_WHEEL_GROUND)) continue;
    const float r = enlarged + part.link_length;
    // With an enlargement of 0.1 and a link length of 0.4, r is 0.5: the top lies 0.25 - 0.1 =
    // 0.15 above the part, and the bottom 2 * 0.5 = 1.0 lower, at 0.85 below it.
    const vector3 top = part.def->position + vector3{0.0f, r * 0.5f - enlarged, 0.0f};
    const vector3 bottom = top - vector3{0.0f, 2.0f * r, 0.0f};
    for (const vector3& e : {top, bottom}) {
      min = {std::min(min.x, e.x), std::min(min.y, e.y), std::min(min.z, e.z)};
      max = {std::max(max.x, e.x), std::max(max.y, e.y), std::max(max.z, e.z)};
    }
  }
  const float lo[4] = {min.x, min.y, min.z, 0.0f}, hi[4] = {max.x, max.y, max.z, 0.0f};
  std::copy(std::begin(lo), std::end(lo), instance->tread_box_min);
  std::copy(std::begin(hi), std::end(hi), instance->tread_box_max);
}

hk_custom_vehicle_instance* assemble(automobile* car) {
  const vehicle_info* row = car->info;
  auto* instance = new hk_custom_vehicle_instance(car->body, car);
  // The wheel collide and the suspension go in first because fill_data writes through
  // suspension_of and make_parts through collide_of; both would otherwise reach for components
  // that are not installed yet.
  instance->set_wheel_collide(new hk_custom_vehicle_raycast_wheel_collide());
  instance->set_suspension(new hk_custom_vehicle_suspension());
  fill_data(car, instance);
  make_parts(car, instance);
  instance->extra_downforce = new hk_custom_vehicle_extra_downforce(car->body, row->extra_gravity, instance);
  // The downforce is an action of its own beside the vehicle. The instance keeps the pointer so
  // that destroy_instance can take it out of the world again and delete it.
  if (kit_world* world = physics_world_get()) kit_world_add_action(world, instance->extra_downforce);
  compute_tread_box(car, instance);
  instance->autobrake_speed = row->autobrake_speed;
  instance->max_speed = row->enforcedmaxspeed;
  // A negative reverse limit in the row means the same as forward: limits of 40 and -1 give 40
  // both ways, while 40 and 12 give 12 in reverse.
  instance->max_reverse_speed = row->enforcedmaxrspeed < 0.0f ? row->enforcedmaxspeed : row->enforcedmaxrspeed;
  instance->forward_to_reverse_delay = row->forward_to_reverse_delay;
  instance->reverse_to_forward_delay = row->reverse_to_forward_delay;
  instance->yaw_torque_scalar = row->yaw_torque_scalar;
  instance->reverse_torque_multiplier = row->reverse_torque_multiplier;
  return instance;
}

void destroy_instance(hk_custom_vehicle_instance* instance) {
  kit_world* world = physics_world_get();
  // The downforce leaves the world before it is deleted, or the world would go on holding a
  // pointer to freed memory. It also goes before the instance it was made with.
  if (instance->extra_downforce) {
    if (world) kit_world_remove_action(world, instance->extra_downforce);
    delete instance->extra_downforce;
    instance->extra_downforce = nullptr;
  }
  // The phantoms are reached through the instance's wheel collide, so they have to be removed
  // while the instance still exists.
  for (int w = 0; w < instance->wheel_count(); ++w) physics_phantom_remove(instance->wheel_collide()->phantom(w), true);
  delete instance;  // leaves the world on its way
}

}  // namespace

HOOK_TABLE_DEFINE(automobile_hooks, g_hooks, DEFAULTS);

automobile_hooks& automobile_hooks_get() { return g_hooks; }
void automobile_hooks_reset() { g_hooks = DEFAULTS; }

automobile* automobile_from_object(object* obj) {
  // The type and subtype are both checked before the cast; null or another kind of object gives
  // null, which also covers an unknown handle in automobile_from_handle.
  return obj && obj->type == OBJECT_TYPE_VEHICLE && obj->subtype == VEHICLE_SUBTYPE_AUTOMOBILE
             ? static_cast<automobile*>(obj)
             : nullptr;
}

automobile* automobile_from_handle(object_handle handle) { return automobile_from_object(object_from_handle(handle)); }

int automobile_wheel_axle(const vehicle_part& part) {
  // The axle index counts from the front wheels at 0. A part that is none of the four wheel kinds
  // gives -1, which discover_wheels takes as a sign to pass it over.
  if (vehicle_part_def_is(part.def, VEHICLE_PART_FRONT_WHEEL)) return 0;
  if (vehicle_part_def_is(part.def, VEHICLE_PART_REAR_WHEEL)) return 1;
  if (vehicle_part_def_is(part.def, VEHICLE_PART_AXEL_WHEEL_3)) return 2;
  if (vehicle_part_def_is(part.def, VEHICLE_PART_AXEL_WHEEL_4)) return 3;
  return -1;
}

bool automobile_physics_add_wheel(automobile_physics* p, vehicle_part* part, int axle, float z, const vector3& box_min,
                                  const vector3& box_max) {
  // A full table or an axle out of range is refused before anything is written, so a false result
  // leaves the record as it was.
  if (p->wheel_count >= AUTOMOBILE_MAX_WHEELS || axle < 0 || axle >= AUTOMOBILE_MAX_AXLES) return false;
  const uint32_t w = p->wheel_count;
  p->wheel_parts[w] = part;
  p->wheel_axles[w] = axle;
  if (p->axle_wheel_counts[axle] == 0) {
    // The first wheel stands for its whole axle: a box 0.7 high gives a radius of 0.35, and its
    // extent along x is the width.
    p->axle_wheel_radius[axle] = (box_max.y - box_min.y) * 0.5f;
    p->axle_wheel_width[axle] = box_max.x - box_min.x;
  }
  // A new wheel starts as both frontmost and rearmost and loses a flag when an earlier wheel that
  // still has it lies further that way. It can also take the flag from earlier wheels. Wheels
  // added at z 1.5, 1.5, -1.2 and -1.2 end with the first two frontmost and the last two rearmost,
  // as long as the tolerance is small.
  p->frontmost[w] = p->rearmost[w] = 1;
  for (uint32_t e = 0; e < w; ++e) {
    const float b = p->wheel_parts[e] && p->wheel_parts[e]->def ? p->wheel_parts[e]->def->position.z : 0.0f;
    const float a = z;
    // The margin grows with distance from the origin but has a floor: z values of 2 and 1.5 allow
    // twice the tolerance, and values within 1 of the origin allow the tolerance itself. Wheels
    // within the margin count as level and share a flag.
    const float t = AUTOMOBILE_WHEEL_LEVEL_TOLERANCE * std::max({1.0f, std::fabs(a), std::fabs(b)});
    if (p->rearmost[w] && p->rearmost[e]) {
      if (a < b - t) p->rearmost[e] = 0;
      if (a > b + t) p->rearmost[w] = 0;
    }
    if (p->frontmost[w] && p->frontmost[e]) {
      if (a > b + t) p->frontmost[e] = 0;
      if (a < b - t) p->frontmost[w] = 0;
    }
  }
  ++p->axle_wheel_counts[axle];
  ++p->wheel_count;
  return true;
}

float automobile_physics_wheelbase(const automobile_physics& p, const vector3* positions) {
  vector3 sum[2];
  int count[2] = {};
  for (uint32_t w = 0; w < p.wheel_count; ++w) {
    const int a = p.wheel_axles[w];
    // Wheels on the third and fourth axles do not count: the wheelbase is the distance between the
    // mean places of axles 0 and 1. Front wheels at z 1.4 and rear wheels at z -1.2, alike in x
    // and y, give 2.6.
    if (a > 1) continue;
    sum[a] = sum[a] + positions[w];
    ++count[a];
  }
  // With one of the two axles empty there is no distance to measure. The 1 keeps the result above
  // 0 for the callers that divide by it.
  if (count[0] == 0 || count[1] == 0) return 1.0f;
  const vector3 d = sum[0] * (1.0f / float(count[0])) - sum[1] * (1.0f / float(count[1]));
  const float length = std::sqrt(vector3_dot(d, d));
  // A wheelbase of nothing would divide the curvature by 0.
  return length > 0.0f ? length : 1.0f;
}

// ---- the class ----

automobile::automobile() { reset_fields(); }

void automobile::reset_fields() {
  // Handles are just forgotten here, not stopped, so this belongs where no effect or sound of the
  // car is running: at construction and when the car is read from its prop block.
  for (automobile_wheel_state& s : wheel_states) std::fill(std::begin(s.handles), std::end(s.handles), -1);
  at_rest_time = peel_time = horn_time = impact_repeat_time = scrape_repeat_time = timestamp{};
  landing_sound_time = brake_light_time = overturned_time = airborne_time = landing_time = timestamp{};
  net_step_time = timestamp{};
  effects_stopped = upshift_pending = previous_handbrake = 0;
  land_sound = peel_sound = gear_sound = -1;
  throttle_request = land_speed = launch_value = powerslide_level = 0.0f;
  powerslide_friction_factor = 1.0f;
  for (automobile_contact_slot& s : impact_slots) s = automobile_contact_slot{};
  for (automobile_contact_slot& s : scrape_slots) s = automobile_contact_slot{};
  linked_vehicle = OBJECT_HANDLE_NONE;
  net_input = nullptr;
  for (vector3& v : net_step_state) v = vector3{};
}

bool automobile::serialize_prop_block(prop_block* block, bool read) {
  if (!vehicle::serialize_prop_block(block, read)) return false;
  if (!read) {
    const uint8_t yes = 1;
    // Writing needs a named row, since the car is saved by its type's name; without one nothing is
    // added and the write fails.
    return info && info->name && prop_block_add_string(info->name, block, pk_vehicle_type) &&
           prop_block_set_value(block, pk_pos_at_ground.hash, &yes, 1);
  }
  reset_fields();
  // Registration happens on reading alone, and on the host of a running match; the replicated flag
  // is set before the service sees the car.
  if (multi_match_active() && multi_is_host()) {
    replication |= REPLICATION_REPLICATED;
    multiplayer_services_get().automobile_multi_object_register(this, AUTOMOBILE_REPLICATION_CLASS);
  }
  return true;
}

bool automobile::stream_in_out(bool in) {
  if (!in) {
    // The car's own physics goes first, while the base class still has its part of the vehicle
    // streamed in. Streaming in runs the other way round, because the wheels are built from the
    // model's parts.
    tear_down_physics();
    return vehicle::stream_in_out(false);
  }
  if (!vehicle::stream_in_out(true) || !model_present) return false;
  return build_physics();
}

bool automobile::build_physics() {
  physics = automobile_physics{};
  // Set before the build is finished, so that a failure further down can go through
  // tear_down_physics, which destroys the instance just when this flag is set.
  physics_built = 1;
  if (!discover_wheels(this)) {
    physics_built = 0;
    // A car without wheels is destroyed as an object, whereas the later failures take down the
    // physics and report false.
    object_destroy(this, &world_main(), false);
    msg_set("Car %s has no wheels, cannot create", info && info->mesh_name ? info->mesh_name : "");
    return false;
  }
  for (uint32_t i = 0; i < model.part_count; ++i) vehicle_part_link_to_wheel(&model.parts[i], this);
  hk_custom_vehicle_instance* instance = assemble(this);
  // Stored before initialise is tried, because tear_down_physics finds the instance through this
  // field when that step fails.
  physics.instance = instance;
  if (!instance->initialise()) {
    msg_set("Car %s: %s", info->mesh_name, thread_scratch_text());
    tear_down_physics();
    return false;
  }
  vector3 positions[AUTOMOBILE_MAX_WHEELS];
  for (uint32_t w = 0; w < physics.wheel_count; ++w) positions[w] = physics.wheel_parts[w]->def->position;
  physics.wheelbase = automobile_physics_wheelbase(physics, positions);
  for (int w = 0; w < instance->wheel_count(); ++w) physics_phantom_add(instance->wheel_collide()->phantom(w));
  if (info->special_vehicle_type == SPECIAL_VEHICLE_TANK ||
      info->special_vehicle_type == SPECIAL_VEHICLE_ARTILLERY_TANK)
    instance->control_flags |= AUTOMOBILE_TANK;
  instance->throttle = instance->brake = instance->steering = 0.0f;
  // A newly built car stands with its handbrake on, unless its input is disabled; locked input
  // leaves the handbrake as it is.
  if (!instance->input_locked()) instance->handbrake = (instance->control_flags & AUTOMOBILE_INPUT_DISABLED) ? 0 : 1;
  if (kit_world* world = physics_world_get()) {
    if (!kit_world_add_action(world, instance)) {
      msg_set("Car %s: %s", info->mesh_name, thread_scratch_text());
      tear_down_physics();
      return false;
    }
  }
  ai_drive.wheelbase = physics.wheelbase;
  // The wheelbase is above 0 by the rules of automobile_physics_wheelbase. For a steering angle of
  // 0.6 radians and a wheelbase of 2.5, this sine form gives about 0.226, and the tangent form
  // below about 0.274, a turning radius of about 3.65.
  ai_drive.max_curvature = std::sin(info->max_steering_angle) / physics.wheelbase;
  // The tightest curve the car drives; the AI driver turns round on it.
  ai_drive.min_turn_curvature = std::tan(info->max_steering_angle) / physics.wheelbase;
  ai_drive.turn_curvature = ai_drive.min_turn_curvature;
  // assemble has left the player's tuning in place, so a car without a player at the wheel is
  // switched over here, once the instance is complete.
  if (!driven_by_player(this)) automobile_set_ai_handling(this, true, false);
  // Runs last, when the vehicle is in the world. The body is woken before it is given its speed
  // along the car's forward axis; a speed of 0 leaves it as it is.
  if (ai_drive.initial_speed != 0.0f && vehicle_from_handle(handle) && body != BODY_NONE) {
    physkit_body_activate(body);
    physkit_body_set_linear_velocity(body, orientation.forward * ai_drive.initial_speed);
  }
  return true;
}

void automobile::tear_down_physics() {
  // A second call finds no instance and destroys nothing, but the effects and scrapes are stopped
  // on every call, also after a build that failed early.
  if (physics_built && physics.instance) destroy_instance(physics.instance);
  physics.instance = nullptr;
  automobile_physics_clear_effects(this);
  VEHICLE_PERIPHERY.scrapes_stop_all(this);
  physics_built = 0;
}

void automobile::detach_all() {
  // The linked vehicle does not outlive this call. Its handle is cleared before the base class
  // detaches the rest.
  if (vehicle* linked = vehicle_from_handle(linked_vehicle)) object_destroy(linked, &world_main(), false);
  linked_vehicle = OBJECT_HANDLE_NONE;
  vehicle::detach_all();
}

body_handle automobile::get_extra_body() {
  if (!physics_built || !physics.instance) return BODY_NONE;
  // The first wheel in index order that touches a body decides, even when other wheels stand on
  // different ones.
  for (int w = 0; w < physics.instance->wheel_count(); ++w)
    if (physics.instance->wheel(w).contact_body != KIT_NO_OBJECT) return physics.instance->wheel(w).contact_body;
  return BODY_NONE;
}

void automobile::start_engine(bool restart) {
  if (veh_flags & VEH_F_ENGINE_RUNNING) {
    vehicle_object_hooks& hooks = vehicle_object_hooks_get();
    // With the engine already running, a restart just renews the sound, and does so only if the
    // earlier one is still playing; the engine flags stay as they are.
    if (restart && started_engine_sound != -1 && hooks.engine_sound_playing(started_engine_sound))
      engine_sound = started_engine_sound = hooks.engine_sounds_start(this, true);
    return;
  }
  vehicle::start_engine(restart);
  if (physics_built && physics.instance) physics.instance->control_flags |= AUTOMOBILE_ENGINE_RUNNING;
}

object_handle automobile::standing_on() {
  if (!physics_built || !physics.instance) return OBJECT_HANDLE_NONE;
  for (int w = 0; w < physics.instance->wheel_count(); ++w) {
    const object* owner = physkit_entity_get_owner(physics.instance->wheel(w).contact_body);
    // Wheels whose contact has no owner, or an owner of another subtype, are passed over, so the
    // answer is the first matching object under any wheel.
    if (owner && owner->subtype == STANDING_SUBTYPE) return owner->handle;
  }
  return OBJECT_HANDLE_NONE;
}

void automobile::park_engine() {
  // The horn is silenced before the engine test, so a car whose engine is already off loses its
  // horn as well.
  automobile_stop_horn(handle);
  if (!(veh_flags & VEH_F_ENGINE_RUNNING)) return;
  stop_engine(false, false);
  if (physics_built && physics.instance) physics.instance->control_flags &= ~AUTOMOBILE_ENGINE_RUNNING;
}

// ---- handling, wreck, release ----

void automobile_set_ai_handling(automobile* car, bool ai, bool allow_player) {
  if (!car || !car->physics_built || !car->physics.instance) return;
  hk_custom_vehicle_instance* i = car->physics.instance;
  const vehicle_info* row = car->info;
  hk_custom_vehicle_raycast_wheel_collide* collide = collide_of(i);
  // Set ahead of the early return below, so the choice between rays and the other wheel cast
  // follows `ai` even when the tuning itself does not change. never_rays overrules it.
  collide->use_rays = ai && !collide->never_rays ? 1 : 0;
  // Without allow_player the AI tuning is used whatever `ai` says: (false, false) turns the rays
  // off and still picks the AI's values.
  const bool use_ai = allow_player ? ai : true;
  if (((i->control_flags & AUTOMOBILE_AI_HANDLING) != 0) == use_ai) return;
  i->control_flags = use_ai ? i->control_flags | AUTOMOBILE_AI_HANDLING : i->control_flags & ~AUTOMOBILE_AI_HANDLING;
  kit_vehicle_data& d = i->data();
  for (int w = 0; w < i->wheel_count(); ++w) {
    const vehicle_axle_info& axle = axle_of(row, d.wheels[w].axle);
    d.wheels[w].friction = use_ai ? axle.ai_wheel_friction : axle.wheel_friction;
  }
  // The unit inertia is the row's factor times the model's inertia, as the building gives it, so
  // that switching back and forth keeps the handling.
  const float yaw_inertia = diagonal(car->model.mesh->chassis_inertia, 1);
  d.chassis_unit_inertia_yaw = (use_ai ? row->ai_yaw_unit_inertia : row->yaw_unit_inertia) * yaw_inertia;
  d.friction_equalizer = use_ai ? row->ai_static_load_friction : row->static_load_friction;
  steering_of(i)->full_angle_speed = use_ai ? row->ai_max_speed_steering : row->max_speed_steering;
  brakes_of(i)->min_time_to_block = use_ai ? row->ai_min_time_to_block : row->min_time_to_block;
  damper_of(i)->normal_spin_damping = use_ai ? row->normal_spin_damping_ai : row->normal_spin_damping;
  kit_body_set_quality_type(car->body, use_ai ? QUALITY_AI : QUALITY_PLAYER);
  // The divisor never falls below 1: a player's row value of 0.5 gives 1 and a value of 3 gives 3,
  // while the AI gets 1.
  car->impulse_divisor = use_ai ? 1.0f : std::max(1.0f, row->collision_mass_scalar);
  car->scale_impulses = use_ai ? 0 : 1;
  i->max_speed = use_ai ? row->aienforcedmaxspeed : row->enforcedmaxspeed;
  engine_of(i)->max_torque = use_ai ? row->aitorque : row->torque;
  // Reads the max_speed set just above, so it has to come after it: with a negative row limit,
  // reverse follows the AI's or the player's forward limit, whichever was chosen.
  i->max_reverse_speed = row->enforcedmaxrspeed < 0.0f ? i->max_speed : row->enforcedmaxrspeed;
  // Comes after the wheel frictions, inertia and equalizer have been changed, so that the instance
  // works from the new data.
  i->reinitialise_data();
}

void automobile_make_wreck(automobile* car) {
  if (!car || !car->physics_built || !car->physics.instance) return;
  hk_custom_vehicle_instance* i = car->physics.instance;
  hk_custom_vehicle_suspension* suspension = suspension_of(i);
  for (int w = 0; w < i->wheel_count(); ++w) {
    suspension->lines[w].length = WRECK_SUSPENSION_LENGTH;
    suspension->static_length[w] = WRECK_SUSPENSION_LENGTH;
    suspension->springs[w].strength = WRECK_SPRING_STRENGTH;
  }
  kit_vehicle_default_velocity_damper* damper = damper_of(i);
  damper->normal_spin_damping = damper->collision_spin_damping = WRECK_SPIN_DAMPING;
  damper->collision_threshold = car->info->collision_spin_threshold;
  collide_of(i)->filter_info = WRECK_WHEELS_FILTER_INFO;
  // The new filter info is a value in the wheel collide; the phantoms already in the world need
  // this update to take it up.
  for (int w = 0; w < i->wheel_count(); ++w) physkit_phantom_update_filter(i->wheel_collide()->phantom(w));
  if (i->extra_downforce) i->extra_downforce->set_enabled(false);
  // The suspension, damping and filter changes above apply to a fixed body too; its mass is left
  // alone.
  if (physkit_body_get_motion_type(car->body) == MOTION_FIXED) return;
  vector3 com;
  float mass = 0.0f;
  matrix33 inertia;
  if (!physkit_body_get_mass_properties(car->body, &com, &mass, &inertia) || !(mass > 0.0f)) return;
  const float wreck_mass = car->info->mass * WRECK_MASS_SHARE;
  // The inertia shrinks with the mass: a body of 1500 brought to 900 has its inertia scaled by
  // 0.6. A second call finds 900 already there, scales by 1 and changes nothing.
  const float scale = wreck_mass / mass;
  physkit_body_set_mass_properties(car->body, com, wreck_mass,
                                   matrix33{inertia.right * scale, inertia.up * scale, inertia.forward * scale});
}

void automobile_release_driving(automobile* car) {
  if (!car || !car->physics_built || !car->physics.instance) return;
  hk_custom_vehicle_instance* i = car->physics.instance;
  // The pedals are released and the handbrake set as after a build; the steering value is left
  // where it was.
  i->throttle = 0.0f;
  i->brake = 0.0f;
  if (!i->input_locked()) i->handbrake = (i->control_flags & AUTOMOBILE_INPUT_DISABLED) ? 0 : 1;
  VEHICLE_PERIPHERY.scrapes_stop_all(car);
}

void automobile::make_wreck() { automobile_make_wreck(this); }

void automobile::release_driving() { automobile_release_driving(this); }

void automobile_note_upshift(automobile* car) {
  if (!car) return;
  // The flag is set before the hook runs, so the hook already sees the shift as pending.
  car->upshift_pending = 1;
  g_hooks.shake_gear_shift(car);
}
