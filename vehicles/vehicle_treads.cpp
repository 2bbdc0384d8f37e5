/*
 * Turns a tracked vehicle's tread wheels and lays its tread segments along closed splines. The
 * wheel pass reads the chassis velocity at each tread wheel and stores the distance travelled in
 * the shard record, under the wheel's link_index. The segment pass then uses that distance to
 * advance the phase of the point set with the same index, so the wheels must be updated first. The
 * segment pass also takes the record, so until it has done so the wheels turn without storing any
 * travel.
 */
#include "vehicles/vehicle_treads.h"

#include <cmath>
#include <vector>

#include "base/random.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info_record.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_shards.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float QUARTER_PI = 0.7853982f;
constexpr float SIXTEENTH_PI = 0.19634955f;
constexpr float TRAVEL_EPSILON = 0.001f;
constexpr float CARDINAL_TENSION = 0.5f;
constexpr float MIN_SPACING = 0.001f;

bool is_tread_wheel(const vehicle_part& part) {
  return part.def && (vehicle_part_def_is(part.def, VEHICLE_PART_TREAD_WHEEL_GROUND) ||
                      vehicle_part_def_is(part.def, VEHICLE_PART_TREAD_WHEEL_IDLER));
}

// A point of the closed cardinal spline through the points at parameter t (0..count).
vector3 spline_point(const std::vector<vector3>& p, float t, vector3* tangent) {
  const int n = static_cast<int>(p.size());
  // The modulo closes the loop: with 6 points, t = 5.25 blends point 5 towards point 0, and t = 6
  // lands on point 0 again.
  const int i = static_cast<int>(std::floor(t)) % n;
  const float u = t - std::floor(t);
  const vector3& p0 = p[(i + n - 1) % n];
  const vector3& p1 = p[i];
  const vector3& p2 = p[(i + 1) % n];
  const vector3& p3 = p[(i + 2) % n];
  // Each tangent is half the chord between a point's two neighbours (the Catmull-Rom choice), so
  // the curve has no kink where two spans meet.
  const vector3 m1 = (p2 - p0) * CARDINAL_TENSION, m2 = (p3 - p1) * CARDINAL_TENSION;
  const float u2 = u * u, u3 = u2 * u;
  const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
  if (tangent) {
    const float d00 = 6 * u2 - 6 * u, d10 = 3 * u2 - 4 * u + 1, d01 = -6 * u2 + 6 * u, d11 = 3 * u2 - 2 * u;
    *tangent = p1 * d00 + m1 * d10 + p2 * d01 + m2 * d11;
  }
  return p1 * h00 + m1 * h10 + p2 * h01 + m2 * h11;
}

// The spline sampled at parameter steps of 0.25: the cumulative lengths of the samples.
float spline_measure(const std::vector<vector3>& p, std::vector<float>* lengths) {
  // Six points give 24 steps and 25 lengths; the last sample is back at the first point, so the
  // closing span is counted too.
  const int steps = static_cast<int>(p.size() / VEHICLE_TREAD_SAMPLE_STEP);
  lengths->assign(static_cast<size_t>(steps) + 1, 0.0f);
  vector3 last = spline_point(p, 0.0f, nullptr);
  for (int s = 1; s <= steps; ++s) {
    const vector3 at = spline_point(p, static_cast<float>(s) * VEHICLE_TREAD_SAMPLE_STEP, nullptr);
    (*lengths)[static_cast<size_t>(s)] = (*lengths)[static_cast<size_t>(s) - 1] + vector3_length(at - last);
    last = at;
  }
  return lengths->back();
}

// The spline parameter at an arc length, between the samples.
float spline_parameter_at(const std::vector<float>& lengths, float distance) {
  // With lengths 0, 2, 5 and distance 3.5 the search stops at s = 2, f is 0.5 and the parameter is
  // 1.5 * 0.25 = 0.375. The list needs at least two entries.
  size_t s = 1;
  while (s + 1 < lengths.size() && lengths[s] < distance) ++s;
  const float span = lengths[s] - lengths[s - 1];
  const float f = span > 0.0f ? (distance - lengths[s - 1]) / span : 0.0f;
  return (static_cast<float>(s - 1) + std::fmin(1.0f, std::fmax(0.0f, f))) * VEHICLE_TREAD_SAMPLE_STEP;
}

// The set's phase step: its wheels' travel over the spacing; a jump above 0.8 either way is
// replaced by a random step, so a teleported tank's tread does not spin.
float phase_step(float travel, float spacing) {
  float step = travel / spacing;
  if (std::fabs(step) > VEHICLE_TREAD_MAX_PHASE_STEP) step = random_float_range(0.3f, 0.7f);
  return step;
}

void place_set(vehicle_shard_record* r, int set, const vehicle_point_set& points, float spacing) {
  if (points.points.size() < 2) return;
  std::vector<float> lengths;
  const float length = spline_measure(points.points, &lengths);
  // The count is worked out once per record and set, then kept. It is rounded down: length 7.9 at
  // spacing 0.25 gives 31 segments, which are then spread over the whole length so that no gap is
  // left at the seam.
  if (r->set_segments[set] == 0) r->set_segments[set] = static_cast<int32_t>(length / spacing);
  const int segments = r->set_segments[set];
  if (segments <= 0) return;
  float phase = r->set_phase[set] + phase_step(r->set_travel[set], spacing);
  // Keeps only the fraction, also when reversing: 0.1 - 0.3 = -0.2 becomes 0.8. A whole step puts
  // each segment where its neighbour was.
  phase -= std::floor(phase);
  r->set_phase[set] = phase;
  for (int k = 0; k < segments && r->count < VEHICLE_SHARD_SEGMENTS; ++k) {
    const float distance = (static_cast<float>(k) + phase) * length / static_cast<float>(segments);
    vector3 tangent;
    const vector3 at = spline_point(points.points, spline_parameter_at(lengths, distance), &tangent);
    matrix33 o;
    const float t = vector3_length(tangent);
    o.forward = t > 0.0f ? tangent * (1.0f / t) : vector3{0.0f, 0.0f, 1.0f};
    // A provisional axis, used to find up; right is then rebuilt from up and forward so that the
    // axes are perpendicular.
    o.right = vector3{1.0f, 0.0f, 0.0f};
    o.up = vector3_normalized(vector3_cross(o.forward, o.right));
    o.right = vector3_cross(o.up, o.forward);
    r->positions[r->count] = at;
    r->orientations[r->count] = o;
    ++r->count;
  }
}

// The ray meets what the automobile's wheels stand on (their filter: layer 10).
constexpr collision_filter_info TREAD_WHEEL_RAY = collision_filter_make(10, 0);

// Without this filter the ray, which starts near the hub, could hit the vehicle's own body.
bool not_the_vehicle(object* obj, void* v) { return obj != v; }

// A ground wheel of an automobile with its chassis body rides on the ground: a ray from above
// its hub runs down its travel (the tread box's ray) and the wheel sits on what it meets, its
// radius above the hit; without a hit it keeps its place in the model. The place in the vehicle's
// frame.
vector3 pressed_position(vehicle* v, const vehicle_part& part) {
  const vector3 rest = part.def->position;
  if (!vehicle_part_def_is(part.def, VEHICLE_PART_TREAD_WHEEL_GROUND) || v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE)
    return rest;
  if (v->body == BODY_NONE || !v->info) return rest;
  const float enlarged = v->info->enlarged_wheel_radius;
  const float r = enlarged + part.link_length;
  if (!(r > 0.0f)) return rest;
  // With enlarged 0.1 and link_length 0.4, r is 0.5: the ray starts 0.15 above the rest place and
  // runs 1.0 down. A hit at fraction 0.5 lies 0.35 below rest, so the hub goes 0.4 above that, at
  // rest + 0.05.
  const vector3 top = rest + vector3{0.0f, r * 0.5f - enlarged, 0.0f};
  physics_ray_request request;
  request.from = vector3_to_world(top, v->position, v->orientation);
  request.to = vector3_to_world(top - vector3{0.0f, 2.0f * r, 0.0f}, v->position, v->orientation);
  request.filter_info = TREAD_WHEEL_RAY;
  request.filter_callback = not_the_vehicle;
  request.filter_data = v;
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits)) return rest;
  return top - vector3{0.0f, 2.0f * r * hits[0].fraction - part.link_length, 0.0f};
}

}  // namespace

void vehicle_tread_wheels_update(vehicle* v, float frame_time) {
  if (!v || !v->model_present || v->body == BODY_NONE) return;
  vehicle_shard_record* r = v->model.shards;
  // Cleared first, so a set whose wheels are detached stops instead of repeating its last travel.
  if (r)
    for (float& travel : r->set_travel) travel = 0.0f;
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    vehicle_part& part = v->model.parts[i];
    if (!is_tread_wheel(part) || (part.flags & VEHICLE_PART_DETACHED)) continue;
    const vector3 velocity = physkit_body_get_point_velocity(v->body, part.world_position);
    float travel = vector3_dot(velocity, v->orientation.forward) * frame_time;
    if (std::fabs(travel) < TRAVEL_EPSILON) travel = 0.0f;
    // Wheels sharing a link_index overwrite each other; the last in part order decides the set's
    // travel.
    if (r && part.link_index >= 0 && part.link_index < VEHICLE_SHARD_POINT_SETS)
      r->set_travel[part.link_index] = travel;
    float step = part.link_length > 0.0f ? travel / part.link_length : 0.0f;
    if (std::fabs(step) > QUARTER_PI) step += random_float_range(-SIXTEENTH_PI, SIXTEENTH_PI);
    // The angle accumulates here and is applied to the rest orientation afresh, so rounding does
    // not build up in the matrix.
    part.link_angle = std::fmod(part.link_angle + step, TWO_PI);
    matrix33 turned = part.rest_orientation;
    matrix33_rotate_about_right(turned, part.link_angle);
    matrix33 world;
    matrix33_multiply(world, turned, v->orientation);
    vehicle_part_set_world_transform(world, &part, v,
                                     vector3_to_world(pressed_position(v, part), v->position, v->orientation));
  }
}

void vehicle_tread_segments_update(vehicle* v) {
  if (!v || !v->model_present || v->model.tread_part < 0) return;
  const vehicle_mesh* mesh = v->model.mesh;
  if (!mesh || mesh->point_sets.empty() || (v->model.parts[v->model.tread_part].flags & VEHICLE_PART_DETACHED)) {
    // The pointer is cleared with the return, so the wheel pass cannot write into a record given
    // back.
    vehicle_shard_give_back(v->model.shards);
    v->model.shards = nullptr;
    return;
  }
  if (v->body == BODY_NONE) return;
  // A sleeping body is woken and the segments keep their last places for this call; a vehicle with
  // VEH_F_FIXED is not woken and goes straight on.
  if (!physkit_body_is_active(v->body) && !(v->veh_flags & VEH_F_FIXED)) {
    physkit_body_activate(v->body);
    return;
  }
  if (!v->model.shards) v->model.shards = vehicle_shard_take();
  vehicle_shard_record* r = v->model.shards;
  if (!r) return;
  // place_set appends, so the sets share one count and one limit of VEHICLE_SHARD_SEGMENTS;
  // earlier sets are served first.
  r->count = 0;
  const float spacing = std::fmax(mesh->segment_spacing, MIN_SPACING);
  const int sets = static_cast<int>(mesh->point_sets.size());
  for (int set = 0; set < sets && set < VEHICLE_SHARD_POINT_SETS; ++set)
    place_set(r, set, mesh->point_sets[static_cast<size_t>(set)], spacing);
}
