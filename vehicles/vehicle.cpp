/*
 * Builds and tears down the vehicle record, finds its bodies, answers questions about its motion,
 * state and identity, and puts it on the ground. Functions that take a handle resolve it through
 * vehicle_from_handle first, and a handle that names no vehicle ends in a neutral answer (false,
 * null, zero, BODY_NONE) or no action. Body indices are shared by several functions: 0 is the
 * chassis and i + 1 is model part i, so part lookups depend on the streamed model. Placement casts
 * rays for the ground, tilts the orientation to it, tests the resulting pose for blockers and only
 * then moves the vehicle.
 */
#include "vehicles/vehicle.h"

#include <algorithm>
#include <cmath>

#include "characters/human.h"
#include "characters/human_queries.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"
#include "render/scene/render_world.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/tables/vehicle_tables.h"
#include "vehicles/vehicle_periphery.h"
#include "world/world.h"

// The vehicle object's record: its construction, its bodies and its queries. The operations that
// reach its parts, lights and mesh and the slots above it are in vehicle_object.cpp, the model
// layer's streaming in vehicle_stream.cpp and the render update in vehicle_render_sync.cpp.

namespace {

constexpr float GROUND_RAY_LENGTH = 150.0f;
constexpr float GROUND_RAY_RAISE = 300.0f;
// One degree in radians; flatter ground leaves the vehicle's orientation as it is.
constexpr float GROUND_TILT_LIMIT = 0.017453f;
constexpr int PLACEMENT_QUERY_MAX = 13;
// Scaling about the local origin pads the box by a quarter, so an object just past the screen edge
// still counts as visible.
constexpr float OFF_SCREEN_BOX_SCALE = 1.25f;
constexpr float OVERTURN_SPEED = 1.0f;
// The y of a unit up axis is the cosine of its lean, so 0.2 is reached at about 78 degrees from
// upright.
constexpr float OVERTURN_UP_Y = 0.2f;

// Overlap filter for the placement test: the vehicle itself and the humans riding in it don't
// block it, anything else found does. `user` must be the vehicle being placed.
bool accept_blocker(object* obj, uint32_t, void* user) {
  vehicle* v = static_cast<vehicle*>(user);
  if (obj == v) return false;
  const human* h = obj->type == OBJECT_TYPE_HUMAN ? human_from_handle(obj->handle) : nullptr;
  return !h || !human_is_in_vehicle(h, v);
}

// On a miss `hit` and `normal` are left unwritten, so callers may read them only after true.
bool ground_below(const vector3& from, const vector3& to, vector3* hit, vector3* normal) {
  physics_ray_request request;
  request.from = from;
  request.to = to;
  request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
  physics_hit_list hits;
  if (!physics_ray_cast(&request, &hits)) return false;
  *hit = hits[0].position;
  *normal = hits[0].normal;
  return true;
}

}  // namespace

// The seat, effect, obstacle and cover arrays have no initialiser in the class, so they get their
// "none" values here; otherwise their first reader would take garbage for live handles.
vehicle::vehicle() {
  critical_section_init(&damage_queue_lock);
  critical_section_init(&parts_lock);
  for (object_handle& h : seat_occupants) h = OBJECT_HANDLE_NONE;
  for (object_handle& h : exhaust_effects) h = OBJECT_HANDLE_NONE;
  for (object_handle& h : exhaust_burst_effects) h = OBJECT_HANDLE_NONE;
  for (int32_t& o : part_nav_obstacles) o = -1;
  for (object_handle& h : cover_nodes) h = OBJECT_HANDLE_NONE;
  for (object_handle& h : model.debris) h = OBJECT_HANDLE_NONE;
}

// The dents are released while both locks still exist; the locks then go in reverse order of their
// creation.
vehicle::~vehicle() {
  VEHICLE_PERIPHERY.dents_release(this, true);
  critical_section_delete(&parts_lock);
  critical_section_delete(&damage_queue_lock);
}

// The type check is what makes the static_cast valid; null passes through as null.
vehicle* vehicle_from_object(object* obj) {
  return obj && obj->type == OBJECT_TYPE_VEHICLE ? static_cast<vehicle*>(obj) : nullptr;
}

vehicle* vehicle_from_handle(object_handle handle) {
  return handle == OBJECT_HANDLE_NONE ? nullptr : vehicle_from_object(object_from_handle(handle));
}

// ---- shapes, materials and bodies ----

bool vehicle::is_valid_piece(int index) {
  // A walker accepts every index, negative ones included, before any body or shape list is looked
  // at.
  if (subtype == VEHICLE_SUBTYPE_WALKER) return true;
  if (index < 0 || body == BODY_NONE) return false;
  const kit_shape* list = physkit_shape_get_list(body);
  return list && kit_shape_child_count(list) >= index;
}

float vehicle::get_mass() { return physkit_body_get_mass(body); }

float vehicle::get_class_factor() { return info ? info->energy_scale : object::get_class_factor(); }

// Index 0 returns the chassis even without a model, so it can be BODY_NONE. With 4 parts, 1 to 4
// give parts 0 to 3 and 5 gives BODY_NONE.
body_handle vehicle::get_body(int index) {
  if (index == 0) return body;
  if (!model_present || index < 1 || static_cast<uint32_t>(index - 1) >= model.part_count) return BODY_NONE;
  return model.parts[index - 1].body;
}

// The inverse of get_body. An empty handle is refused first, since it would otherwise match a
// missing chassis or a part without a body.
int vehicle::get_body_index(body_handle which) {
  if (which == BODY_NONE || which == 0) return -1;
  if (which == body) return 0;
  if (!model_present) return -1;
  for (uint32_t i = 0; i < model.part_count; ++i)
    if (model.parts[i].body == which) return static_cast<int>(i) + 1;
  return -1;
}

// ---- queries ----

void vehicle_get_chassis_velocity(vehicle* v, vector3* out) {
  *out = v && v->model_present && v->subtype != VEHICLE_SUBTYPE_WALKER ? physkit_body_get_linear_velocity(v->body)
         : v && v->model_present                                       ? v->linear_velocity
                                                                       : vector3{};
}

void vehicle_get_chassis_velocity_by_handle(object_handle handle, vector3* out) {
  *out = vector3{};
  if (vehicle* v = vehicle_from_handle(handle)) vehicle_get_chassis_velocity(v, out);
}

// A walker reports zero here, unlike its linear velocity, which comes from the record.
void vehicle_get_chassis_angular_velocity(vehicle* v, vector3* out) {
  *out = v && v->model_present && v->subtype != VEHICLE_SUBTYPE_WALKER ? physkit_body_get_angular_velocity(v->body)
                                                                       : vector3{};
}

bool object_is_off_screen(object* obj) {
  if (!obj) return true;
  // The scaled local box is tested in its own frame, tighter than its world box for a turned car.
  vector3 min, max;
  obj->get_local_bbox(&min, &max);
  return camera_frustum_test_obb(min * OFF_SCREEN_BOX_SCALE, max * OFF_SCREEN_BOX_SCALE, obj->position,
                                 obj->orientation);
}

// The speed is signed along the body's own forward axis: 10 straight backward gives -10, and a
// pure sideways slide gives 0. `out_speed` is zeroed first, so it is defined on failure too.
bool vehicle_get_forward_speed(vehicle* v, float* out_speed) {
  *out_speed = 0.0f;
  if (!v || v->body == BODY_NONE) return false;
  vector3 position;
  matrix33 o;
  if (!physkit_body_get_transform(v->body, &position, &o)) return false;
  *out_speed = vector3_dot(physkit_body_get_linear_velocity(v->body), o.forward);
  return true;
}

bool vehicle_is_overturned(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  float forward = 0.0f;
  if (!v || !vehicle_get_forward_speed(v, &forward)) return false;
  return forward <= OVERTURN_SPEED && v->orientation.up.y < OVERTURN_UP_Y;
}

body_handle vehicle_get_chassis_body(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v ? v->body : BODY_NONE;
}

uint32_t vehicle_get_collision_filter_info(vehicle* v) { return physkit_body_get_filter_info(v ? v->body : BODY_NONE); }

// The chassis, an index out of range and a part without a body all fall back to the chassis
// filter. A part body with no child shapes gives 0xffffffff instead.
uint32_t vehicle_get_collision_filter_info_at(vehicle* v, int body_index, uint32_t shape_key) {
  const int part = v ? vehicle_part_index_of_body_index(v, body_index) : -1;
  if (part < 0 || v->model.parts[part].body == BODY_NONE) return vehicle_get_collision_filter_info(v);
  const kit_shape* list = physkit_shape_get_list(v->model.parts[part].body);
  if (!list || kit_shape_child_count(list) == 0) return 0xffffffffu;
  return kit_shape_child_filter_info(list, shape_key);
}

int vehicle_get_seat_count(const vehicle* v) {
  return v && v->info && v->info->vehicle_interaction ? v->info->vehicle_interaction->seat_count : 1;
}

int vehicle_get_team(const vehicle* v) {
  if (!v) return -1;
  // The last driver's team stays with the vehicle after he leaves.
  if (v->driver_team != -1) return v->driver_team;
  return v->info ? v->info->default_team : -1;
}

// Body index 0 is the chassis and so has no part: with 3 parts, 3 gives 2, while 0 and 4 give -1.
int vehicle_part_index_of_body_index(const vehicle* v, int index) {
  return v && index >= 1 && static_cast<uint32_t>(index) <= v->model.part_count ? index - 1 : -1;
}

// The index is only a part's for the two part kinds: 0x01050000 (kind 1, index 5) gives 5, but
// 0x03050000 is a light and gives -1.
int vehicle_part_index_of_tag(int32_t tag) {
  const int kind = vehicle_tag_kind(tag);
  return tag != -1 && (kind == VEHICLE_TAG_PART || kind == VEHICLE_TAG_PART_PROP) ? vehicle_tag_index(tag) : -1;
}

void vehicle_set_no_damage(object_handle handle, bool on) {
  if (vehicle* v = vehicle_from_handle(handle))
    v->veh_flags = on ? v->veh_flags | VEH_F_NO_DAMAGE : v->veh_flags & ~VEH_F_NO_DAMAGE;
}

// Writes the count alone: it isn't clamped to max_hit_points and the destroyed flag stays as it
// was.
void vehicle_set_hit_points(object_handle handle, int32_t value) {
  if (vehicle* v = vehicle_from_handle(handle)) v->hit_points = value;
}

bool vehicle_get_horn(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v && (v->veh_flags & VEH_F_HORN);
}

void vehicle_set_impulses_ignored(vehicle* v, bool on) {
  if (v) v->ignore_impulses = on ? 1 : 0;
}

// The fade-out flags are cleared in the same step, so the two directions never run together after
// this. A duration of 0 or less shows the vehicle fully at once.
void vehicle_fade_in(vehicle* v, int32_t ms) {
  if (!v) return;
  v->veh_flags = (v->veh_flags | VEH_F_FADING_IN) & ~(VEH_F_FADING_OUT | VEH_F_FADE_THEN_HIDE);
  timestamp_set(v->fade_start, 0);
  v->fade_duration = ms;
}

// With a duration of 1000 and 250 elapsed, fading in gives 0.25 and fading out 0.75. After the
// duration they hold at 1 and 0, as nothing here clears the flags. A fade marked
// VEH_F_FADE_THEN_HIDE reports 1 here.
float vehicle_fade_alpha(const vehicle* v) {
  if (!v || v->fade_duration <= 0) return 1.0f;
  const float elapsed = static_cast<float>(timestamp_time_since(v->fade_start));
  const float duration = static_cast<float>(v->fade_duration);
  if (v->veh_flags & VEH_F_FADING_IN) return elapsed < duration ? std::max(0.0f, elapsed / duration) : 1.0f;
  if ((v->veh_flags & VEH_F_FADING_OUT) && !(v->veh_flags & VEH_F_FADE_THEN_HIDE))
    return elapsed < duration ? 1.0f - std::max(0.0f, elapsed / duration) : 0.0f;
  return 1.0f;
}

// The pointer leads into the vehicle itself, so it must not outlive the object.
vehicle_ai_drive* vehicle_get_ai_drive(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  return v ? &v->ai_drive : nullptr;
}

// Tests the given pose, not the current one, and needs a non-null vehicle. The box grows by a
// metre on its sides, ends and bottom but not its top. Only whether something was found matters,
// not what `found` holds.
bool vehicle_placement_blocked(vehicle* v, const vector3& position, const matrix33& orientation) {
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  min = min - vector3{1.0f, 1.0f, 1.0f};  // down to a metre below the box
  max = max + vector3{1.0f, 0.0f, 1.0f};
  object_handle found[PLACEMENT_QUERY_MAX];
  return physics_query_obb(min, max, orientation, position, found, PLACEMENT_QUERY_MAX, COLLISION_INFO_OVERLAP_QUERY,
                           accept_blocker, v) > 0;
}

// Returns false without having moved the vehicle when no ground is found or the spot is blocked;
// the new pose is built in locals until then.
bool vehicle_place_on_ground(vehicle* v) {
  if (!v) return false;
  vector3 hit, normal;
  if (!ground_below(v->position, v->position - vector3{0.0f, GROUND_RAY_LENGTH, 0.0f}, &hit, &normal)) {
    // A vehicle already under the ground finds nothing below it, so the second ray starts above
    // and ends at the same depth: from y = 10 the first covers 10 to -140, the second 310 to -140.
    const vector3 above = v->position + vector3{0.0f, GROUND_RAY_RAISE, 0.0f};
    if (!ground_below(above, above - vector3{0.0f, GROUND_RAY_RAISE + GROUND_RAY_LENGTH, 0.0f}, &hit, &normal))
      return false;
    normal = normal * -1.0f;
  }
  matrix33 o = v->orientation;
  // Rounding can push the dot product just past 1, where acos returns NaN, hence the clamp.
  const float tilt = std::acos(std::clamp(vector3_dot(normal, vector3{0.0f, 1.0f, 0.0f}), -1.0f, 1.0f));
  if (tilt > GROUND_TILT_LIMIT) {
    // Replacing up alone leaves the axes no longer perpendicular, so the matrix is orthonormalized
    // before it is used.
    o.up = normal;
    matrix33_orthonormalize_safe(o);
  }
  vector3 min, max;
  v->get_local_bbox(&min, &max);
  // The vehicle's lowest point stands on the ground.
  const vector3 target = hit - o.up * min.y;
  // Half the box height under the new origin. On level ground at y = 20 with a box from -0.5 to
  // 1.5, the target is 20.5 and this point 19.5, so the confirming ray runs from 21.5 to -130.5.
  const vector3 below_centre = target - o.up * ((max.y - min.y) * 0.5f);
  vector3 check, check_normal;
  if (!ground_below(below_centre + vector3{0.0f, 2.0f, 0.0f}, below_centre - vector3{0.0f, GROUND_RAY_LENGTH, 0.0f},
                    &check, &check_normal) ||
      vehicle_placement_blocked(v, target, o))
    return false;
  v->set_transform(target, o, true);
  return true;
}

// Fields that weren't requested keep the caller's values, except is_tank, which is filled on every
// success.
bool vehicle_get_drive_state(object_handle handle, vehicle_drive_state* state) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v || !state) return false;
  const uint32_t request = state->request;
  if (request & VEHICLE_DRIVE_POSITION) state->position = v->position;
  if (request & VEHICLE_DRIVE_ORIENTATION) state->orientation = v->orientation;
  if ((request & VEHICLE_DRIVE_STEERING_LIMITS) && v->info) {
    state->max_steering_angle = v->info->max_steering_angle;
    state->max_speed_steering = v->info->max_speed_steering;
  }
  if (request & VEHICLE_DRIVE_VELOCITY) {
    vector3 velocity;
    vehicle_get_chassis_velocity(v, &velocity);
    // The world velocity is turned into the vehicle's own axes.
    state->local_velocity = vector3_unrotated(velocity, v->orientation);
  }
  if (request & VEHICLE_DRIVE_SPEED) vehicle_get_forward_speed(v, &state->speed);
  if (request & VEHICLE_DRIVE_BOX) v->get_local_bbox(&state->box_min, &state->box_max);
  state->is_tank = vehicle_is_tank(v->info);
  return true;
}

// Clears the body's motion only; the velocities stored in the record are not touched.
void vehicle_stop_motion(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v || v->body == BODY_NONE) return;
  physkit_body_set_linear_velocity(v->body, vector3{});
  physkit_body_set_angular_velocity(v->body, vector3{});
}

void vehicle_set_fix_when_asleep(object_handle handle, bool on) {
  vehicle* v = vehicle_from_handle(handle);
  if (!v) return;
  if (on) {
    v->veh_flags |= VEH_F_FIX_WHEN_ASLEEP;
    return;
  }
  // Switching off also drops VEH_F_FIXED, so the body must be made movable again and then woken to
  // match the flags.
  v->veh_flags &= ~(VEH_F_FIX_WHEN_ASLEEP | VEH_F_FIXED);
  if (v->body == BODY_NONE) return;
  physkit_body_set_motion_type(v->body, KIT_MOTION_BOX_INERTIA);
  physkit_body_activate(v->body);
}

// A destroyed vehicle keeps its VEH_F_OCCUPIED bit as it stands.
void vehicle_clear_interaction_flag(object_handle handle) {
  vehicle* v = vehicle_from_handle(handle);
  if (v && !(v->veh_flags & VEH_F_DESTROYED)) v->veh_flags &= ~VEH_F_OCCUPIED;
}
