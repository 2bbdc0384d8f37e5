/*
 * Finds what each wheel stands on, turns that into spring forces and chassis velocities, and later
 * poses the wheel meshes and the parts linked to them. The collide step casts a ray or sphere per
 * wheel and writes a contact plane with its friction and closing speed. The suspension step then
 * treats that plane as fixed while it moves a private copy of the chassis through short sub-steps,
 * so no new cast is made between them. The cast point members carry a sphere's contact from the
 * cast back to the collide loop, so wheels have to be handled one at a time. Placement reads the
 * wheel state the kit holds, so it shows the result of the last physics step.
 */
#include "vehicles/automobile/wheels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/random.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "vehicles/automobile/automobile.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/object.h"

namespace {

constexpr uint8_t CONTROL_FLAG_BIT_5 = 0x20;
// Below this cosine between contact normal and wheel direction, the plane distance is not divided
// by it, as the quotient would blow up.
constexpr float PARALLEL_EPSILON = 1.1920929e-7f;
// Caps the compression before it is scaled and raised to a power, which keeps the result bounded
// for ordinary strengths.
constexpr float MAX_COMPRESSION = 1e5f;
constexpr uint8_t BUILDING_MOVER_SUBTYPE = 1;
constexpr float GRAVITY = 9.8f;

// ---- small vector helpers over the kit's type ----
kit_vec3 add(const kit_vec3& a, const kit_vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
kit_vec3 sub(const kit_vec3& a, const kit_vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
kit_vec3 scale(const kit_vec3& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(const kit_vec3& a, const kit_vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
kit_vec3 cross(const kit_vec3& a, const kit_vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Vectors of length 1e-12 or less give the fallback, and so does a NaN length, because the
// comparison is then false.
kit_vec3 normalized_or(const kit_vec3& v, const kit_vec3& fallback) {
  const float l = std::sqrt(dot(v, v));
  return l > 1e-12f ? scale(v, 1.0f / l) : fallback;
}

// The cast is unchecked: it is valid just for vehicles created as hk_custom_vehicle_instance.
hk_custom_vehicle_instance& custom(kit_vehicle_instance& vehicle) {
  return static_cast<hk_custom_vehicle_instance&>(vehicle);
}

// ---- the local motion the suspension integrates ----
struct local_motion {
  kit_vec3 com;             // world space
  kit_rotation rotation;    // the body's frame
  kit_vec3 com_local;       // in the body's frame
  kit_vec3 velocity, spin;  // linear and angular velocity
  // Zero means that impulses do not change the linear velocity.
  float inverse_mass = 0.0f;
  kit_matrix3 inverse_inertia_local;  // in the body's frame

  // Rotates about the centre of mass rather than the body's origin, so com_local lands exactly on
  // com. Points must be given in the body's frame.
  kit_vec3 to_world(const kit_vec3& p) const { return add(com, kit_rotate(rotation, sub(p, com_local))); }
  kit_vec3 point_velocity(const kit_vec3& p) const { return add(velocity, cross(spin, sub(p, com))); }
  void apply_impulse(const kit_vec3& impulse, const kit_vec3& at) {
    velocity = add(velocity, scale(impulse, inverse_mass));
    // The angular impulse into the body's frame, through the inverse inertia, and back.
    const kit_vec3 torque = cross(sub(at, com), impulse);
    // The dot products with the rotation's columns multiply by its transpose, which is its inverse
    // as long as the columns stay orthonormal. The inertia can then remain constant in the body's
    // frame.
    const kit_vec3 local = {dot(rotation.column[0], torque), dot(rotation.column[1], torque),
                            dot(rotation.column[2], torque)};
    spin = add(spin, kit_rotate(rotation, kit_rotate(inverse_inertia_local, local)));
  }
  // One first-order step that uses the velocity already changed by this sub-step's impulses.
  // Gravity is not added here.
  void integrate(float h) {
    com = add(com, scale(velocity, h));
    kit_vec3 c[3];
    // Moving each axis along its tangent lengthens it: at 10 rad/s and h = 0.01 a unit axis
    // perpendicular to the spin becomes about 1.005 long. Without the correction below, the error
    // would build up over the sub-steps.
    for (int i = 0; i < 3; ++i) c[i] = add(rotation.column[i], scale(cross(spin, rotation.column[i]), h));
    // Orthonormal again (Gram-Schmidt), right-handed.
    c[0] = normalized_or(c[0], {1.0f, 0.0f, 0.0f});
    c[1] = normalized_or(sub(c[1], scale(c[0], dot(c[0], c[1]))), {0.0f, 1.0f, 0.0f});
    // The third axis is rebuilt from the other two, so its own integrated value is dropped and the
    // frame cannot turn left-handed.
    c[2] = cross(c[0], c[1]);
    for (int i = 0; i < 3; ++i) rotation.column[i] = c[i];
  }
};

// The inverse of a symmetric 3 x 3 matrix; zero when singular.
kit_matrix3 inverse_of(const kit_matrix3& m) {
  const kit_vec3& a = m.column[0];
  const kit_vec3& b = m.column[1];
  const kit_vec3& c = m.column[2];
  const kit_vec3 r0 = cross(b, c), r1 = cross(c, a), r2 = cross(a, b);
  const float det = dot(a, r0);
  kit_matrix3 out;
  // Written as a negation so that a NaN determinant also counts as singular. With the zero matrix
  // an impulse still moves the body but does not turn it.
  if (!(std::fabs(det) > 1e-12f)) {
    out.column[0] = out.column[1] = out.column[2] = kit_vec3{};
    return out;
  }
  const float k = 1.0f / det;
  // Rows of the inverse are r0, r1, r2 / det; as columns of the transposed (symmetric) matrix.
  out.column[0] = {r0.x * k, r1.x * k, r2.x * k};
  out.column[1] = {r0.y * k, r1.y * k, r2.y * k};
  out.column[2] = {r0.z * k, r1.z * k, r2.z * k};
  return out;
}

// Takes a snapshot of the chassis for the suspension to work on; the body itself is untouched. On
// false the snapshot is incomplete and must not be used.
bool make_local_motion(kit_object_id chassis, local_motion* m) {
  kit_transform frame;
  float mass = 0.0f;
  kit_matrix3 inertia;
  if (!kit_body_get_transform(chassis, &frame) ||
      !kit_body_get_mass_properties(chassis, &m->com_local, &mass, &inertia))
    return false;
  m->rotation = frame.rotation;
  m->com = kit_transform_point(frame, m->com_local);
  m->velocity = kit_body_linear_velocity(chassis);
  m->spin = kit_body_angular_velocity(chassis);
  m->inverse_mass = mass > 0.0f ? 1.0f / mass : 0.0f;
  m->inverse_inertia_local = inverse_of(inertia);
  return true;
}

}  // namespace

// ---- which hits count ----

bool automobile_wheel_hit_counts(const hk_custom_vehicle_instance& vehicle, kit_object_id body) {
  // Rays start at the hardpoints, within or near the car, so the chassis itself must be ruled out
  // or a wheel could stand on its own vehicle.
  if (body == KIT_NO_OBJECT || body == vehicle.chassis()) return false;
  object* own = vehicle.owner;
  object* owner = physkit_entity_get_owner(body);
  if (own && owner == own) return false;  // another collidable of the chassis's identity
  // In the normal state every other body carries a wheel, including bodies without an owner. The
  // stricter list below applies while the ignore-impulses flag is set, and then an unowned body
  // does not count.
  if (!(vehicle.control_flags & AUTOMOBILE_IGNORE_IMPULSES)) return true;
  if (!owner) return false;
  if (owner->type == WHEEL_GROUND_OBJECT_TYPE) return true;
  // missing: the movers' own test that admits them as ground; every building mover (type 2, subtype
  // 1) counts while impulses are ignored.
  return owner->type == OBJECT_TYPE_MOVER && owner->subtype == BUILDING_MOVER_SUBTYPE;
}

// With unit vectors the product is the cosine: a downward ray gives -1 on flat ground and +1 on
// the underside of a ceiling. Lower values face the ray more squarely.
bool automobile_wheel_ray_faces(const kit_vec3& direction, const kit_vec3& normal) {
  return dot(direction, normal) <= WHEEL_RAY_FACING_LIMIT;
}

// Works out a contact normal that opposes the wheel's direction, which the suspension needs to
// push the chassis away from the ground.
kit_vec3 automobile_wheel_bend_normal(const kit_vec3& normal, const kit_vec3& direction) {
  const float along = dot(normal, direction);
  if (along < 0.0f) return normal;
  // Keep a sliver against the direction so the contact plane still faces the wheel.
  const kit_vec3 bent = sub(normal, scale(direction, along + WHEEL_UNDERSIDE_MARGIN));
  return normalized_or(bent, scale(direction, -1.0f));
}

physkit_closest_wheel_ray_hit_collector::physkit_closest_wheel_ray_hit_collector(
    const hk_custom_vehicle_instance* owner, const kit_vec3& ray_direction)
    : vehicle(owner), direction(normalized_or(ray_direction, {0.0f, -1.0f, 0.0f})) {}

// Rejected hits return before the base class sees them. Otherwise a nearer one, such as the
// chassis, would become the closest hit and hide the ground behind it.
void physkit_closest_wheel_ray_hit_collector::add_hit(const kit_ray_hit& h) {
  if (vehicle && !automobile_wheel_hit_counts(*vehicle, h.root)) return;
  if (!automobile_wheel_ray_faces(direction, h.normal)) return;
  kit_closest_ray_collector::add_hit(h);
}

physkit_closest_linear_wheel_cast_collector::physkit_closest_linear_wheel_cast_collector(
    const hk_custom_vehicle_instance* owner)
    : vehicle(owner) {}

void physkit_closest_linear_wheel_cast_collector::add_hit(const kit_cast_hit& h) {
  // Entry 1 of the pair is the body that was hit, entry 0 the swept sphere. There is no facing
  // test as for rays: the sphere cast bends an unsuitable normal afterwards instead.
  if (vehicle && !automobile_wheel_hit_counts(*vehicle, h.root[1])) return;
  // missing: the face's normal in place of the sweep's contact normal at a triangle's edge; the kit
  // reports the sweep's normal, which on a triangle's face is the triangle's own.
  kit_closest_cast_collector::add_hit(h);
}

// ---- the wheel collision ----

bool hk_custom_vehicle_raycast_wheel_collide::init(kit_vehicle_instance& vehicle) {
  if (!kit_vehicle_ray_wheel_collide::init(vehicle)) return false;
  custom(vehicle).control_flags &= static_cast<uint8_t>(~CONTROL_FLAG_BIT_5);
  // Started from zero so that a second init can also shrink it. The bounding box uses this value
  // as its margin, so init has to run again when wheel radii change.
  max_wheel_radius = 0.0f;
  for (int w = 0; w < vehicle.data().wheel_count; ++w)
    max_wheel_radius = std::max(max_wheel_radius, vehicle.data().wheels[w].radius);
  return true;
}

float hk_custom_vehicle_raycast_wheel_collide::contact_friction(kit_vehicle_instance&, int,
                                                                const kit_vehicle_cast_result& hit, float friction) {
  // Scales friction by the height of the normal: flat ground (y = 1) keeps all of it, a 60 degree
  // slope (y = 0.5) keeps 0.625, and a wall or overhang keeps a quarter.
  return friction * (0.25f + 0.75f * std::max(0.0f, hit.normal.y));
}

void hk_custom_vehicle_raycast_wheel_collide::wheels_bounding_box(kit_vehicle_instance& vehicle, kit_vec3* min,
                                                                  kit_vec3* max) const {
  const float big = std::numeric_limits<float>::max();
  // Starts inside out so that the first point sets both corners.
  kit_vec3 lo{big, big, big}, hi{-big, -big, -big};
  auto grow = [&](const kit_vec3& p) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  };
  for (int w = 0; w < vehicle.wheel_count(); ++w) {
    grow(vehicle.wheel(w).hardpoint);
    grow(vehicle.wheel(w).ray_end);
  }
  // Hardpoints and ray ends lie on the wheel's centre line, so the box is widened by the largest
  // radius. This comes before the tread corners are added, which need no such margin.
  const float r = max_wheel_radius;
  lo = sub(lo, {r, r, r});
  hi = add(hi, {r, r, r});
  kit_transform frame;
  if (kit_body_get_transform(vehicle.chassis(), &frame)) {
    const hk_custom_vehicle_instance& v = custom(vehicle);
    // The bits of the counter choose minimum or maximum on x, y and z. All eight corners are
    // needed because under a turned chassis two opposite ones do not bound the box. An all-zero
    // tread box just adds the chassis origin.
    for (int corner = 0; corner < 8; ++corner) {
      const kit_vec3 local{(corner & 1) ? v.tread_box_max[0] : v.tread_box_min[0],
                           (corner & 2) ? v.tread_box_max[1] : v.tread_box_min[1],
                           (corner & 4) ? v.tread_box_max[2] : v.tread_box_min[2]};
      grow(kit_transform_point(frame, local));
    }
  }
  *min = lo;
  *max = hi;
}

bool hk_custom_vehicle_raycast_wheel_collide::cast_wheel(kit_vehicle_instance& vehicle, kit_world* world, int wheel,
                                                         kit_vehicle_cast_result* result) {
  // Cleared for every wheel, or a ray hit would take over the contact point that the previous
  // wheel's sphere left behind.
  cast_point = kit_vec3{};
  cast_point_set = 0;
  // A wheel without a phantom shape falls back to the ray even when spheres are in use.
  if (use_rays || !phantom_shape(wheel)) return ray(custom(vehicle), world, wheel, result);
  return sphere(custom(vehicle), world, wheel, result);
}

bool hk_custom_vehicle_raycast_wheel_collide::ray(hk_custom_vehicle_instance& vehicle, kit_world* world, int wheel,
                                                  kit_vehicle_cast_result* result) {
  const kit_vehicle_wheel_info& w = vehicle.wheel(wheel);
  kit_ray_input input;
  input.from = w.hardpoint;
  input.to = w.ray_end;
  input.filter_info = filter_info;
  physkit_closest_wheel_ray_hit_collector collector(&vehicle, sub(w.ray_end, w.hardpoint));
  if (!step_ray_cast(world, input, &collector, vehicle.chassis()) || !collector.has_hit()) return false;
  // The fraction runs over the whole line from hardpoint to ray end, which is radius plus
  // suspension length. The sphere cast converts its own fraction to the same scale.
  result->fraction = collector.hit.fraction;
  result->body = collector.hit.root;
  result->shape_key = kit_key_path_innermost(collector.hit.path);
  result->normal = collector.hit.normal;
  result->point = add(w.hardpoint, scale(sub(w.ray_end, w.hardpoint), collector.hit.fraction));
  return true;
}

bool hk_custom_vehicle_raycast_wheel_collide::sphere(hk_custom_vehicle_instance& vehicle, kit_world* world, int wheel,
                                                     kit_vehicle_cast_result* result) {
  const kit_vehicle_wheel_info& w = vehicle.wheel(wheel);
  const float radius = vehicle.data().wheels[wheel].radius;
  const float length = vehicle.suspension()->lines[wheel].length;
  const kit_vec3 direction = normalized_or(sub(w.ray_end, w.hardpoint), {0.0f, -1.0f, 0.0f});
  // The phantom stays where it is (the kit moves phantoms only between steps); the sweep needs its
  // sphere alone.
  kit_linear_cast_input cast;
  cast.shape = phantom_shape(wheel);
  cast.from.translation = w.hardpoint;
  // The sphere's centre stops one radius short of the ray end, so that its lowest point reaches
  // just as far as a ray would.
  cast.to = sub(w.ray_end, scale(direction, radius));
  cast.filter_info = filter_info;
  cast.caster = vehicle.chassis();
  physkit_closest_linear_wheel_cast_collector collector(&vehicle);
  collector.early_out_fraction = std::numeric_limits<float>::max();
  if (!step_linear_cast(world, cast, &collector) || !collector.has_hit()) {
    result->fraction = 1.0f;
    result->body = KIT_NO_OBJECT;
    return false;
  }
  result->body = collector.hit.root[1];
  result->shape_key = kit_key_path_innermost(collector.hit.path[1]);
  result->normal = automobile_wheel_bend_normal(collector.hit.normal, direction);
  cast_point = add(collector.hit.position, scale(direction, WHEEL_SPHERE_CAST_MARGIN));
  // Makes the collide loop use this point, which may lie beside the wheel's centre line, instead
  // of one computed along the line.
  cast_point_set = 1;
  // The sphere's fraction covers the length alone, so it is rescaled to radius plus length.
  // Leaving out the margin, radius 0.3, length 0.5 and a hit at 0.4 give (0.3 + 0.2) / 0.8 =
  // 0.625. The collide loop turns that back into 0.8 x 0.625 - 0.3 = 0.2, the distance the centre
  // moved.
  const float full = radius + length;
  result->fraction =
      full > 0.0f
          ? std::min(std::max((radius + length * collector.hit.fraction + WHEEL_SPHERE_CAST_MARGIN) / full, 0.0f), 1.0f)
          : 0.0f;
  result->point = cast_point;
  return true;
}

void hk_custom_vehicle_raycast_wheel_collide::collide(kit_vehicle_instance& vehicle, kit_world* world, float,
                                                      kit_vehicle_collision_output* out) {
  hk_custom_vehicle_instance& v = custom(vehicle);
  // This switches the member itself, and nothing in this step turns rays on again once the flag is
  // gone.
  if (v.control_flags & AUTOMOBILE_IGNORE_IMPULSES) use_rays = 0;
  for (int i = 0; i < vehicle.wheel_count(); ++i) {
    const kit_vehicle_wheel_info& w = vehicle.wheel(i);
    const float radius = vehicle.data().wheels[i].radius;
    const float length = vehicle.suspension()->lines[i].length;
    const kit_vec3 direction = normalized_or(sub(w.ray_end, w.hardpoint), {0.0f, -1.0f, 0.0f});
    kit_vehicle_cast_result& r = results[i];
    kit_vehicle_collision_output& c = out[i];
    c = kit_vehicle_collision_output{};
    r = kit_vehicle_cast_result{};
    if (!cast_wheel(vehicle, world, i, &r)) {
      // A failed cast may have written part of the result, so it is reset before the miss is
      // recorded. The wheel then hangs at full length with a normal against its direction.
      r = kit_vehicle_cast_result{};
      c.suspension_length = length;
      c.contact_point = w.ray_end;
      c.contact_normal = scale(direction, -1.0f);
      v.wheel_surface_a[i] = v.wheel_surface_b[i] = WHEEL_SURFACE_NONE;
      continue;
    }
    const float travel = (radius + length) * r.fraction;
    c.fraction = r.fraction;
    c.contact_body = r.body;
    c.contact_shape_key = r.shape_key;
    c.contact_normal = r.normal;
    // Goes negative when a ray hits nearer than the radius: with radius 0.3, length 0.5 and
    // fraction 0.25 the travel is 0.2 and the length -0.1. The suspension computes its own length
    // from the contact plane and clamps it at 0.
    c.suspension_length = travel - radius;
    c.contact_point = cast_point_set ? cast_point : add(w.hardpoint, scale(direction, travel));
    c.contact_friction = contact_friction(vehicle, i, r, kit_body_friction(r.body));
    // Negative while the hardpoint moves toward the ground, positive while it moves away. The
    // choice of damping in the spring force depends on this sign.
    c.closing_speed = -dot(kit_body_point_velocity(vehicle.chassis(), c.contact_point), direction);
    c.clipping = 1.0f;
    // A body no world object owns (a bare kit floor) lends the default material, so that a wheel on
    // it still counts as on the ground.
    v.wheel_surface_a[i] = v.wheel_surface_b[i] = 0;
    if (object* owner = physkit_entity_get_owner(r.body)) {
      v.wheel_surface_a[i] = owner->get_hit_material(r.shape_key, -1, r.body);
      v.wheel_surface_b[i] = owner->get_hit_material_2(r.shape_key, -1, r.body);
    }
  }
}

// ---- the suspension ----

float automobile_suspension_static_length(float compression_distance, int wheel_count, float strength) {
  // Without wheels or with no positive strength there is no load share to compute, and the
  // division is avoided.
  if (wheel_count <= 0 || !(strength > 0.0f)) return compression_distance;
  // Adds the compression at which n springs of power 1 carry the weight. For distance 0.1, 4
  // wheels and strength 24.5 it adds 9.8 / 4 / 24.5 = 0.1. At a current length of 0.1 each spring
  // then gives 2.45 x mass, together 9.8 x mass. The mass cancels out because the spring force is
  // itself scaled by mass.
  return compression_distance + GRAVITY / static_cast<float>(wheel_count) / strength;
}

float automobile_spring_force(float static_length, float current_length, float clipping, float strength, float power,
                              float mass, float closing_speed, float damping_compression, float damping_relaxation) {
  // A spring longer than its static length counts as slack, so x is 0 rather than negative.
  const float x = std::min(std::max(static_length - current_length, 0.0f), MAX_COMPRESSION);
  float e = clipping * x * strength;
  // The power applies to the scaled product, not to the compression alone, so with a power other
  // than 1 the strength acts nonlinearly too.
  if (power != 1.0f) e = std::pow(e, power);
  const float damping = closing_speed < 0.0f ? damping_compression : damping_relaxation;
  // Damping adds force while compressing and takes it away while extending. With mass 1000, e = 2
  // and closing speed -0.5 at damping 3 the force is 3500; at +0.5 with damping 5 it would be -500
  // and becomes 0, so the spring does not pull the car down.
  return std::max(0.0f, mass * (e - closing_speed * damping));
}

float automobile_suspension_length(const kit_vec3& hardpoint, const kit_vec3& direction, const kit_vec3& point,
                                   const kit_vec3& normal, float radius, float length) {
  // Intersects the wheel's line with the contact plane. A hardpoint 0.6 above flat ground,
  // pointing down with radius 0.3, has c = -1 and distance = -0.6, which gives 0.6 - 0.3 = 0.3.
  const float c = dot(normal, direction);
  const float distance = dot(normal, sub(point, hardpoint));
  // A line parallel to the plane has no intersection: the wheel counts as fully extended if the
  // plane is at least a radius away, and as fully compressed otherwise.
  if (std::fabs(c) < PARALLEL_EPSILON) return std::fabs(distance) >= radius ? length : 0.0f;
  const float l = distance / c - radius;
  return std::min(std::max(l, 0.0f), length);
}

void hk_custom_vehicle_suspension::compute(kit_vehicle_instance& vehicle, const kit_vehicle_collision_output* collision,
                                           float dt, kit_vehicle_suspension_output* out) {
  // The local arrays hold SUSPENSION_MAX_WHEELS entries; wheels beyond that get no force here.
  const int n = std::min(vehicle.wheel_count(), SUSPENSION_MAX_WHEELS);
  for (float& f : out->force) f = 0.0f;
  last_sub_steps = 0;
  local_motion m;
  const kit_object_id chassis = vehicle.chassis();
  // A sleeping chassis is left asleep: its forces are reported, nothing moves it.
  const bool movable = kit_body_is_movable(chassis) && kit_body_is_active(chassis) && make_local_motion(chassis, &m);
  const float mass = kit_body_mass(chassis);
  float remaining = dt;
  // Stiff springs would overshoot in one long step, so forces are computed afresh after each short
  // move. The last sub-step takes whatever time is left, and a dt of zero runs none.
  for (int k = 1; remaining > 0.0f; ++k) {
    const float h = std::min(remaining, SUSPENSION_SUB_STEP);
    remaining -= h;
    last_sub_steps = k;
    kit_vec3 hardpoint[SUSPENSION_MAX_WHEELS], direction[SUSPENSION_MAX_WHEELS];
    float force[SUSPENSION_MAX_WHEELS] = {};
    for (int w = 0; w < n; ++w) {
      const wheel_line& line = lines[w];
      const kit_vec3 d = normalized_or(line.direction, {0.0f, -1.0f, 0.0f});
      // A movable chassis uses the hardpoint of the moving copy, so each sub-step sees the
      // compression the earlier ones left. Otherwise the kit's fixed wheel data is used.
      hardpoint[w] = movable ? m.to_world(line.hardpoint) : vehicle.wheel(w).hardpoint;
      direction[w] =
          movable ? kit_rotate(m.rotation, d) : normalized_or(sub(vehicle.wheel(w).ray_end, hardpoint[w]), d);
      const kit_vehicle_collision_output& c = collision[w];
      const bool touching = c.contact_body != KIT_NO_OBJECT;
      // Without contact, the wheel's last length decides: nonzero means fully extended and no
      // force, while exactly 0 stays fully compressed and still pushes along the normal that the
      // miss recorded.
      float current = 0.0f;
      if (touching)
        current = automobile_suspension_length(hardpoint[w], direction[w], c.contact_point, c.contact_normal,
                                               vehicle.data().wheels[w].radius, line.length);
      else
        current = vehicle.wheel(w).suspension_length != 0.0f ? line.length : 0.0f;
      const float closing = movable ? -dot(m.point_velocity(hardpoint[w]), direction[w]) : c.closing_speed;
      if (touching || current == 0.0f)
        force[w] =
            automobile_spring_force(static_length[w], current, c.clipping, springs[w].strength, spring_power[w], mass,
                                    closing, springs[w].damping_compression, springs[w].damping_relaxation);
      // Running mean over the sub-steps, each counted equally: 100 and then 200 gives (100 x 1 +
      // 200) / 2 = 150.
      out->force[w] = (out->force[w] * static_cast<float>(k - 1) + force[w]) / static_cast<float>(k);
    }
    if (!movable) continue;
    // Impulses wait until the forces of all wheels are known. Applied inside the loop above, the
    // first wheel's push would change the closing speed seen by the next.
    for (int w = 0; w < n; ++w)
      if (force[w] > 0.0f) m.apply_impulse(scale(collision[w].contact_normal, force[w] * h), hardpoint[w]);
    m.integrate(h);
  }
  if (!movable) return;
  kit_body_activate(chassis);
  // Just the velocities go back to the body; the position and rotation reached by the copy are
  // dropped, so the chassis is not moved twice.
  kit_body_set_linear_velocity(chassis, m.velocity);
  kit_body_set_angular_velocity(chassis, m.spin);
  // Marks that the velocities already contain the spring impulses, so the reported forces are not
  // to be applied on top of them.
  out->chassis_integrated = true;
}

// ---- hardpoints and parts ----

namespace {

// Gives -1 when there is no physics or when the part is not one of the car's wheels. The car must
// not be null.
int wheel_index_of(const automobile* car, const vehicle_part* part) {
  if (!car->physics_built || !car->physics.instance) return -1;
  for (uint32_t w = 0; w < car->physics.wheel_count; ++w)
    if (car->physics.wheel_parts[w] == part) return static_cast<int>(w);
  return -1;
}

// Full damage at 255 gives 1, and 51 gives 0.2; larger values are held at 1.
float deformation_share(const vehicle_part* part) { return std::min(1.0f, part->deformation / 255.0f); }

matrix33 matrix_of(const kit_quat& q) {
  matrix33 m;
  kit_quat_to_matrix33(q, m);
  return m;
}

}  // namespace

void automobile_wheel_hardpoint(const automobile* car, vector3* out, const vehicle_part* part) {
  if (!out || !part || !part->def) return;
  const int w = car ? wheel_index_of(car, part) : -1;
  float compression = WHEEL_DEFAULT_COMPRESSION;
  if (w >= 0 && car->info) {
    // Clamped so that an unexpected axle number still reads a valid entry of the table.
    const int axle = std::min(std::max(car->physics.wheel_axles[w], 0), VEHICLE_AXLE_MAX - 1);
    compression = car->info->axles[axle].spring_compression_distance;
  }
  vector3 p = part->def->position;
  // The hardpoint lies above the wheel's modelled place by the spring's compression distance, so a
  // wheel hanging straight down at that length sits where the model shows it.
  p.y += compression;
  if (part->flags & VEHICLE_PART_DEFORM_SLIDES) p = p + part->def->deform_offset * deformation_share(part);
  *out = p;
}

void automobile_place_wheel_parts(automobile* car) {
  if (!car || !car->physics_built || !car->physics.instance) return;
  const hk_custom_vehicle_instance* i = car->physics.instance;
  matrix33 chassis_inverse;
  // For a pure rotation the transpose is the inverse; an orientation with scale in it would break
  // this.
  matrix33_transpose_to(chassis_inverse, car->orientation);
  for (uint32_t w = 0; w < car->physics.wheel_count && static_cast<int>(w) < i->wheel_count(); ++w) {
    vehicle_part* part = car->physics.wheel_parts[w];
    if (!part || !part->def || (part->flags & VEHICLE_PART_DETACHED)) continue;
    const kit_vehicle_wheel_info& info = i->wheel(static_cast<int>(w));
    // The kit's steering and spin turn, taken relative to the chassis and laid over the part's own
    // rotation in the model.
    matrix33 turn, orientation;
    // Factors are ordered from the part outward: the wheel's world rotation, then out of the
    // chassis. The car's orientation is put back on at the end, after the model rotation, blur and
    // deformation have been laid in front.
    matrix33_multiply(turn, matrix_of(info.rotation), chassis_inverse);
    if (part->flags & VEHICLE_PART_USE_DEF_ROTATION)
      matrix33_multiply(orientation, part->def->rotation, turn);
    else
      orientation = turn;
    // Fast wheels, in either direction, get a fresh random turn about x at each placement. This
    // touches the mesh alone, not the physics spin.
    if (std::fabs(info.spin_velocity) >= WHEEL_BLUR_SPIN) {
      matrix33 blur;
      matrix33_rotation_x(blur, random_float_range(-WHEEL_BLUR_TURN, WHEEL_BLUR_TURN));
      matrix33_multiply(orientation, blur, orientation);
    }
    const float d = deformation_share(part);
    if ((part->flags & VEHICLE_PART_DEFORM_ROTATES) && d > 0.0f) {
      quaternion q;
      // Blends toward the definition's full deformation rotation by the damage share.
      quaternion_nlerp(q, quaternion{}, part->def->deform_rotation, d);
      matrix33 deform;
      quaternion_to_matrix33(deform, q);
      matrix33_multiply(orientation, deform, orientation);
    }
    matrix33_multiply(orientation, orientation, car->orientation);
    vector3 position;
    kit_vec_to(info.position, position);
    vehicle_part_set_world_transform(orientation, part, car, position);
  }
  // Every part is offered, as the function itself turns away those that are not linked suspension
  // parts.
  for (uint32_t k = 0; k < car->model.part_count; ++k) automobile_place_suspension_part(car, &car->model.parts[k]);
}

namespace {

// The part's pose in the vehicle's frame as its definition places it (a root part).
void rest_pose(const vehicle_part* part, vector3* position, matrix33* orientation) {
  *position = (part->flags & VEHICLE_PART_USE_DEF_POSITION) ? part->def->position : vector3{};
  // Position and rotation have separate flags; without its flag a part sits at the origin or
  // unturned.
  if (part->flags & VEHICLE_PART_USE_DEF_ROTATION)
    *orientation = part->def->rotation;
  else
    matrix33_identity(*orientation);
}

// The swing arm's angle for a height `y` of its far end in the arm's frame (clamped to the arm).
float arm_angle(float y, float length) { return std::asin(std::min(std::max(y, -length), length) / length); }

}  // namespace

void automobile_place_suspension_part(automobile* car, vehicle_part* part) {
  // The pose below is built directly in the vehicle's frame, so a part with a parent is left
  // alone.
  if (!car || !part || !part->def || !part->link_valid || part->def->parent >= 0 ||
      (part->flags & VEHICLE_PART_DETACHED) || !car->physics_built || !car->physics.instance)
    return;
  const bool arm = vehicle_part_def_is(part->def, VEHICLE_PART_SWING_ARM);
  const bool hub = vehicle_part_def_is(part->def, VEHICLE_PART_WHEEL_HUB);
  if (!arm && !hub && !vehicle_part_def_is(part->def, VEHICLE_PART_STEERING_JOINT)) return;
  if (part->link_index < 0 || static_cast<uint32_t>(part->link_index) >= car->model.part_count) return;
  const vehicle_part* wheel_part = &car->model.parts[part->link_index];
  const int w = wheel_index_of(car, wheel_part);
  // The link has to lead to a wheel the physics knows, since the travel is read from its state.
  if (w < 0 || w >= car->physics.instance->wheel_count() || !wheel_part->def) return;
  const kit_vehicle_wheel_info& info = car->physics.instance->wheel(w);
  // The wheel's travel from its place in the model, in the vehicle's frame.
  vector3 wheel_world;
  kit_vec_to(info.position, wheel_world);
  // The wheel's offset from the car is brought into the vehicle's frame, and its modelled place
  // taken off. A wheel at its modelled place gives zero travel, which leaves arms and joints at
  // rest.
  const vector3 travel = vector3_unrotated(wheel_world - car->position, car->orientation) - wheel_part->def->position;
  vector3 position;
  matrix33 local;
  rest_pose(part, &position, &local);
  matrix33 orientation;
  if (arm) {
    // The arm turns about its own x axis through its pivot (its origin) by the change of the
    // angle that the wheel's height along the arm makes.
    const float length = part->link_length;
    // Also protects the division by the arm's length in arm_angle.
    if (length > 0.0f) {
      const float rise = vector3_unrotated(travel, local).y;
      // The difference of two angles, so zero travel means zero turn whatever the arm's rest
      // slope. With rest offset 0, length 0.5 and a rise of 0.25 the turn is asin(0.5), 30
      // degrees. The arm's position stays on its pivot.
      const float turn = arm_angle(part->link_offset.y + rise, length) - arm_angle(part->link_offset.y, length);
      matrix33 swing;
      matrix33_rotation_x(swing, -turn);
      matrix33_multiply(local, swing, local);
    }
  } else if (hub) {
    // The wheel's steering turn (relative to the chassis) carries the hub and its offset.
    matrix33 chassis_inverse, steer;
    matrix33_transpose_to(chassis_inverse, car->orientation);
    // Uses the steering rotation and not the full wheel rotation, so the hub turns with the
    // steering but does not spin with the wheel.
    matrix33_multiply(steer, matrix_of(info.steering_rotation), chassis_inverse);
    // The hub's offset from the wheel is swung round the wheel's centre, then moved with its
    // travel. With no steering and no travel this gives back the rest position.
    position = wheel_part->def->position + travel + vector3_rotated(position - wheel_part->def->position, steer);
    matrix33_multiply(local, local, steer);
  } else {
    position = position + travel;  // a steering joint keeps its turn and follows the wheel
  }
  matrix33_multiply(orientation, local, car->orientation);
  vehicle_part_set_world_transform(orientation, part, car, vector3_to_world(position, car->position, car->orientation));
}
