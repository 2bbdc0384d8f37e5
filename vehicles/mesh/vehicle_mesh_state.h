#pragma once
// The native records a vehicle mesh container is parsed into (vehicles/mesh/vehicle_mesh.h reads,
// builds and keeps them): the body's and the parts' prop points and point groups, the track point
// sets, the hinges and constraints, the part definitions and the container's own record with the
// render and collision objects built from it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "base/vector.h"

struct physkit_mopp_code;
struct rl_mesh;
struct rl_mesh_data;
struct rl_material;
struct rl_material_params;
struct rl_material_map;
struct rl_morph_record;
class rl_morph_container;

// An offset the container does not set.
constexpr uint32_t VEHICLE_OFFSET_NONE = 0xFFFFFFFFu;
constexpr size_t VEHICLE_PROP_GROUP_DATA_SIZE = 56;  // the group's own bytes before its two lists
constexpr size_t VEHICLE_PART_NAME_SIZE = 40;
constexpr int VEHICLE_MESH_MAX_PARTS = 66;  // the vehicle's part array
constexpr size_t VEHICLE_MESH_NAME_SIZE = 64;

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
