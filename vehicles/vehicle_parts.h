#pragma once
// The parts of a streamed-in vehicle: one `vehicle_part` per part definition of its mesh, in
// definition order, with its flags, hit points, rest and world transforms, shape keys and the
// render instance a part takes when it must move on its own. Every operation here expects the
// vehicle's model to be present; callers test `model_present` first.

#include <cstdint>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/vector.h"
#include "platform/physics/kit_constraint.h"
#include "render/resources/dents.h"
#include "world/body_handle.h"
#include "world/object_handle.h"

class vehicle;
class rl_deformable_mesh_instance;
struct rl_part_description;
struct vehicle_mesh_part;

// Static part flags (copied from the definition).
constexpr uint32_t VEHICLE_PART_USE_DEF_POSITION = 0x1;
constexpr uint32_t VEHICLE_PART_USE_DEF_ROTATION = 0x2;
constexpr uint32_t VEHICLE_PART_HINGED = 0x4;
constexpr uint32_t VEHICLE_PART_DEFORM_SLIDES = 0x8;
constexpr uint32_t VEHICLE_PART_DEFORM_ROTATES = 0x10;
constexpr uint32_t VEHICLE_PART_HAS_BODY_SHAPES = 0x20;
constexpr uint32_t VEHICLE_PART_GLASS = 0x40;
constexpr uint32_t VEHICLE_PART_HIDE_ONLY = 0x80;
constexpr uint32_t VEHICLE_PART_CRITICAL = 0x100;
constexpr uint32_t VEHICLE_PART_BLOCKS_NAVIGATION = 0x200;
// Run-time part flags.
constexpr uint32_t VEHICLE_PART_DYNAMIC = 0x10000;
constexpr uint32_t VEHICLE_PART_DETACHED = 0x20000;
constexpr uint32_t VEHICLE_PART_IN_VEHICLE_INSTANCE = 0x40000;
constexpr uint32_t VEHICLE_PART_SHATTERED = 0x80000;
constexpr uint32_t VEHICLE_PART_DENTED = 0x100000;
constexpr uint32_t VEHICLE_PART_HIDDEN = 0x200000;
constexpr uint32_t VEHICLE_PART_BONE_DRIVEN = 0x400000;
constexpr uint32_t VEHICLE_PART_SWINGING = 0x2000000;

constexpr uint16_t VEHICLE_GLASS_HIT_POINTS = 200;
constexpr int VEHICLE_TREAD_SEGMENTS = 256;
constexpr uint8_t VEHICLE_PART_SHAPE_KEYS_UNKNOWN = 255;
// Squared distances a link must lie strictly within.
constexpr float VEHICLE_PART_LINK_RANGE_SQ = 10000.0f;

struct vehicle_part {
  body_handle body = BODY_NONE;
  kit_constraint_id hinge_constraint = KIT_NO_CONSTRAINT;  // the hinge to the parent body
  uint16_t max_hit_points = 0;
  uint16_t hit_points = 0;
  object_handle last_attacker = OBJECT_HANDLE_NONE;
  object_handle debris = OBJECT_HANDLE_NONE;
  uint32_t collision_filter = 0;
  rl_deformable_mesh_instance* render_instance = nullptr;
  int16_t render_instance_uses = 0;
  int16_t instance_entry = -1;
  uint8_t deformation = 0;  // 0..255, read as 0..1
  dent_list dents;          // the dents waiting for the part's render instance
  uint8_t own_shape_key_count = VEHICLE_PART_SHAPE_KEYS_UNKNOWN;
  uint8_t link_valid = 0;  // wheel-linked kinds; doors use it as `is_door`
  // Wheel-linked kinds.
  int32_t link_index = -1;
  float link_length = 0.0f;
  float link_angle = 0.0f;  // a tread wheel's starting angle, read by the tread code
  vector3 link_offset;
  vector3 pivot_offset;
  // Doors.
  float door_hinge_value = 0.0f;
  float door_progress = 0.0f;
  float door_speed = 0.0f;
  int32_t door_state = 0;
  const vehicle_mesh_part* def = nullptr;
  uint32_t flags = 0;
  matrix33 world_orientation;
  vector3 world_position;
  matrix33 rest_orientation;
  vector3 rest_position;
};

// The share of the vehicle's maximum hit points a part of the damage class gets.
float vehicle_damage_class_fraction(uint32_t damage_class);
// The part's maximum hit points for the vehicle's maximum: 200 for glass, else the class share
// (truncated) clamped to 1..65535.
uint16_t vehicle_part_max_hit_points(const vehicle_part* part, const vehicle* v);

void vehicle_part_init(const vehicle_mesh_part* def, vehicle_part* part, vehicle* v);
void vehicle_part_reset_hit_points(vehicle_part* part, vehicle* v, bool refill);
void vehicle_part_compute_rest_transform(vehicle* v, vehicle_part* part);
void vehicle_parts_reset_pose(vehicle* v);
void vehicle_part_set_world_transform(const matrix33& orientation, vehicle_part* part, vehicle* v,
                                      const vector3& position);
void vehicle_part_update_pose(vehicle_part* part, vehicle* v, const matrix33& parent_orientation,
                              const vector3& parent_position);
// The turn a deformation of `amount` (0..1) gives towards the deformed rotation: the identity
// blended linearly with it, normalised. Parts and the vehicle's prop points turn by it.
matrix33 vehicle_deform_turn(const quaternion& target, float amount);
// Every root part from the vehicle's transform, when forced, fixed, or the chassis or a part body is
// active.
void vehicle_parts_update_pose(vehicle* v, bool force);
// True while a part's own body (a swinging door, a hood) moves.
bool vehicle_part_bodies_active(const vehicle* v);
// Asks for the parts' render update while a part's own body moves, so what is drawn follows it.
void vehicle_parts_follow_bodies(vehicle* v);

// Whether the definition is of the part kind (VEHICLE_PART_*).
bool vehicle_part_def_is(const vehicle_mesh_part* def, int kind);
bool vehicle_part_is_wheel(const vehicle_mesh_part* def);
bool vehicle_part_is_tread(const vehicle_mesh_part* def);
bool vehicle_part_is_attached(const vehicle* v, int index);
void vehicle_part_get_local_bbox(const vehicle* v, const vehicle_part* part, vector3* out_min, vector3* out_max);
float vehicle_part_distance_sq_to_point(const vector3& point, const vehicle_part* part, const vehicle* v);
int vehicle_part_material_id(const vehicle_part* part);
int vehicle_part_effect_material(const vehicle_part* part);
int vehicle_part_first_shape_key(const vehicle* v, const vehicle_part* part);
int vehicle_part_last_shape_key(const vehicle* v, const vehicle_part* part);
int vehicle_part_shape_child_count(const vehicle_part* part);
int vehicle_part_own_shape_key_count(vehicle* v, vehicle_part* part);
// The part that owns a shape key of the chassis body's list, -1 when none.
int vehicle_part_of_shape_key(const vehicle* v, int key);
void vehicle_part_tag_body(vehicle* v, vehicle_part* part);
uint32_t vehicle_part_collision_filter(vehicle* v, const vehicle_part* part);

// An entry of a vehicle's or part's render instance drawing the sub-mesh at the transform. The
// mesh's sub-meshes are modelled in their owner's frame while the instance draws each about its
// centre, so the entry is moved back by the centre.
rl_part_description vehicle_instance_entry(const vehicle* v, int32_t submesh, const vector3& position,
                                           const matrix33& orientation, bool shown);

// Render instances, under the vehicle's parts lock.
bool vehicle_part_acquire_render_instance(vehicle_part* part, vehicle* v);
bool vehicle_part_acquire_render_instances(vehicle_part* part, vehicle* v);
void vehicle_part_release_render_instances(vehicle_part* part, vehicle* v);
void vehicle_part_free_render_instance(vehicle_part* part, vehicle* v);

// Links a tread wheel to its point set and a suspension part of an automobile to its wheel.
void vehicle_part_link_to_wheel(vehicle_part* part, vehicle* v);

// The index of a part in the vehicle's model, -1 for a pointer outside it.
int vehicle_part_index(const vehicle* v, const vehicle_part* part);
