#pragma once
// Vehicle mesh containers (".ccar_pc" + ".gcar_pc") from native descriptions, and the
// descriptions from the text that `zvktool vehicle create` reads (docs/formats.md, "Vehicle mesh
// containers" and "Vehicle descriptions"). The render mesh, materials, morph and collision model
// are written by the project's mesh, material, morph and collision writers.

#include <cstdint>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/quaternion.h"
#include "physics/collision_model.h"
#include "tools/mesh_writer.h"
#include "tools/morph_writer.h"
#include "vehicles/mesh/vehicle_mesh.h"

struct vehicle_prop_point_desc {
  std::string name;  // kept for the inspector; the file holds name_crc
  uint32_t name_crc = 0;
  matrix43 transform;
  // A vehicle's own point may move and turn with dents (block_b); parts' points do not.
  bool animated = false;
  vector3 deform_offset;
  quaternion deform_rotation;
};

struct vehicle_prop_group_desc {
  std::string name;
  uint32_t name_crc = 0;
  int32_t on_submesh = -1;
  int32_t off_submesh = -1;
  std::vector<vehicle_prop_point_desc> points;
  std::vector<vehicle_prop_point_desc> second_points;
};

struct vehicle_point_set_desc {
  vector3 stored_centre;  // what the file says; the loader takes the mean of the points
  std::vector<vector3> points;
};

struct vehicle_part_desc {
  std::string name;
  std::string kind_name;
  uint32_t kind = 0;  // stri_hash of kind_name
  uint32_t damage_class = 0;
  uint32_t material = 0;  // vehicle_material_name_hash of the physical material's name
  uint32_t flags = 0;
  int32_t parent = -1;
  // Written as the children of each part unless `explicit_children` is set.
  bool explicit_children = false;
  std::vector<int32_t> children;
  matrix33 rotation;
  vector3 position;
  int32_t submesh = -1;
  std::vector<vehicle_prop_point_desc> prop_points;
  std::vector<vehicle_prop_group_desc> prop_groups;
  bool has_hinge = false;
  vehicle_mesh_hinge hinge;
  quaternion deform_rotation;
  vector3 deform_offset;
  int32_t reserved_index = -1;
  int32_t first_shape_key = 0;
  uint32_t shape_key_count = 0;
  int32_t shape = -1;
  int32_t mopp = -1;
  float mass = 0.0f;
  vector3 centre_of_mass;
  matrix33 inertia;
};

struct vehicle_mesh_desc {
  uint32_t version = VEHICLE_MESH_VERSION;
  mesh_record_desc mesh;
  std::vector<material_record_desc> materials;
  bool has_morph = false;
  morph_desc morph;
  bool has_packfile = true;
  std::vector<collision_shape_desc> shapes;
  int mopp_count = 0;  // each a small valid "MOPP" block
  bool has_door_record = false;
  uint32_t door_in_use = 0;
  int32_t door_part = -1;
  int32_t chassis_submesh = 0;
  int32_t chassis_shape = -1;
  int32_t chassis_mopp = -1;
  matrix33 chassis_inertia;
  int32_t reserved_index = -1;
  float segment_spacing = 0.0f;
  std::vector<vehicle_prop_point_desc> prop_points;
  std::vector<vehicle_prop_group_desc> prop_groups;
  std::vector<vehicle_point_set_desc> point_sets;
  std::vector<vehicle_part_desc> parts;
  std::vector<vehicle_mesh_constraint> constraints;
};

// Field offsets of the header that tests and the fuzz seeds patch.
constexpr size_t VEHICLE_AT_PART_COUNT = 164;

// Both halves of the container. False with a reason when a record cannot be written.
bool vehicle_mesh_write(const vehicle_mesh_desc& desc, std::vector<uint8_t>* cpu, std::vector<uint8_t>* gpu);

// A description from text. False with "line N: reason" in `error`.
bool vehicle_desc_build_text(const char* text, vehicle_mesh_desc* out, std::string* error);
// "ball", "hinge", "prismatic" or "ragdoll"; null for another kind.
const char* vehicle_constraint_kind_name(int32_t kind);
// The part kinds the game knows by name ("Front Wheel", "Door", ...), for the inspector; null
// when the hash is none of them.
const char* vehicle_part_kind_name(uint32_t kind);
