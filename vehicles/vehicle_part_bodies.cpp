/*
 * Turns hinged vehicle parts into rigid bodies of their own and back into pieces of the chassis,
 * and moves doors through their open and close states. A door request makes the part dynamic: it
 * gets a body, a limited hinge to the nearest ancestor that has a body, and its child shapes in
 * the chassis are switched off. The per-step update then drives the hinge motor, measures the real
 * angle and decides when the movement is over. A door that finishes closing is handed back to the
 * chassis, while an opened one keeps its body. Both sides share the part's flags, its body and
 * constraint handles and its door fields, so a part must be dynamic before its hinge can exist.
 */
#include "vehicles/vehicle_part_bodies.h"

#include <algorithm>
#include <cmath>

#include "base/math_scalar.h"
#include "base/message.h"
#include "physics/body_actions.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_action.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "vehicles/interaction/interaction_hooks.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/tables/vehicle_interactions.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_parts.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/materials.h"

namespace {

// Upper bounds of a part's mass as a share of the vehicle's mass: at 1500 the limit is 450, or 900
// for a walker.
constexpr float PART_MASS_SHARE = 0.3f;
constexpr float WALKER_PART_MASS_SHARE = 0.6f;
constexpr float PART_MASS_SCALE = 0.25f;
constexpr float WATER_DENSITY = 1000.0f;
constexpr float PART_BODY_MIN_MASS = 0.01f;
// The hinge may turn slightly past both ends of its range, so the thresholds below lie well inside
// the travel. A max angle of 1.2 gives limits of -0.03 and 1.23.
constexpr float HINGE_LIMIT_BELOW = -0.025f;
constexpr float HINGE_LIMIT_ABOVE = 1.025f;
// Fractions of the max angle at which a moving door counts as finished; the update then snaps its
// values to exactly 1 or 0.
constexpr float DOOR_OPEN_AT = 0.97f;
constexpr float DOOR_CLOSED_AT = 0.03f;
constexpr float METRES_PER_SECOND_PER_MPH = 0.44704f;
// Size of the stack arrays for per-key filters; collecting stops at this capacity.
constexpr int PART_KEYS_MAX = 256;

bool is_door(const vehicle_part* part) { return vehicle_part_def_is(part->def, VEHICLE_PART_DOOR); }

// Null means the part hangs directly on the vehicle: there is no definition, the parent index is
// negative, or it lies beyond the model's parts.
vehicle_part* parent_part(vehicle* v, const vehicle_part* part) {
  const int parent = part->def ? part->def->parent : -1;
  return parent >= 0 && static_cast<uint32_t>(parent) < v->model.part_count ? &v->model.parts[parent] : nullptr;
}

// The nearest ancestor with a body, or the chassis body.
uint32_t parent_body(vehicle* v, const vehicle_part* part) {
  // A static parent has no body because its shapes belong to the chassis, so the walk continues
  // upwards until something can carry a constraint. The result may still be BODY_NONE if the
  // vehicle has no body.
  for (vehicle_part* p = parent_part(v, part); p; p = parent_part(v, p))
    if (p->body != BODY_NONE) return p->body;
  return v->body;
}

// The frame the part's hinge record is given in: its parent part's, or the vehicle's.
void parent_frame(vehicle* v, const vehicle_part* part, vector3* position, matrix33* orientation) {
  // This takes the direct parent even when it has no body, unlike parent_body, so the frame and
  // the constrained body can belong to different ancestors.
  if (const vehicle_part* p = parent_part(v, part)) {
    *position = p->world_position;
    *orientation = p->world_orientation;
  } else {
    *position = v->position;
    *orientation = v->orientation;
  }
}

// Maps the stored amount to 0..1 with 255 as full deformation: 51 gives 0.2, and larger values
// stay at 1.
float deformation(const vehicle_part* part) { return std::min(1.0f, part->deformation / 255.0f); }

// Needs a definition. The pivot moves along the deform offset in proportion to the damage, but
// only with both flags set.
vector3 hinge_pivot_local(const vehicle_part* part) {
  vector3 pivot = part->def->hinge.pivot;
  if ((part->flags & VEHICLE_PART_USE_DEF_POSITION) && (part->flags & VEHICLE_PART_DEFORM_SLIDES) &&
      deformation(part) > 0.0f)
    pivot = pivot + part->def->deform_offset * deformation(part);
  return pivot;
}

kit_vec3 to_kit(const vector3& v) { return kit_vec3{v.x, v.y, v.z}; }

void refilter(uint32_t body, uint32_t filter) {
  collision_filter_info wanted = filter;
  physkit_body_swap_filter_info(&wanted, body, true);
}

// Replaces the layer in the low 16 bits and keeps the upper half, so the body's other filter data
// survives the change.
uint32_t slow_door_filter(uint32_t filter) { return (filter & 0xffff0000u) | VEHICLE_SLOW_DOOR_LAYER; }

// Reversing counts like driving forward: a speed of -8.9408 gives 20 mph.
float speed_mph(const vehicle* v) { return std::fabs(v->speed) / METRES_PER_SECOND_PER_MPH; }

// Does nothing for a door without a hinge, so the door update can call it for parts that never got
// a body.
void motor(const vehicle_part* door, bool on, float target_velocity) {
  if (door->hinge_constraint == KIT_NO_CONSTRAINT) return;
  kit_motor m;
  m.on = on;
  m.target_velocity = target_velocity;
  m.max_force = VEHICLE_HINGE_MOTOR_FORCE;
  kit_constraint_set_motor(door->hinge_constraint, m);
}

void wake_when_fixed(const vehicle_part* door, const vehicle* v) {
  if ((v->veh_flags & VEH_F_FIXED) && door->body != BODY_NONE) physkit_body_activate(door->body);
}

// The close sound of the first transition of the vehicle's interaction record through this door.
void play_close_foley(const vehicle_part* door, vehicle* v) {
  const vehicle_interaction_info* info = v->info ? v->info->vehicle_interaction : nullptr;
  if (!info) return;
  // Transitions name doors by part index. The search stops at the first match, so a door used by
  // several transitions makes one sound.
  const int index = vehicle_part_index(v, door);
  for (int i = 0; i < info->transition_count; ++i) {
    if (info->transitions[i].door_part != index) continue;
    vehicle_interaction_hooks_get().foley_play_3d(info->transitions[i].door_close_foley, door->world_position);
    return;
  }
}

// Zero without a hinge record, which also makes the motor speed derived from it zero.
float max_angle(const vehicle_part* door) {
  return door->def && door->def->has_hinge ? door->def->hinge.max_angle : 0.0f;
}

}  // namespace

float vehicle_part_body_mass(const vehicle_part* part, const vehicle* v) {
  if (!part->def) return VEHICLE_PART_BODY_DEFAULT_MASS;
  const destruction_material* material = material_from_key(part->def->material);
  // The key is compared again because the lookup may return a record with another name; such a
  // material is not used for the mass.
  if (!material || material->name_crc != part->def->material) return VEHICLE_PART_BODY_DEFAULT_MASS;
  // With a definition mass of 80 and a density of 7800 this is 80 * 7.8 * 0.25 = 156. In a vehicle
  // of mass 1500 the limit is 450, so 156 stands.
  const float scaled = part->def->mass * (material->density / WATER_DENSITY) * PART_MASS_SCALE;
  // Written as a negation so that NaN takes the default mass too.
  if (!(scaled > 0.0f)) return VEHICLE_PART_BODY_DEFAULT_MASS;
  const float share = v->subtype == VEHICLE_SUBTYPE_WALKER ? WALKER_PART_MASS_SHARE : PART_MASS_SHARE;
  const float mass = std::min(v->info ? v->info->mass * share : scaled, scaled);
  return mass == 0.0f ? VEHICLE_PART_BODY_DEFAULT_MASS : mass;
}

uint32_t vehicle_part_shape_holder(const vehicle_part* part, const vehicle* v, int* first_key) {
  // The chassis body's list holds every part's child shapes at the part's chained key offset.
  if (first_key) *first_key = vehicle_part_first_shape_key(v, part);
  return v->body;
}

// Returns how many filters were written. It is 0 without a chassis body or shape list, with a
// negative first key, or for a part that has no keys.
int vehicle_part_collect_shape_filters(const vehicle_part* part, const vehicle* v, uint32_t* out, int capacity) {
  int first = 0;
  const uint32_t holder = vehicle_part_shape_holder(part, v, &first);
  const kit_shape* list = holder != BODY_NONE ? physkit_shape_get_list(holder) : nullptr;
  const int count = part->def ? std::min(static_cast<int>(part->def->shape_key_count), capacity) : 0;
  if (!list || first < 0 || count <= 0) return 0;
  return physkit_filter_shape_collection_get_child_infos(list, first, count, out);
}

bool vehicle_part_create_rigid_body(vehicle_part* part, vehicle* v) {
  const vehicle_mesh_part* def = part->def;
  if (!def || def->shape < 0) return false;
  kit_shape* shape = shape_registry_get(def->shape);
  if (!shape) {
    msg_set("vehicle part %s: its shape %d is not loaded", def->name, def->shape);
    return false;
  }
  // The part's own shape with the filters its keys have in the chassis; keys switched on there
  // take 0 (the body's own filter), keys switched off stay off.
  collision_filter_info infos[PART_KEYS_MAX] = {};
  // The chassis filters must be read before the caller switches the part's keys off there; read
  // afterwards, every key would come back off and the new body would collide with nothing.
  const int count = vehicle_part_collect_shape_filters(part, v, infos, PART_KEYS_MAX);
  for (int i = 0; i < count; ++i)
    if (infos[i] != COLLISION_INFO_DEFAULT_BODY) infos[i] = 0;
  kit_shape* collection = physkit_filter_shape_collection_create(shape, infos);
  if (!collection) return false;
  kit_shape* body_shape = collection;
  if (def->mopp_code) {
    // The tree wraps the collection and holds it from here on, so the local reference is dropped
    // at once. That also covers the failure return below, where nothing else is left to release.
    body_shape = kit_shape_create_bv_tree(collection);
    kit_shape_remove_reference(collection);
    if (!body_shape) return false;
  }
  physkit_body_create_info ci;
  physkit_body_init_defaults(&ci);
  ci.position = part->world_position;
  ci.orientation = part->world_orientation;
  ci.filter_info = vehicle_get_collision_filter_info(v);
  ci.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN_HANDED;
  ci.shape = body_shape;
  ci.mass = vehicle_part_body_mass(part, v);
  ci.flags |= PHYSKIT_BODY_EXPLICIT_MASS | PHYSKIT_BODY_DEFERRED;
  ci.inertia = def->inertia;
  // The definition's inertia is treated as per unit of mass, so each row is scaled by the mass
  // chosen above.
  for (vector3* row : {&ci.inertia.right, &ci.inertia.up, &ci.inertia.forward}) *row = *row * ci.mass;
  inertia_clamp(&ci.inertia, 0.5f, 0.1f);
  ci.center_of_mass = def->centre_of_mass;
  ci.linear_damping = 0.01f;
  ci.angular_damping = 0.05f;
  ci.friction = 0.5f;
  ci.restitution = 0.05f;
  ci.motion_type = KIT_MOTION_BOX_INERTIA;
  // The two settings after the motion type, 2 and 3: the collision quality (the kit's debris
  // quality, the second above keyframed) and the solver's deactivation (medium).
  ci.quality_type = KIT_QUALITY_DEBRIS;
  ci.solver_deactivation = KIT_DEACTIVATION_MEDIUM;
  ci.owner = v;
  part->body = physkit_rigid_body_create(ci);
  if (part->body == BODY_NONE) return false;
  // Kept so that vehicle_part_set_body_filter can return to the normal filter after a spell on the
  // slow-door layer.
  part->collision_filter = ci.filter_info;
  vehicle_part_tag_body(v, part);
  return true;
}

// The part's body must exist first. False means that no hinge was made, and the part then keeps
// its body without one.
bool vehicle_part_create_hinge(vehicle_part* part, vehicle* v) {
  if (!v->model_present || part->body == BODY_NONE || !part->def || !part->def->has_hinge) return false;
  const uint32_t other = parent_body(v, part);
  if (other == BODY_NONE) return false;
  vector3 frame_position;
  matrix33 frame;
  parent_frame(v, part, &frame_position, &frame);
  const vehicle_mesh_hinge& h = part->def->hinge;
  kit_constraint_info info;
  info.kind = KIT_CONSTRAINT_LIMITED_HINGE;
  // Pivot and axis are given in world space, converted from the parent's frame, so the poses of
  // the part and its parent must be current.
  info.pivot = to_kit(vector3_to_world(hinge_pivot_local(part), frame_position, frame));
  info.axis = to_kit(vector3_rotated(vector3_normalized_safe(h.axis), frame));
  info.limited = true;
  info.min_limit = HINGE_LIMIT_BELOW * h.max_angle;
  info.max_limit = HINGE_LIMIT_ABOVE * h.max_angle;
  info.max_friction = physkit_body_get_mass(part->body);
  // A running motor with target speed 0 works as a brake: the part holds its angle until a door
  // request sets a speed.
  info.motor.on = true;
  info.motor.target_velocity = 0.0f;
  info.motor.max_force = VEHICLE_HINGE_MOTOR_FORCE;
  part->hinge_constraint = physkit_constraint_create(info, other, part->body, 0.0f);
  if (part->hinge_constraint == KIT_NO_CONSTRAINT) return false;
  // A dented part gets its pivot moved to the deformed place and its motor switched off, so it
  // hangs loose instead of being held.
  if (part->flags & VEHICLE_PART_DENTED) {
    vehicle_part_update_hinge_pivot(part, v);
    motor(part, false, 0.0f);
  }
  return true;
}

void vehicle_part_update_hinge_pivot(vehicle_part* part, vehicle* v) {
  if (part->hinge_constraint == KIT_NO_CONSTRAINT || !(part->flags & VEHICLE_PART_DEFORM_SLIDES)) return;
  // The parent side is the constraint's first body: its pivot in that body's frame.
  vector3 frame_position, body_position;
  matrix33 frame, body_orientation;
  parent_frame(v, part, &frame_position, &frame);
  const vector3 world =
      vector3_to_world(part->def->hinge.pivot + part->def->deform_offset * deformation(part), frame_position, frame);
  if (!physkit_body_get_transform(parent_body(v, part), &body_position, &body_orientation)) return;
  // The world point is moved into the frame of the body that carries the hinge, which may be a
  // more distant ancestor than the parent whose frame gave the point.
  kit_constraint_set_pivot_a(part->hinge_constraint,
                             to_kit(vector3_unrotated(world - body_position, body_orientation)));
}

void vehicle_part_remove_hinge(vehicle_part* part) {
  if (part->hinge_constraint != KIT_NO_CONSTRAINT) physkit_constraint_remove(part->hinge_constraint);
  part->hinge_constraint = KIT_NO_CONSTRAINT;
}

// The hinge and any actions on the body go before the body itself, because both refer to it.
// Without a body the call does nothing.
void vehicle_part_remove_body(vehicle_part* part, vehicle*) {
  if (part->body == BODY_NONE) return;
  vehicle_part_remove_hinge(part);
  if (kit_world* world = physics_world_get()) kit_world_remove_actions_of(world, part->body);
  physkit_body_activate(part->body);
  physkit_rigid_body_release(part->body);
  part->body = BODY_NONE;
}

// Sets the filter of the part's child shapes inside the chassis, not of its own body.
// COLLISION_INFO_DEFAULT_BODY switches them off. Returns whether any key changed.
bool vehicle_part_set_shape_filters(vehicle_part* part, vehicle* v, uint32_t filter) {
  int first = 0;
  const uint32_t holder = vehicle_part_shape_holder(part, v, &first);
  kit_shape* list = holder != BODY_NONE ? physkit_shape_get_list(holder) : nullptr;
  if (!list || first < 0) return false;
  uint32_t now[PART_KEYS_MAX] = {};
  const int count = vehicle_part_collect_shape_filters(part, v, now, PART_KEYS_MAX);
  // The keys the part's own body holds switched off stay off when the others come back.
  uint32_t own[PART_KEYS_MAX] = {};
  const kit_shape* own_list = part->body != BODY_NONE ? physkit_shape_get_list(part->body) : nullptr;
  const int own_count = own_list ? physkit_filter_shape_collection_get_child_infos(own_list, 0, count, own) : 0;
  bool changed = false;
  for (int i = 0; i < count; ++i) {
    const bool stays_off =
        filter != COLLISION_INFO_DEFAULT_BODY && i < own_count && own[i] == COLLISION_INFO_DEFAULT_BODY;
    const uint32_t wanted = stays_off ? COLLISION_INFO_DEFAULT_BODY : filter;
    if (now[i] == wanted) continue;
    // Keys are offset by the part's first key in the chassis: with first 12 and count 3, keys 12
    // to 14 are written.
    physkit_filter_shape_collection_set_child_infos(list, first + i, 1, wanted);
    changed = true;
  }
  // The chassis is told once after all keys are written, and not at all if every key already had
  // the wanted value.
  if (changed) physkit_body_shape_changed(holder);
  return changed;
}

bool vehicle_part_set_body_filter(vehicle_part* part, bool normal) {
  if (part->body == BODY_NONE) return false;
  // The stored filter itself is never altered here, so the body can be switched between both
  // layers any number of times.
  refilter(part->body, normal ? part->collision_filter : slow_door_filter(part->collision_filter));
  return true;
}

void vehicle_part_make_dynamic(vehicle_part* part, vehicle* v) {
  // Repeated requests end here, so an already dynamic part keeps its body and hinge.
  if (!(part->flags & VEHICLE_PART_HINGED) || (part->flags & (VEHICLE_PART_DYNAMIC | VEHICLE_PART_DETACHED))) return;
  // The body starts where the part is drawn now: a parked vehicle's pose may not have been taken
  // since it came to rest.
  vehicle_parts_update_pose(v, true);
  // Set even if no body follows. A part that is too light, or whose shape is missing, is still
  // dynamic; its door then moves by door_progress alone.
  part->flags |= VEHICLE_PART_DYNAMIC;
  // The order matters: the body copies the chassis filters, the hinge needs the body, and only
  // then are the chassis shapes switched off, so that the part does not exist twice in the
  // collision world.
  if (part->def && part->def->mass > PART_BODY_MIN_MASS && vehicle_part_create_rigid_body(part, v)) {
    vehicle_part_create_hinge(part, v);
    if (part->flags & VEHICLE_PART_HAS_BODY_SHAPES)
      vehicle_part_set_shape_filters(part, v, COLLISION_INFO_DEFAULT_BODY);
    // A car door starts on the slow-door layer below VEHICLE_SLOW_DOOR_MPH and with its normal
    // filter from that speed up.
    if (is_door(part) && v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE)
      vehicle_part_set_body_filter(part, speed_mph(v) >= VEHICLE_SLOW_DOOR_MPH);
  }
  vehicle_part_acquire_render_instances(part, v);
}

// Puts the part back into the chassis. Swinging and detached parts are refused and stay as they
// are, including their door fields.
void vehicle_part_make_static(vehicle* v, vehicle_part* part) {
  if (!(part->flags & VEHICLE_PART_HINGED) || !(part->flags & VEHICLE_PART_DYNAMIC) ||
      (part->flags & (VEHICLE_PART_SWINGING | VEHICLE_PART_DETACHED)))
    return;
  part->door_hinge_value = part->door_progress = part->door_speed = 0.0f;
  part->door_state = VEHICLE_DOOR_IDLE;
  vehicle_part_remove_body(part, v);
  if (part->flags & VEHICLE_PART_HAS_BODY_SHAPES)
    vehicle_part_set_shape_filters(part, v, vehicle_part_collision_filter(v, part));
  part->flags &= ~VEHICLE_PART_DYNAMIC;
  if (!part->def || part->def->parent < 0) vehicle_part_release_render_instances(part, v);
  vehicle_parts_update_pose(v, true);
}

// Depth-first search for the n-th door below a part, counting from 0. The counter is shared
// through the recursion and changes for the caller. With children door A and a panel holding door
// B, n = 1 drops to 0 at A and B is returned. Doors below another door are not searched.
vehicle_part* vehicle_part_find_door(vehicle_part* part, vehicle* v, int* n) {
  if (!part->def) return nullptr;
  for (int32_t child : part->def->children) {
    if (child < 0 || static_cast<uint32_t>(child) >= v->model.part_count) continue;
    vehicle_part* c = &v->model.parts[child];
    if (is_door(c)) {
      if (*n == 0) return c;
      --*n;
    } else if (vehicle_part* found = vehicle_part_find_door(c, v, n)) {
      return found;
    }
  }
  return nullptr;
}

void vehicle_door_open(vehicle_part* door, vehicle* v, float seconds) {
  if (door->flags & VEHICLE_PART_DETACHED) return;
  vehicle_part_make_dynamic(door, v);
  // The speed is in fractions of the full travel per second: 0.5 seconds gives 2.0, and a time of
  // zero or less gives 1.0.
  door->door_speed = seconds > 0.0f ? 1.0f / seconds : 1.0f;
  // A door already in one of the opening states keeps its state, so a repeated request does not
  // restart it; a closing or idle door is turned to opening. The test relies on the open states
  // being adjacent in the enum.
  if (door->door_state < VEHICLE_DOOR_OPEN_REQUESTED || door->door_state > VEHICLE_DOOR_OPENED)
    door->door_state = VEHICLE_DOOR_OPEN_REQUESTED;
}

void vehicle_door_close(vehicle_part* door, vehicle* v, float seconds) {
  if (door->flags & VEHICLE_PART_DETACHED) return;
  vehicle_part_make_dynamic(door, v);
  // Closing uses a negative speed: 2 seconds gives -0.5. The sign reverses both the motor and the
  // progress.
  door->door_speed = seconds > 0.0f ? -1.0f / seconds : -1.0f;
  if (door->door_state < VEHICLE_DOOR_CLOSE_REQUESTED || door->door_state > VEHICLE_DOOR_CLOSED)
    door->door_state = VEHICLE_DOOR_CLOSE_REQUESTED;
}

float vehicle_hinge_fraction_of(const matrix33& part_world, const matrix33& parent_world,
                                const matrix33& definition_rotation, const vector3& hinge_axis, float max_angle) {
  // part_world = definition_rotation x turn x parent_world (row vectors): the turn in the parent's frame.
  matrix33 parent_t, local, definition_t, turn;
  // For rotations the transpose is the inverse, so this strips the parent's rotation from the
  // right and the definition's from the left, leaving only the hinge turn.
  matrix33_transpose_to(parent_t, parent_world);
  matrix33_multiply(local, part_world, parent_t);
  matrix33_transpose_to(definition_t, definition_rotation);
  matrix33_multiply(turn, definition_t, local);
  vector3 axis;
  float angle = 0.0f;
  matrix33_to_axis_angle(turn, axis, angle);
  // An axis and angle can describe the same turn with either sign, so the sign is settled against
  // the hinge axis. Turning about the hinge axis counts as negative, turning against it as
  // positive, which is the opening direction.
  if (vector3_dot(axis, vector3_normalized_safe(hinge_axis)) > 0.7f) angle = -angle;
  angle = angle_wrap(angle, -PI_2);
  if (!(max_angle > 0.0f)) return 0.0f;
  // An angle of 0.6 with a max angle of 1.2 gives 0.5. The range beyond 0..1 lets overshoot at
  // either end remain visible.
  return std::clamp(angle / max_angle, -1.0f, 2.0f);
}

float vehicle_door_hinge_fraction(vehicle* v, const vehicle_part* door) {
  // Without a hinge there is no angle to measure, so the timed progress stands in for it and the
  // door still finishes its movement.
  if (door->hinge_constraint == KIT_NO_CONSTRAINT || !door->def) return door->door_progress;
  vector3 position;
  matrix33 parent;
  parent_frame(v, door, &position, &parent);
  return vehicle_hinge_fraction_of(door->world_orientation, parent, door->def->rotation, door->def->hinge.axis,
                                   door->def->hinge.max_angle);
}

// Each call measures the angle first, then runs the state. A request state lasts one call and
// falls through into the movement, so a door already at its goal passes all its cases at once.
void vehicle_door_update(vehicle_part* door, vehicle* v, float seconds) {
  if (!v->model_present) return;
  door->door_hinge_value = vehicle_door_hinge_fraction(v, door);
  switch (door->door_state) {
    case VEHICLE_DOOR_OPEN_REQUESTED:
      vehicle_part_make_dynamic(door, v);
      wake_when_fixed(door, v);
      // The motor needs an angular speed: a max angle of 1.2 and a door speed of 2.0 give 2.4.
      motor(door, true, max_angle(door) * door->door_speed);
      // Progress restarts from the measured angle, so a door reversed halfway continues from
      // there.
      door->door_progress = door->door_hinge_value;
      door->door_state = VEHICLE_DOOR_OPENING;
      [[fallthrough]];
    case VEHICLE_DOOR_OPENING:
      door->door_progress += seconds * door->door_speed;
      // The measured angle decides, not the elapsed time, so a blocked door stays in this state
      // with its progress held at 1. Without a hinge the value is last call's progress: at speed
      // 2.0 and steps of 0.1 it rises by 0.2, and the sixth call finishes.
      if (door->door_hinge_value < DOOR_OPEN_AT) {
        door->door_progress = std::clamp(door->door_progress, 0.0f, 1.0f);
        // Keeps the chassis awake while the door is moving on it.
        physkit_body_activate(v->body);
        break;
      }
      door->door_progress = door->door_hinge_value = 1.0f;
      door->door_speed = 0.0f;
      [[fallthrough]];
    case VEHICLE_DOOR_OPENED:
      // The motor stays on at speed 0 and holds the door open. The part remains dynamic until it
      // is closed.
      motor(door, true, 0.0f);
      door->door_state = VEHICLE_DOOR_IDLE;
      break;
    case VEHICLE_DOOR_CLOSE_REQUESTED:
      motor(door, true, max_angle(door) * door->door_speed);
      wake_when_fixed(door, v);
      door->door_progress = door->door_hinge_value;
      door->door_state = VEHICLE_DOOR_CLOSING;
      [[fallthrough]];
    case VEHICLE_DOOR_CLOSING:
      door->door_progress += seconds * door->door_speed;
      if (door->door_hinge_value > DOOR_CLOSED_AT) {
        door->door_progress = std::clamp(door->door_progress, 0.0f, 1.0f);
        physkit_body_activate(v->body);
        break;
      }
      door->door_progress = door->door_hinge_value = 0.0f;
      // Played only on arrival at the closed position, not when the close is requested.
      play_close_foley(door, v);
      [[fallthrough]];
    case VEHICLE_DOOR_CLOSED:
      door->door_state = VEHICLE_DOOR_IDLE;
      // The motor is switched off before the part goes static, because that removes the hinge. If
      // the part is swinging and stays dynamic, its door is left free to move.
      motor(door, false, 0.0f);
      vehicle_part_make_static(v, door);
      break;
    // An idle door only has its measured hinge value refreshed.
    default: break;
  }
}
