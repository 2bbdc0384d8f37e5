// The vehicle's default wheel collide: one ray (or one sphere sweep) per wheel along its
// suspension line, run from inside the step before the solver. Each wheel owns a sphere phantom
// made once at initialisation; its shape is what the sphere sweeps cast.

#include <algorithm>
#include <cmath>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_bullet_math.h"
#include "platform/physics/kit_cast_internal.h"
#include "platform/physics/kit_object_state.h"
#include "platform/physics/kit_phantom.h"
#include "platform/physics/kit_phantom_state.h"
#include "platform/physics/kit_query_types.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_shape_state.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_types.h"
#include "platform/physics/kit_vehicle.h"
#include "platform/physics/kit_world_state.h"

namespace {

// Finds what each wheel touches and turns it into suspension length, contact data and closing
// speed. For each wheel, collide() clears the stored result, lets cast_wheel() choose between a
// ray and a sphere sweep, and fills the output from the hit. Both casts express their fraction
// over line length plus wheel radius, which lets collide() treat them alike. The sweeps borrow
// their shape from phantoms made by init(), which this object holds until it is destroyed. Results
// stay stored between steps, so a body that goes away has to be cleared from them through
// forget_body().
btVector3 line_direction(const kit_vehicle_suspension::wheel_line& line) {
  const btVector3 d = bt_vec(line.direction);
  return d.length2() > 1e-12f ? d.normalized() : btVector3(0, -1, 0);
}

}  // namespace

kit_vehicle_ray_wheel_collide::~kit_vehicle_ray_wheel_collide() {
  // Only the first phantom_count_ entries hold a reference, including after an init() that stopped
  // halfway.
  for (int i = 0; i < phantom_count_; ++i) kit_object_remove_reference(phantoms_[i]);
}

bool kit_vehicle_ray_wheel_collide::init(kit_vehicle_instance& vehicle) {
  const kit_vehicle_data& d = vehicle.data();
  // Made once: a second initialisation keeps the phantoms and fits their spheres to the radii.
  for (int i = phantom_count_; i < d.wheel_count; ++i) {
    kit_shape* sphere = kit_shape_create_sphere(d.wheels[i].radius);
    if (!sphere) return false;
    kit_transform place;
    place.translation = vehicle.wheel(i).hardpoint;
    phantoms_[i] = kit_phantom_create_shape(KIT_PHANTOM_SIMPLE_SHAPE, sphere, place, filter_info);
    // The local reference is dropped before the phantom is checked, so the failure return below
    // does not leak it.
    kit_shape_remove_reference(sphere);
    if (phantoms_[i] == KIT_NO_OBJECT) return false;
    // The count grows only after a success. A failed init() therefore keeps what it made, and a
    // later call carries on at the first wheel still without a phantom.
    phantom_count_ = i + 1;
  }
  reset_results();
  return true;
}

kit_object_id kit_vehicle_ray_wheel_collide::phantom(int wheel) const {
  // An index out of range, or a wheel without a phantom yet, gives KIT_NO_OBJECT; cast_wheel()
  // relies on this to choose the ray.
  return wheel >= 0 && wheel < phantom_count_ ? phantoms_[wheel] : KIT_NO_OBJECT;
}

void kit_vehicle_ray_wheel_collide::reset_results() {
  for (kit_vehicle_cast_result& r : results) r = kit_vehicle_cast_result{};
}

void kit_vehicle_ray_wheel_collide::forget_body(kit_object_id body) {
  for (kit_vehicle_cast_result& r : results) {
    // Clears the whole record, not just the id, so no point or normal of the lost body stays
    // behind.
    if (r.body == body) r = kit_vehicle_cast_result{};
  }
}

float kit_vehicle_ray_wheel_collide::contact_friction(kit_vehicle_instance&, int, const kit_vehicle_cast_result&,
                                                      float friction) {
  return friction;
}

bool kit_vehicle_ray_wheel_collide::step_ray_cast(kit_world* world, const kit_ray_input& ray,
                                                  kit_ray_collector* collector, kit_object_id ignore) {
  // cast_ray() calls the kit function directly, so a change here does not reach the default wheel
  // ray.
  return kit_step_ray_cast(world, ray, collector, ignore);
}

bool kit_vehicle_ray_wheel_collide::step_linear_cast(kit_world* world, const kit_linear_cast_input& cast,
                                                     kit_cast_collector* collector) {
  return kit_step_linear_cast(world, cast, collector);
}

const kit_shape* kit_vehicle_ray_wheel_collide::phantom_shape(int wheel) const {
  const kit_phantom* p = kit_phantom_lookup(phantom(wheel));
  return p ? p->shape : nullptr;
}

bool kit_vehicle_ray_wheel_collide::cast_wheel(kit_vehicle_instance& vehicle, kit_world* world, int wheel,
                                               kit_vehicle_cast_result* result) {
  // The ray stands in only when no phantom exists; a sphere sweep that finds nothing counts as a
  // miss and is not retried as a ray.
  return use_sphere_casts && phantom(wheel) != KIT_NO_OBJECT ? cast_sphere(vehicle, world, wheel, result)
                                                             : cast_ray(vehicle, world, wheel, result);
}

bool kit_vehicle_ray_wheel_collide::cast_ray(kit_vehicle_instance& vehicle, kit_world* world, int wheel,
                                             kit_vehicle_cast_result* result) {
  const kit_vehicle_wheel_info& w = vehicle.wheel(wheel);
  kit_ray_input ray;
  ray.from = w.hardpoint;
  ray.to = w.ray_end;
  ray.filter_info = filter_info;
  kit_closest_ray_collector collector;
  // The chassis is passed as the body to ignore, since the ray starts at its own hardpoint. The
  // result is written only after a hit.
  if (!kit_step_ray_cast(world, ray, &collector, vehicle.chassis()) || !collector.has_hit()) return false;
  result->fraction = collector.hit.fraction;
  result->body = collector.hit.root;
  result->shape_key = kit_key_path_innermost(collector.hit.path);
  result->normal = collector.hit.normal;
  const btVector3 from = bt_vec(ray.from), to = bt_vec(ray.to);
  result->point = kit_from_bt(from + (to - from) * collector.hit.fraction);
  return true;
}

bool kit_vehicle_ray_wheel_collide::cast_sphere(kit_vehicle_instance& vehicle, kit_world* world, int wheel,
                                                kit_vehicle_cast_result* result) {
  const kit_phantom* p = kit_phantom_lookup(phantom(wheel));
  if (!p || !p->shape) return false;
  const kit_vehicle_wheel_info& w = vehicle.wheel(wheel);
  const kit_vehicle_suspension::wheel_line& line = vehicle.suspension()->lines[wheel];
  const float radius = vehicle.data().wheels[wheel].radius;
  const btVector3 from = bt_vec(w.hardpoint);
  const btVector3 direction = (bt_vec(w.ray_end) - from).normalized();
  kit_linear_cast_input cast;
  cast.shape = p->shape;
  cast.from.translation = w.hardpoint;
  // The sphere's centre travels just the line length, because the sphere itself reaches one radius
  // further.
  cast.to = kit_from_bt(from + direction * line.length);
  cast.filter_info = filter_info;
  cast.caster = vehicle.chassis();
  kit_closest_cast_collector collector;
  if (!kit_step_linear_cast(world, cast, &collector) || !collector.has_hit()) return false;
  const float full = line.length + radius;
  // Converts the centre's travel to the ray's scale. With length 0.5, radius 0.3 and a hit at 0.4,
  // this is (0.2 + 0.3) / 0.8 = 0.625, from which collide() recovers 0.8 * 0.625 - 0.3 = 0.2, the
  // distance the centre moved.
  result->fraction = full > 0.0f ? std::min(1.0f, (line.length * collector.hit.fraction + radius) / full) : 0.0f;
  // Index 1 is the side that was hit; the shape key below must come from the same side.
  result->body = collector.hit.root[1];
  result->shape_key = kit_key_path_innermost(collector.hit.path[1]);
  result->normal = collector.hit.normal;
  result->point = collector.hit.position;
  return true;
}

void kit_vehicle_ray_wheel_collide::collide(kit_vehicle_instance& vehicle, kit_world* world, float,
                                            kit_vehicle_collision_output* out) {
  const kit_vehicle_suspension* suspension = vehicle.suspension();
  for (int i = 0; i < vehicle.wheel_count(); ++i) {
    const kit_vehicle_suspension::wheel_line& line = suspension->lines[i];
    const float radius = vehicle.data().wheels[i].radius;
    const btVector3 direction = kit_body_lookup(vehicle.chassis())
                                    ? (bt_vec(vehicle.wheel(i).ray_end) - bt_vec(vehicle.wheel(i).hardpoint))
                                    : btVector3(0, -1, 0);
    // A ray of almost no length has no usable direction, so the suspension line's own is taken,
    // which itself falls back to straight down.
    const btVector3 unit = direction.length2() > 1e-12f ? direction.normalized() : line_direction(line);
    kit_vehicle_cast_result& r = results[i];
    r = kit_vehicle_cast_result{};
    kit_vehicle_collision_output& c = out[i];
    c = kit_vehicle_collision_output{};
    if (!cast_wheel(vehicle, world, i, &r)) {
      // Cleared again so that nothing a failed cast may have written is kept.
      r = kit_vehicle_cast_result{};
      // A wheel in the air hangs at full extension, with its contact placed at the end of the ray
      // and the normal pointing back up the line.
      c.suspension_length = line.length;
      c.contact_point = vehicle.wheel(i).ray_end;
      c.contact_normal = kit_from_bt(-unit);
      continue;
    }
    c.fraction = r.fraction;
    c.contact_body = r.body;
    c.contact_shape_key = r.shape_key;
    c.contact_point = r.point;
    c.contact_normal = r.normal;
    // The radius is taken off because the fraction runs to the wheel's bottom. A hit closer than
    // one radius would go negative: 0.8 * 0.25 - 0.3 = -0.1 becomes 0, fully compressed.
    c.suspension_length = std::min(std::max((line.length + radius) * r.fraction - radius, 0.0f), line.length);
    c.contact_friction = contact_friction(vehicle, i, r, kit_body_friction(r.body));
    const btVector3 point = bt_vec(r.point);
    btVector3 velocity = bt_vec(kit_body_point_velocity(vehicle.chassis(), r.point));
    // Only the motion relative to the ground counts, so a vehicle standing on a moving platform
    // shows no closing speed.
    if (kit_body_is_movable(r.body)) velocity -= bt_vec(kit_body_point_velocity(r.body, kit_from_bt(point)));
    // Negative while the chassis nears the ground, the sign spring_force() expects for
    // compression: falling at 2 m/s along a line pointing down gives -2.
    c.closing_speed = -float(velocity.dot(unit));
  }
}
