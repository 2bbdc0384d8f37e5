/*
 * Turns the part definitions of a vehicle's mesh into live part records and keeps their hit
 * points, transforms, shape keys, body properties and render instances. Poses run from root to
 * leaf: a part's world transform comes from its parent's, or from its own physics body if it has
 * one, and the rest transform is then derived back from the result. Parent and child links are
 * indices, checked against the part or definition count before use. Linking a part to a wheel
 * compares rest transforms, so these have to be computed first. Render instances are counted per
 * part and change hands under the vehicle's parts lock.
 */
#include "vehicles/vehicle_parts.h"

#include <algorithm>
#include <cmath>

#include "base/hash.h"
#include "base/quaternion.h"
#include "base/random.h"
#include "physics/rigid_body.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_shape.h"
#include "render/resources/deformable_mesh_instance.h"
#include "render/resources/mesh.h"
#include "vehicles/mesh/vehicle_mesh.h"
#include "vehicles/tables/vehicle_info.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/materials.h"
#include "world/object_moved.h"

namespace {

// Share of the vehicle's hit points by damage class: with 1000 points a class 3 part gets 200.
// Classes 0 and 1 give 0, which vehicle_part_max_hit_points raises to 1.
constexpr float CLASS_FRACTIONS[] = {0.0f, 0.0f, 0.05f, 0.2f, 0.5f, 1.0f, 1.0f};
constexpr uint32_t COLLISION_ONLY_CLASS = 6;
// Goes into the low 16 bits of a collision filter.
constexpr uint32_t CHASSIS_COLLISION_PART_LAYER = 11;
// The render update request of a part's own instance.
constexpr uint8_t RENDER_UPDATE_PARTS = 8;

bool kind_is(const vehicle_mesh_part* def, int kind) { return vehicle_part_def_is(def, kind); }

bool is_collision_only(const vehicle_mesh_part* def) {
  return kind_is(def, VEHICLE_PART_WHEEL_COLLISION) || kind_is(def, VEHICLE_PART_WHEEL_BUMPERS) ||
         kind_is(def, VEHICLE_PART_CHASSIS_COLLISION);
}

bool is_tank(const vehicle* v) {
  // A vehicle without an info record is no tank, so its wheels keep the class and visibility of
  // their definition.
  return v->info && (v->info->special_vehicle_type == 3 || v->info->special_vehicle_type == 4);
}

// The damage class the part is counted in (collision parts and a tank's wheels in class 6).
uint32_t effective_class(const vehicle_part* part, const vehicle* v) {
  const vehicle_mesh_part* def = part->def;
  if (is_collision_only(def)) return COLLISION_ONLY_CLASS;
  if (is_tank(v) && (kind_is(def, VEHICLE_PART_FRONT_WHEEL) || kind_is(def, VEHICLE_PART_REAR_WHEEL)))
    return COLLISION_ONLY_CLASS;
  // The kind tests above answer false for a null definition, so only this line has to guard
  // against it.
  return def ? def->damage_class : 0;
}

vehicle_part* parent_of(vehicle* v, const vehicle_part* part) {
  // Gives null for a root, a missing definition or an index out of range, which ends the callers'
  // walk up the tree.
  const int parent = part->def ? part->def->parent : -1;
  return parent >= 0 && static_cast<uint32_t>(parent) < v->model.part_count ? &v->model.parts[parent] : nullptr;
}

// Maps the stored byte to 0..1; 51 gives 0.2.
float deformation_of(const vehicle_part* part) { return std::min(1.0f, part->deformation / 255.0f); }

// Hands the part's current world transform down, so it must run after that transform is set. It
// and vehicle_part_update_pose call each other without a depth limit and rely on the child lists
// forming a tree.
void children_update(vehicle_part* part, vehicle* v) {
  if (!part->def) return;
  for (int32_t child : part->def->children)
    if (child >= 0 && static_cast<uint32_t>(child) < v->model.part_count)
      vehicle_part_update_pose(&v->model.parts[child], v, part->world_orientation, part->world_position);
}

// Rest transforms of two parts in the vehicle's frame, the second's position in the first's frame.
vector3 in_rest_frame(const vehicle_part* frame, const vector3& point) {
  return vector3_unrotated(point - frame->rest_position, frame->rest_orientation);
}

}  // namespace

// Blends component by component from the identity (0, 0, 0, 1) to the target and normalizes, since
// the blend is shorter than a unit quaternion. A quarter turn about y, (0, 0.707, 0, 0.707), at
// 0.5 gives (0, 0.354, 0, 0.854), normalized to (0, 0.383, 0, 0.924): an eighth of a turn.
matrix33 vehicle_deform_turn(const quaternion& target, float amount) {
  quaternion q{target.x * amount, target.y * amount, target.z * amount, 1.0f + (target.w - 1.0f) * amount};
  quaternion_normalize(q);
  matrix33 m;
  quaternion_to_matrix33(m, q);
  return m;
}

float vehicle_damage_class_fraction(uint32_t damage_class) {
  return damage_class < std::size(CLASS_FRACTIONS) ? CLASS_FRACTIONS[damage_class] : 0.0f;
}

uint16_t vehicle_part_max_hit_points(const vehicle_part* part, const vehicle* v) {
  // Glass has a fixed amount, whatever its damage class or the vehicle's hit points.
  if (part->def && (part->def->flags & VEHICLE_PART_GLASS)) return VEHICLE_GLASS_HIT_POINTS;
  // A negative maximum is raised to 0 before the cast, which would otherwise turn it into a huge
  // unsigned number.
  const double share = static_cast<double>(vehicle_damage_class_fraction(effective_class(part, v))) *
                       static_cast<uint32_t>(std::max<int32_t>(v->max_hit_points, 0));
  const uint64_t value = static_cast<uint64_t>(share);
  // The lower bound keeps a part with no share from starting at 0, the value at which parts break;
  // the upper one fits the 16-bit field. A full share of 200000 points becomes 65535.
  return static_cast<uint16_t>(std::clamp<uint64_t>(value, 1, 65535));
}

// Overwrites the whole record, including the body, hinge and render instance, without releasing
// them, so the record must not own any of these when this is called. The vehicle's info and
// maximum hit points must already be set, as the part's hit points follow from them.
void vehicle_part_init(const vehicle_mesh_part* def, vehicle_part* part, vehicle* v) {
  *part = vehicle_part{};
  part->def = def;
  // Keeps the static half of the flags only; run-time flags start at 0x10000 and begin cleared.
  part->flags = def ? def->flags & 0xffffu : 0;
  // The same parts that effective_class counts in class 6: not drawn, but with a full share of hit
  // points.
  if (is_collision_only(def) ||
      (is_tank(v) && (kind_is(def, VEHICLE_PART_FRONT_WHEEL) || kind_is(def, VEHICLE_PART_REAR_WHEEL))))
    part->flags |= VEHICLE_PART_HIDDEN;
  part->max_hit_points = part->hit_points = vehicle_part_max_hit_points(part, v);
  if (kind_is(def, VEHICLE_PART_DOOR)) {
    part->link_valid = 1;  // is_door
    part->door_state = 0;
  }
}

// Recomputes the maximum after the vehicle's own has changed. Without a refill the part keeps its
// proportion of damage: 50 of 200 with a new maximum of 100 becomes 25, rounded down.
void vehicle_part_reset_hit_points(vehicle_part* part, vehicle* v, bool refill) {
  const uint16_t old_max = part->max_hit_points, old = part->hit_points;
  part->max_hit_points = vehicle_part_max_hit_points(part, v);
  // An old maximum of 0 has no ratio to keep and would divide by zero below, so it counts as a
  // refill.
  if (refill || old_max == 0) {
    part->hit_points = part->max_hit_points;
    return;
  }
  const double ratio = static_cast<double>(old) / old_max;
  part->hit_points = static_cast<uint16_t>(static_cast<double>(part->max_hit_points) * ratio);
}

// Composes the definition's transform with those of its ancestors, up to the vehicle's frame. With
// no rotations, a part at (0, 0, 1) under a root at (0, 1, 2) rests at (0, 1, 3). It reads
// definitions only, so parts can be done in any order. Without a definition or mesh the old rest
// transform stays.
void vehicle_part_compute_rest_transform(vehicle* v, vehicle_part* part) {
  const vehicle_mesh_part* def = part->def;
  if (!def || !v->model.mesh) return;
  matrix33 orientation = def->rotation;
  vector3 position = def->position;
  const std::vector<vehicle_mesh_part>& defs = v->model.mesh->parts;
  // The guard bounds the walk should the parent indices form a loop.
  for (int parent = def->parent, guard = 0;
       parent >= 0 && static_cast<size_t>(parent) < defs.size() && guard < VEHICLE_MESH_MAX_PARTS;
       parent = defs[static_cast<size_t>(parent)].parent, ++guard) {
    const vehicle_mesh_part& p = defs[static_cast<size_t>(parent)];
    position = vector3_to_world(position, p.position, p.rotation);
    matrix33_multiply(orientation, orientation, p.rotation);
  }
  part->rest_orientation = orientation;
  part->rest_position = position;
}

// Stores the world transform and derives the rest transform from it, so after a pose update the
// rest fields hold the part's present place in the vehicle's frame, deformation and door angle
// included, and not the definition's. The vehicle's position and orientation must be current, or
// the rest transform comes out shifted.
void vehicle_part_set_world_transform(const matrix33& orientation, vehicle_part* part, vehicle* v,
                                      const vector3& position) {
  part->world_orientation = orientation;
  part->world_position = position;
  // The transpose of a rotation matrix is its inverse, which takes the vehicle's orientation out
  // again.
  matrix33 transposed;
  matrix33_transpose_to(transposed, v->orientation);
  matrix33_multiply(part->rest_orientation, orientation, transposed);
  part->rest_position = vector3_unrotated(position - v->position, v->orientation);
}

// Puts the parts back where their definitions place them, dropping deformation and door angles
// from the pose. Physics bodies aren't moved, so a part with a body returns to the body's
// transform at the next pose update.
void vehicle_parts_reset_pose(vehicle* v) {
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    vehicle_part* part = &v->model.parts[i];
    vehicle_part_compute_rest_transform(v, part);
    matrix33 orientation;
    matrix33_multiply(orientation, part->rest_orientation, v->orientation);
    vehicle_part_set_world_transform(orientation, part, v,
                                     vector3_to_world(part->rest_position, v->position, v->orientation));
  }
}

void vehicle_part_update_pose(vehicle_part* part, vehicle* v, const matrix33& parent_orientation,
                              const vector3& parent_position) {
  const vehicle_mesh_part* def = part->def;
  if (!def) return;
  // A part with its own body is placed by physics, and the parent's transform is ignored. If the
  // body's transform can't be read the last one stays, and the children follow the part either
  // way.
  if (part->body != BODY_NONE) {
    vector3 position;
    matrix33 orientation;
    if (physkit_body_get_transform(part->body, &position, &orientation))
      vehicle_part_set_world_transform(orientation, part, v, position);
    children_update(part, v);
    return;
  }
  const float d = deformation_of(part);
  // Without the definition's position the part sits at its parent's origin.
  vector3 position = parent_position;
  if (part->flags & VEHICLE_PART_USE_DEF_POSITION) {
    vector3 local = def->position;
    // The slide grows linearly with deformation: an offset of 0.5 at deformation 51 moves the part
    // by 0.1, in the parent's frame.
    if ((part->flags & VEHICLE_PART_DEFORM_SLIDES) && d > 0.0f) local = local + def->deform_offset * d;
    position = parent_position + vector3_rotated(local, parent_orientation);
  } else if (part->flags & VEHICLE_PART_DEFORM_SLIDES) {
    position = parent_position + vector3_rotated(def->deform_offset, parent_orientation) * d;
  }
  matrix33 orientation = parent_orientation;
  if (part->flags & VEHICLE_PART_USE_DEF_ROTATION) matrix33_multiply(orientation, def->rotation, parent_orientation);
  // The turn stands on the left of the product, so it acts in the part's own frame, before the
  // definition's rotation and the parent's.
  if ((part->flags & VEHICLE_PART_DEFORM_ROTATES) && d > 0.0f)
    matrix33_multiply(orientation, vehicle_deform_turn(def->deform_rotation, d), orientation);
  // Turns a dynamic door that has neither a body nor a hinge constraint to move it. The axis is
  // taken to world space with the orientation built so far, so it follows the deformation. A
  // max_angle of 1.2 at progress 0.5 turns the door by -0.6.
  if (kind_is(def, VEHICLE_PART_DOOR) && (part->flags & VEHICLE_PART_DYNAMIC) &&
      part->hinge_constraint == KIT_NO_CONSTRAINT && def->has_hinge)
    matrix33_rotate_about_axis(orientation, vector3_rotated(def->hinge.axis, orientation),
                               -def->hinge.max_angle * part->door_progress);
  vehicle_part_set_world_transform(orientation, part, v, position);
  // Comes last, because the children are placed from the transform just stored.
  children_update(part, v);
}

bool vehicle_part_bodies_active(const vehicle* v) {
  // The model test stands in the loop condition, so the parts aren't touched when no model is
  // present.
  for (uint32_t i = 0; v->model_present && i < v->model.part_count; ++i)
    if (v->model.parts[i].body != BODY_NONE && physkit_body_is_active(v->model.parts[i].body)) return true;
  return false;
}

void vehicle_parts_follow_bodies(vehicle* v) {
  // A door or other part can still move on its body while the chassis is at rest; the mark
  // requests the render update for that case.
  if (vehicle_part_bodies_active(v)) object_mark_dirty(v, RENDER_UPDATE_PARTS);
}

// Skips the walk when nothing can have moved: the chassis body and the part bodies are at rest and
// the vehicle isn't flagged fixed. After a change made by other means, such as to deformation or
// door progress, a resting vehicle needs `force`.
void vehicle_parts_update_pose(vehicle* v, bool force) {
  if (!v->model_present) return;
  if (!force && !(v->veh_flags & VEH_F_FIXED) && !(v->body != BODY_NONE && physkit_body_is_active(v->body)) &&
      !vehicle_part_bodies_active(v))
    return;
  // Starts at the roots only; the recursion reaches the rest, so a parent is posed before its
  // children.
  for (uint32_t i = 0; i < v->model.part_count; ++i)
    if (v->model.parts[i].def && v->model.parts[i].def->parent < 0)
      vehicle_part_update_pose(&v->model.parts[i], v, v->orientation, v->position);
}

bool vehicle_part_def_is(const vehicle_mesh_part* def, int kind) {
  // Kinds are compared by hash, and a null definition matches none, which lets callers pass one
  // unchecked.
  return def && def->kind == vehicle_part_kind_hash(kind);
}

bool vehicle_part_is_wheel(const vehicle_mesh_part* def) {
  return kind_is(def, VEHICLE_PART_FRONT_WHEEL) || kind_is(def, VEHICLE_PART_REAR_WHEEL) ||
         kind_is(def, VEHICLE_PART_AXEL_WHEEL_3) || kind_is(def, VEHICLE_PART_AXEL_WHEEL_4);
}

bool vehicle_part_is_tread(const vehicle_mesh_part* def) {
  return kind_is(def, VEHICLE_PART_TREAD_SEGMENT) || kind_is(def, VEHICLE_PART_TREAD_WHEEL_GROUND) ||
         kind_is(def, VEHICLE_PART_TREAD_WHEEL_IDLER);
}

bool vehicle_part_is_attached(const vehicle* v, int index) {
  // An index of -1, as an unlinked part holds, answers false. Only the detached flag is looked at:
  // a shattered part without it still counts as attached.
  return index >= 0 && static_cast<uint32_t>(index) < v->model.part_count &&
         !(v->model.parts[index].flags & VEHICLE_PART_DETACHED);
}

void vehicle_part_get_local_bbox(const vehicle* v, const vehicle_part* part, vector3* out_min, vector3* out_max) {
  *out_min = *out_max = vector3{};
  // Without a mesh or submesh the box stays a single point at the part's origin.
  if (v->model.mesh && v->model.mesh->mesh && part->def && part->def->submesh >= 0)
    rl_mesh_get_submesh_bbox(v->model.mesh->mesh, part->def->submesh, out_min, out_max);
}

// Measures to the part's box in the part's own frame, where the box is axis-aligned; a point
// inside gives 0. For a box from -1 to 1 on each axis, the local point (3, 0, 0) is clamped to (1,
// 0, 0) and gives 4. It uses the world transform of the last pose update.
float vehicle_part_distance_sq_to_point(const vector3& point, const vehicle_part* part, const vehicle* v) {
  vector3 min, max;
  vehicle_part_get_local_bbox(v, part, &min, &max);
  const vector3 local = vector3_unrotated(point - part->world_position, part->world_orientation);
  const vector3 clamped{std::clamp(local.x, min.x, max.x), std::clamp(local.y, min.y, max.y),
                        std::clamp(local.z, min.z, max.z)};
  const vector3 moved = local - clamped;
  return vector3_dot(moved, moved);
}

int vehicle_part_material_id(const vehicle_part* part) {
  return part->def ? material_id_from_key(part->def->material) : material_id_from_key(0);
}

int vehicle_part_effect_material(const vehicle_part* part) {
  return material_effect_index(static_cast<uint8_t>(vehicle_part_material_id(part)));
}

// A definition's first key is relative to its parent, so the absolute key is the sum up the chain:
// 2 in a parent that starts at 5 gives 7. Returns -1 without a definition or mesh.
int vehicle_part_first_shape_key(const vehicle* v, const vehicle_part* part) {
  if (!part->def || !v->model.mesh) return -1;
  int key = part->def->first_shape_key;
  const std::vector<vehicle_mesh_part>& defs = v->model.mesh->parts;
  for (int parent = part->def->parent, guard = 0;
       parent >= 0 && static_cast<size_t>(parent) < defs.size() && guard < VEHICLE_MESH_MAX_PARTS;
       parent = defs[static_cast<size_t>(parent)].parent, ++guard)
    key += defs[static_cast<size_t>(parent)].first_shape_key;
  return key;
}

int vehicle_part_last_shape_key(const vehicle* v, const vehicle_part* part) {
  // The last key is inclusive: a first key of 7 and a count of 3 give 9. A count of 0 gives one
  // less than the first key.
  return part->def ? vehicle_part_first_shape_key(v, part) + static_cast<int>(part->def->shape_key_count) - 1 : -1;
}

int vehicle_part_shape_child_count(const vehicle_part* part) {
  if (!part->def || part->def->shape < 0) return 0;
  const kit_shape* shape = shape_registry_get(part->def->shape);
  if (!shape) return 0;
  const int children = kit_shape_child_count(shape);
  // A shape without child shapes still takes one key.
  return children > 0 ? children : 1;
}

// Counts the keys before the first child part's range and caches the result. With 8 child shapes
// and child parts starting at keys 5 and 3, the part's own keys are 0 to 2, so the count is 3.
int vehicle_part_own_shape_key_count(vehicle* v, vehicle_part* part) {
  if (part->own_shape_key_count != VEHICLE_PART_SHAPE_KEYS_UNKNOWN) return part->own_shape_key_count;
  int count = vehicle_part_shape_child_count(part);
  if (part->def && v->model.mesh)
    for (int32_t child : part->def->children) {
      if (child < 0 || static_cast<size_t>(child) >= v->model.mesh->parts.size()) continue;
      const int first = v->model.mesh->parts[static_cast<size_t>(child)].first_shape_key;
      // A first key of 0 sets no limit; otherwise such a child would leave the part with no keys.
      if (first > 0 && first < count) count = first;
    }
  // Capped at 254 because 255 marks a count not yet made, and a larger count would wrap in the
  // byte.
  part->own_shape_key_count = static_cast<uint8_t>(std::min(count, 254));
  return part->own_shape_key_count;
}

// Finds the part that a hit on the chassis body's compound shape belongs to. Keys below
// chassis_key_count are the chassis itself and give -1, as does a key in no part's range. Where
// ranges overlap, the part earlier in definition order wins.
int vehicle_part_of_shape_key(const vehicle* v, int key) {
  if (!v->model_present || key < v->model.chassis_key_count) return -1;
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    const vehicle_part* part = &v->model.parts[i];
    if (!part->def || part->def->shape_key_count == 0) continue;
    const int first = vehicle_part_first_shape_key(v, part);
    if (key >= first && key < first + static_cast<int>(part->def->shape_key_count)) return static_cast<int>(i);
  }
  return -1;
}

void vehicle_part_tag_body(vehicle* v, vehicle_part* part) {
  if (!v->model_present || part->body == BODY_NONE) return;
  const int material = vehicle_part_material_id(part);
  // The pointer is converted to object* before it becomes a number, so whoever reads the property
  // must cast it back to object*, not to vehicle*, as the two addresses may differ.
  physkit_entity_add_property(part->body, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uint64_t>(static_cast<object*>(v)));
  physkit_entity_add_property(part->body, PHYSICS_PROPERTY_VEHICLE_PART,
                              static_cast<uint64_t>(vehicle_part_index(v, part)));
  physkit_entity_add_property(part->body, PHYSICS_PROPERTY_MATERIAL_A, static_cast<uint64_t>(material));
  physkit_entity_add_property(part->body, PHYSICS_PROPERTY_MATERIAL_B,
                              material_effect_index(static_cast<uint8_t>(material)));
}

// Starts from the chassis body's filter and takes that of the nearest ancestor with a body
// instead, so a part collides like what it hangs on.
uint32_t vehicle_part_collision_filter(vehicle* v, const vehicle_part* part) {
  uint32_t filter = physkit_body_get_filter_info(v->body);
  for (const vehicle_part* p = parent_of(v, part); p; p = parent_of(v, p))
    if (p->body != BODY_NONE) {
      filter = p->collision_filter;
      break;
    }
  // Replaces the layer in the low 16 bits and keeps the upper half: 0x00120003 becomes 0x0012000B.
  if (v->subtype == VEHICLE_SUBTYPE_AUTOMOBILE && v->model.chassis_collision_part >= 0)
    filter = (filter & 0xffff0000u) | CHASSIS_COLLISION_PART_LAYER;
  return filter;
}

int vehicle_part_index(const vehicle* v, const vehicle_part* part) {
  // The part must lie in this vehicle's array; a pointer difference has no meaning across arrays.
  const ptrdiff_t index = part - v->model.parts;
  return index >= 0 && index < static_cast<ptrdiff_t>(v->model.part_count) ? static_cast<int>(index) : -1;
}

// ---- render instances ----

rl_part_description vehicle_instance_entry(const vehicle* v, int32_t submesh, const vector3& position,
                                           const matrix33& orientation, bool shown) {
  rl_part_description d;
  // The lod field carries the submesh index here; a negative one falls back to 0.
  d.lod = static_cast<uint32_t>(std::max(submesh, 0));
  d.orientation = orientation;
  d.position = position;
  d.flags = shown ? RL_PART_DESC_SHOWN : 0;
  const rl_mesh* mesh = v->model.mesh ? v->model.mesh->mesh : nullptr;
  // Moves the entry back by the submesh's centre, turned with the part: at (5, 0, 0) with a centre
  // of (1, 0, 0) and no rotation it goes to (4, 0, 0). An index beyond the mesh's lods keeps the
  // position as given.
  if (mesh && mesh->data && d.lod < mesh->data->lod_count)
    d.position = position - vector3_rotated(mesh->data->lods[d.lod].centre, orientation);
  return d;
}

bool vehicle_part_acquire_render_instance(vehicle_part* part, vehicle* v) {
  critical_section_guard guard(&v->parts_lock);
  // The use is counted before anything can fail, so a false result has raised the count too;
  // whether an instance exists is told by the pointer alone.
  ++part->render_instance_uses;
  if (part->render_instance) return true;
  vehicle_mesh* mesh = v->model.mesh;
  if (!mesh || !mesh->mesh || !part->def) return false;
  object_mark_dirty(v, RENDER_UPDATE_PARTS);
  const int index = vehicle_part_index(v, part);
  std::vector<rl_part_description> entries;
  if (kind_is(part->def, VEHICLE_PART_TREAD_SEGMENT)) {
    // A tread segment part gets an entry for each segment of the track, none of them shown at
    // first.
    entries.assign(VEHICLE_TREAD_SEGMENTS, vehicle_instance_entry(v, part->def->submesh, vector3{}, matrix33{}, false));
  } else {
    // Entry 0 is the part itself and its lights follow in pairs, off then on: two lights take
    // entries 1, 2 and 3, 4. The lights remember these indices, so the order must match what the
    // instance is built from.
    entries.push_back(vehicle_instance_entry(v, part->def->submesh, vector3{}, matrix33{}, true));
    for (uint32_t i = 0; i < v->model.light_count; ++i) {
      vehicle_light& light = v->model.lights[i];
      if (light.part != index || !light.group) continue;
      // At most one of the two entries is shown: off when unlit, on when lit, neither when broken.
      const bool lit = (light.flags & VEHICLE_LIGHT_LIT) != 0, broken = (light.flags & VEHICLE_LIGHT_BROKEN) != 0;
      light.part_off_entry = static_cast<int32_t>(entries.size());
      entries.push_back(vehicle_instance_entry(v, light.group->off_submesh(), vector3{}, matrix33{}, !lit && !broken));
      light.part_on_entry = static_cast<int32_t>(entries.size());
      entries.push_back(vehicle_instance_entry(v, light.group->on_submesh(), vector3{}, matrix33{}, lit && !broken));
      light.flags |= VEHICLE_LIGHT_CHANGED;
    }
  }
  rl_deformable_mesh_instance* instance = rl_deformable_mesh_instance::create();
  if (!instance) return false;
  if (!rl_compound_mesh_instance_init(instance, mesh->mesh, mesh->material_map, entries.data(),
                                      static_cast<int32_t>(entries.size()))) {
    instance->release();
    return false;
  }
  instance->set_position(part->world_position);
  instance->set_orientation(part->world_orientation);
  part->render_instance = instance;
  return true;
}

bool vehicle_part_acquire_render_instances(vehicle_part* part, vehicle* v) {
  // The recursive call below stands left of the &&, so one failure doesn't keep the remaining
  // children from getting their instances.
  bool ok = true;
  if (!(part->flags & (VEHICLE_PART_DETACHED | VEHICLE_PART_SHATTERED)))
    ok = vehicle_part_acquire_render_instance(part, v);
  if (part->def)
    for (int32_t child : part->def->children)
      if (child >= 0 && static_cast<uint32_t>(child) < v->model.part_count)
        ok = vehicle_part_acquire_render_instances(&v->model.parts[child], v) && ok;
  return ok;
}

// Drops the instance whatever its use count. The part's lights lose their entry indices, which
// pointed into that instance, and are switched off.
void vehicle_part_free_render_instance(vehicle_part* part, vehicle* v) {
  critical_section_guard guard(&v->parts_lock);
  part->render_instance_uses = 0;
  if (part->render_instance) part->render_instance->release();
  part->render_instance = nullptr;
  const int index = vehicle_part_index(v, part);
  for (uint32_t i = 0; i < v->model.light_count; ++i) {
    vehicle_light& light = v->model.lights[i];
    if (light.part != index) continue;
    light.flags = static_cast<uint8_t>((light.flags & ~VEHICLE_LIGHT_LIT) | VEHICLE_LIGHT_CHANGED);
    light.part_off_entry = light.part_on_entry = -1;
  }
  object_mark_dirty(v, RENDER_UPDATE_PARTS);
}

void vehicle_part_release_render_instances(vehicle_part* part, vehicle* v) {
  {
    // vehicle_part_free_render_instance takes this lock again while it is held here, so the lock
    // must let its owner enter twice.
    critical_section_guard guard(&v->parts_lock);
    --part->render_instance_uses;
    if (part->render_instance_uses <= 0) vehicle_part_free_render_instance(part, v);
  }
  if (!part->def) return;
  for (int32_t child : part->def->children) {
    if (child < 0 || static_cast<uint32_t>(child) >= v->model.part_count) continue;
    vehicle_part* c = &v->model.parts[child];
    if (!(c->flags & (VEHICLE_PART_DETACHED | VEHICLE_PART_SHATTERED))) vehicle_part_release_render_instances(c, v);
  }
}

// ---- links to wheels ----

void vehicle_part_link_to_wheel(vehicle_part* part, vehicle* v) {
  const vehicle_mesh_part* def = part->def;
  if (!def || !v->model.mesh) return;
  // For tread wheels link_index is an index into the mesh's point sets; for the automobile kinds
  // below it is a part index.
  if (kind_is(def, VEHICLE_PART_TREAD_WHEEL_GROUND) || kind_is(def, VEHICLE_PART_TREAD_WHEEL_IDLER)) {
    part->link_valid = 1;
    // Stays -1 when no point set centre is within range, though link_valid is already 1, so the
    // index needs its own test.
    part->link_index = -1;
    float best = VEHICLE_PART_LINK_RANGE_SQ;
    const std::vector<vehicle_point_set>& sets = v->model.mesh->point_sets;
    for (size_t i = 0; i < sets.size(); ++i) {
      const vector3 d = sets[i].centre - part->rest_position;
      const float distance = vector3_dot(d, d);
      if (distance < best) {
        best = distance;
        part->link_index = static_cast<int32_t>(i);
      }
    }
    vector3 min, max;
    vehicle_part_get_local_bbox(v, part, &min, &max);
    // Half the box's height serves as the wheel's radius: y from -0.4 to 0.4 gives 0.4.
    part->link_length = (max.y - min.y) * 0.5f;
    // A random start keeps the wheels from all turning at the same angle.
    part->link_angle = random_float_range(0.0f, 3.14159265f);
    return;
  }
  const bool swing_arm = kind_is(def, VEHICLE_PART_SWING_ARM);
  if (v->subtype != VEHICLE_SUBTYPE_AUTOMOBILE ||
      !(swing_arm || kind_is(def, VEHICLE_PART_WHEEL_HUB) || kind_is(def, VEHICLE_PART_STEERING_JOINT)))
    return;
  // Cleared first, so that linking again without a wheel in range leaves no old link behind.
  part->link_valid = 0;
  part->link_index = -1;
  part->link_length = part->link_angle = 0.0f;
  part->link_offset = part->pivot_offset = vector3{};
  // The limit is squared like the distances, which saves the roots. A wheel exactly at the limit
  // isn't taken, and of two equally near the earlier part wins.
  float best = VEHICLE_PART_LINK_RANGE_SQ;
  for (uint32_t i = 0; i < v->model.part_count; ++i) {
    const vehicle_part* wheel = &v->model.parts[i];
    if (!vehicle_part_is_wheel(wheel->def)) continue;
    // A swing arm takes only wheels on the +z side of its own rest frame, even if one behind it is
    // nearer.
    if (swing_arm && in_rest_frame(part, wheel->rest_position).z <= 0.0f) continue;
    const vector3 d = wheel->rest_position - part->rest_position;
    const float distance = vector3_dot(d, d);
    if (distance < best) {
      best = distance;
      part->link_index = static_cast<int32_t>(i);
    }
  }
  if (part->link_index < 0) return;
  part->link_valid = 1;
  // The offset is kept in the part's rest frame, and its length is the distance to the wheel: (0,
  // 0.3, 0.4) gives 0.5.
  part->link_offset = in_rest_frame(part, v->model.parts[part->link_index].rest_position);
  part->link_length = vector3_length(part->link_offset);
  if (swing_arm)
    if (const prop_point* pivot = vehicle_prop_point_find(def->prop_points, "suspension_pivot")) {
      // Needs the wheel's offset, so it must run before the next line replaces that with the
      // pivot's position. From then on link_offset and link_length describe the pivot, not the
      // wheel.
      part->pivot_offset = vector3_rotated(pivot->transform.position - part->link_offset, def->rotation);
      part->link_offset = pivot->transform.position;
      part->link_length = vector3_length(part->link_offset);
    }
  // A linked part moves against the chassis and so needs an instance of its own. Linking again
  // adds another use to its count.
  vehicle_part_acquire_render_instance(part, v);
}
