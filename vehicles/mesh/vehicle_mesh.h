#pragma once
// Vehicle mesh containers (".ccar_pc" + ".gcar_pc", stream type 10 "Vehicles"): everything a
// vehicle type streams apart from its table row. The CPU half is one block of 32-bit offsets
// (version 27 at offset 0, no magic; docs/formats.md, "Vehicle mesh containers"). It is parsed into
// the native records below, every offset, count and index checked against the block first; the
// block itself is never written. A second step builds what the records describe: the MOPP code
// objects, the render mesh with its materials and morph, and the collision model (the packfile's
// shapes and the box fallbacks in the shape registry).
//
// Loaded containers live in `vehicle_mesh_table` (32 entries, keyed by the container's name without
// its extension). Load, unload and look-ups run on the main thread only, as the streaming callbacks do.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/vector.h"

struct stream2_container;
struct physkit_mopp_code;
struct rl_mesh;
struct rl_mesh_data;
struct rl_material;
struct rl_material_params;
struct rl_material_map;
struct rl_morph_record;
class rl_morph_container;

constexpr int VEHICLE_MESH_STREAM_TYPE = 10;
constexpr uint32_t VEHICLE_MESH_VERSION = 27;
constexpr uint32_t VEHICLE_OFFSET_NONE = 0xFFFFFFFFu;
constexpr size_t VEHICLE_MESH_HEADER_SIZE = 168;
constexpr size_t VEHICLE_MESH_PART_SIZE = 240;
constexpr size_t VEHICLE_PROP_POINT_SIZE = 52;
// block_b: a u32 count, then that many prop point animations of 28 bytes (offset, quaternion).
constexpr size_t VEHICLE_PROP_ANIMATION_SIZE = 28;
constexpr size_t VEHICLE_PROP_GROUP_SIZE = 76;
constexpr size_t VEHICLE_PROP_GROUP_DATA_SIZE = 56;  // the group's own bytes before its two lists
constexpr size_t VEHICLE_POINT_SET_SIZE = 24;
constexpr size_t VEHICLE_MESH_CONSTRAINT_SIZE = 156;
constexpr size_t VEHICLE_HINGE_SIZE = 28;
constexpr size_t VEHICLE_DOOR_RECORD_SIZE = 8;
constexpr size_t VEHICLE_PART_NAME_SIZE = 40;
constexpr int VEHICLE_MESH_MAX_PARTS = 66;  // the vehicle's part array
constexpr int VEHICLE_MESH_TABLE_SIZE = 32;
constexpr size_t VEHICLE_MESH_NAME_SIZE = 64;
// Damage classes: when every part is of class 1 the container's parts all become class 3.
constexpr uint32_t VEHICLE_DAMAGE_CLASS_MAX = 6;
// The box fallbacks: a chassis box of 0.8 times its sub-mesh's height and this convex radius; a
// part box with the mass properties of this mass.
constexpr float VEHICLE_CHASSIS_BOX_HEIGHT_SCALE = 0.8f;
constexpr float VEHICLE_CHASSIS_BOX_CONVEX_RADIUS = 0.05f;
constexpr float VEHICLE_PART_BOX_MASS = 60.0f;

// A named attachment transform of the vehicle body or of a part.
struct prop_point {
  uint32_t name_crc = 0;  // name_crc of the name, seed 0
  matrix43 transform;     // relative to its owner
};

// Lights and the like: the project keeps the group's name and its on and off sub-meshes in the
// group's own 56 bytes (the rest of them carried as stored), then two point lists.
// Where a vehicle prop point goes when fully deformed: moved by `offset` (in its owner's frame) and
// turned by `rotation`; a dent's byte takes it that part of the way, as a part's deform pose does.
struct prop_point_animation {
  vector3 offset;
  quaternion rotation;
};

struct prop_point_group {
  uint8_t data[VEHICLE_PROP_GROUP_DATA_SIZE] = {};
  std::vector<prop_point> points;         // the list at 56
  std::vector<prop_point> second_points;  // the list at 68
  uint32_t name_crc() const;
  int32_t on_submesh() const;
  int32_t off_submesh() const;
};

// A track point set of a treaded vehicle; the centre is the mean of the points.
struct vehicle_point_set {
  vector3 centre;
  std::vector<vector3> points;
  uint32_t second_offset = VEHICLE_OFFSET_NONE;  // the second array (read elsewhere), as stored
};

struct vehicle_mesh_hinge {
  vector3 axis;
  vector3 pivot;
  float max_angle = 0.0f;
};

enum vehicle_constraint_kind : int32_t {
  VEHICLE_CONSTRAINT_BALL = 0,
  VEHICLE_CONSTRAINT_HINGE = 1,
  VEHICLE_CONSTRAINT_PRISMATIC = 2,
  VEHICLE_CONSTRAINT_RAGDOLL = 3,
};

// A constraint between a part's body and the chassis or another part's body.
struct vehicle_mesh_constraint {
  int32_t kind = VEHICLE_CONSTRAINT_BALL;
  int16_t other = 0;  // 0 the chassis, n part n - 1
  int16_t part = 1;   // n part n - 1
  matrix43 frame;
  float break_threshold = 0.0f;  // 0 or less: unbreakable
  uint32_t limited = 0;          // hinge: non-zero when limited (the same word is the ragdoll's first angle)
  float values[6] = {};          // hinge: -, min, max; prismatic: -, min, max; ragdoll: six angles (degrees)
};

struct vehicle_mesh_part {
  uint32_t kind = 0;  // stri_hash of the part-kind name
  uint32_t damage_class = 0;
  uint32_t material = 0;  // the file's material-name hash, then the matching material's name_crc
  uint32_t flags = 0;
  int32_t parent = -1;
  std::vector<int32_t> children;
  matrix33 rotation;
  vector3 position;
  char name[VEHICLE_PART_NAME_SIZE] = {};
  int32_t submesh = -1;
  std::vector<prop_point> prop_points;
  std::vector<prop_point_group> prop_groups;
  bool has_hinge = false;
  vehicle_mesh_hinge hinge;
  quaternion deform_rotation;
  vector3 deform_offset;
  int32_t reserved_index = -1;
  int32_t first_shape_key = 0;
  uint32_t shape_key_count = 0;
  int32_t shape = -1;  // the packfile's shape index, then a shape registry slot
  int32_t mopp = -1;   // index into the container's MOPP blocks
  physkit_mopp_code* mopp_code = nullptr;
  float mass = 0.0f;
  vector3 centre_of_mass;
  matrix33 inertia;
};

struct vehicle_mesh {
  char name[VEHICLE_MESH_NAME_SIZE] = {};
  const uint8_t* block = nullptr;  // the CPU half, owned by the streaming system
  size_t block_size = 0;
  // door_record: word 0 non-zero while in use, word 1 the door part (-1 none).
  bool has_door_record = false;
  uint32_t door_in_use = 0;
  int32_t door_part = -1;
  uint32_t block_b = VEHICLE_OFFSET_NONE;  // offset of the prop point animations
  // The embedded collision-model block.
  uint32_t packfile = VEHICLE_OFFSET_NONE;
  uint32_t packfile_size = 0;
  uint32_t shape_count = 0;
  std::vector<uint32_t> mopp_offsets;  // VEHICLE_OFFSET_NONE: no block
  std::vector<physkit_mopp_code*> mopps;
  std::vector<vehicle_mesh_constraint> constraints;
  // Render records read from both halves, then the objects built from them.
  rl_mesh_data* mesh_data = nullptr;
  rl_mesh* mesh = nullptr;
  std::vector<rl_material_params*> material_records;
  std::vector<rl_material*> materials;
  std::vector<uint32_t> material_handles;
  rl_material_map* material_map = nullptr;
  rl_morph_record* morph_data = nullptr;
  rl_morph_container* morph = nullptr;
  uint32_t morph_gpu_offset = 0;  // where the morph's GPU part starts in the GPU half
  int32_t chassis_submesh = -1;
  std::vector<prop_point> prop_points;
  // The animations of the first prop points (block_b; none without it), one a point.
  std::vector<prop_point_animation> prop_animations;
  int32_t chassis_shape = -1;  // the packfile's shape index, then a shape registry slot
  int32_t chassis_mopp = -1;
  physkit_mopp_code* chassis_mopp_code = nullptr;
  matrix33 chassis_inertia;
  int32_t reserved_index = -1;
  std::vector<prop_point_group> prop_groups;
  float segment_spacing = 0.0f;
  std::vector<vehicle_point_set> point_sets;
  std::vector<vehicle_mesh_part> parts;
  // Every registry slot the container took (the packfile's shapes, then the boxes), released once each.
  std::vector<int> shape_slots;
};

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
