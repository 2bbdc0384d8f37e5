#pragma once
// The operations on the parts of a streamed-in vehicle, whose records (one `vehicle_part` per part
// definition of its mesh, in definition order) are in vehicles/vehicle_part_state.h. Every
// operation here expects the vehicle's model to be present; callers test `model_present` first.

#include <cstdint>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/vector.h"
#include "vehicles/vehicle_part_state.h"

class vehicle;
struct rl_part_description;
struct vehicle_mesh_part;

constexpr uint16_t VEHICLE_GLASS_HIT_POINTS = 200;
constexpr int VEHICLE_TREAD_SEGMENTS = 256;
// Squared distances a link must lie strictly within.
constexpr float VEHICLE_PART_LINK_RANGE_SQ = 10000.0f;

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
