#pragma once
// Vehicle mesh containers (".ccar_pc" + ".gcar_pc", stream type 10 "Vehicles"): everything a
// vehicle type streams apart from its table row. The CPU half is one block of 32-bit offsets
// (version 27 at offset 0, no magic; docs/formats.md, "Vehicle mesh containers"). It is parsed into
// the native records of vehicles/mesh/vehicle_mesh_state.h, every offset, count and index checked
// against the block first; the block itself is never written. A second step builds what the
// records describe: the MOPP code objects, the render mesh with its materials and morph, and the
// collision model (the packfile's shapes and the box fallbacks in the shape registry).
//
// Loaded containers live in `vehicle_mesh_table` (32 entries, keyed by the container's name without
// its extension). Load, unload and look-ups run on the main thread only, as the streaming callbacks do.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "vehicles/mesh/vehicle_mesh_state.h"

struct stream2_container;

constexpr int VEHICLE_MESH_STREAM_TYPE = 10;
constexpr uint32_t VEHICLE_MESH_VERSION = 27;
constexpr size_t VEHICLE_MESH_HEADER_SIZE = 168;
constexpr size_t VEHICLE_MESH_PART_SIZE = 240;
constexpr size_t VEHICLE_PROP_POINT_SIZE = 52;
// block_b: a u32 count, then that many prop point animations of 28 bytes (offset, quaternion).
constexpr size_t VEHICLE_PROP_ANIMATION_SIZE = 28;
constexpr size_t VEHICLE_PROP_GROUP_SIZE = 76;
constexpr size_t VEHICLE_POINT_SET_SIZE = 24;
constexpr size_t VEHICLE_MESH_CONSTRAINT_SIZE = 156;
constexpr size_t VEHICLE_HINGE_SIZE = 28;
constexpr size_t VEHICLE_DOOR_RECORD_SIZE = 8;
constexpr int VEHICLE_MESH_TABLE_SIZE = 32;
// Damage classes: when every part is of class 1 the container's parts all become class 3.
constexpr uint32_t VEHICLE_DAMAGE_CLASS_MAX = 6;
// The box fallbacks: a chassis box of 0.8 times its sub-mesh's height and this convex radius; a
// part box with the mass properties of this mass.
constexpr float VEHICLE_CHASSIS_BOX_HEIGHT_SCALE = 0.8f;
constexpr float VEHICLE_CHASSIS_BOX_CONVEX_RADIUS = 0.05f;
constexpr float VEHICLE_PART_BOX_MASS = 60.0f;

// The material-name hash: for each character (ASCII upper case lowered) rotate left by 6 and xor.
uint32_t vehicle_material_name_hash(const char* name);
// The first prop point of that name (by name_crc), null when none.
const prop_point* vehicle_prop_point_find(const std::vector<prop_point>& points, const char* name);
// The part of that name (compared without regard to case), -1 when none.
int vehicle_mesh_part_find(const vehicle_mesh* mesh, const char* name);

// Reads both halves into `out` (records only: nothing is built or registered). False with
// "Vehicle mesh NAME: ..." naming the field for any fault; what was read is freed by
// vehicle_mesh_release. Point-set centres become the mean of their points and all-class-1 parts
// become class 3 here.
bool vehicle_mesh_parse(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size,
                        vehicle_mesh* out);
// Builds the MOPP codes, the render mesh, its materials and map, the morph, the part materials'
// CRCs and the collision model. False with a reason; what was made stays recorded for
// vehicle_mesh_release.
bool vehicle_mesh_build(vehicle_mesh* mesh);
// The chassis and part shapes with their box fallbacks and mass-property repairs. False when the
// packfile cannot be read or the shape registry cannot take a shape.
bool physkit_vehicle_load_collision_model(vehicle_mesh* mesh);
// Releases what the container made, in unload order: render mesh, material map, morph, materials,
// MOPP references, shape slots; then the records.
void vehicle_mesh_release(vehicle_mesh* mesh);

// The stream type's callbacks; `name` may carry the ".ccar_pc" extension.
bool vehicle_mesh_on_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                          uint32_t gpu_size);
void vehicle_mesh_on_unload(const char* name, stream2_container* container);
// The loaded container of that name (with or without its extension), null when none.
vehicle_mesh* vehicle_mesh_find(const char* name);
int vehicle_mesh_count();
// Unloads every container still loaded (shut-down).
void vehicle_mesh_unload_all();
// Registers stream type 10 "Vehicles" (".ccar_pc" / ".gcar_pc", alignment 16).
bool vehicle_mesh_stream_type_register();
