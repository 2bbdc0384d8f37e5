#pragma once
// Terrains and terrain subzones: the "TERR" and "SUBZ" files (docs/formats.md, "Terrain files"),
// their load and unload callbacks, the 9 terrain and 81 subzone slots found by name, and the
// attach and detach steps that put a loaded terrain or subzone into the running world.
//
// Loading parses each file into a native record: every size, count and offset is checked against
// the image, the file's pointer words are never used. Materials, render meshes and collision
// shapes are created by the load and released by the unload; a load that fails after it took its
// slot gives back the slot and everything it created. Load, unload, attach and detach run on the
// main thread; the two pools are guarded by their own locks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/body_handle.h"
#include "world/level/foliage.h"
#include "world/nav_mesh_records.h"

class object;
struct rl_mesh;
struct rl_material;
struct rl_material_map;
struct rl_instance;

constexpr uint32_t TERRAIN_MAGIC = 0x52524554u;  // "TERR"
constexpr uint32_t SUBZONE_MAGIC = 0x5A425553u;  // "SUBZ"
constexpr uint32_t TERRAIN_VERSION = 31;
constexpr int TERRAIN_SLOTS = 9;
constexpr int SUBZONE_SLOTS = 81;
constexpr int TERRAIN_PATCHES = 9;
constexpr size_t TERRAIN_HEADER_SIZE = 36;
constexpr size_t TERRAIN_RECORD_SIZE = 1064;
constexpr size_t TERRAIN_PATCH_RECORD_SIZE = 48;
constexpr size_t TERRAIN_STITCH_RECORD_SIZE = 20;
constexpr size_t TERRAIN_STATIC_OBJECT_SIZE = 56;
constexpr size_t TERRAIN_OCCLUDER_SIZE = 24;
constexpr size_t TERRAIN_NAV_BLOCK_MIN = 40;
constexpr size_t SUBZONE_RECORD_SIZE = 1104;
constexpr size_t SUBZONE_GROUP_SIZE = 44;
constexpr size_t SUBZONE_PLACEMENT_SIZE = 96;
constexpr size_t SUBZONE_STITCH_SIZE = 104;
constexpr size_t SUBZONE_SEAM_SIZE = 32;
constexpr size_t SUBZONE_MESH_RECORD_SIZE = 40;
constexpr float SUBZONE_SIZE = 511.0f / 3.0f;
constexpr uint32_t TERRAIN_NAME_SIZE = 64;

// Record offsets the writer and the loader share.
enum terrain_record_offset : uint32_t {
  TERRAIN_REC_ORIGIN = 0,
  TERRAIN_REC_OCCLUDER_COUNT = 32,
  TERRAIN_REC_SUBZONE_SLOT_COUNT = 72,
  TERRAIN_REC_MATERIAL_NAME_SIZE = 96,
  TERRAIN_REC_MATERIAL_NAME_COUNT = 104,
  TERRAIN_REC_FOLIAGE_LAYER_COUNT = 116,
  TERRAIN_REC_FOLIAGE_PATCH_COUNT = 128,
  TERRAIN_REC_FOLIAGE_PATCH_LISTS = 136,  // not 0 when the patch lists are present
  TERRAIN_REC_COLLISION_ENTRY_COUNT = 144,
  TERRAIN_REC_GROUND_SHAPE = 152,
  TERRAIN_REC_EXTRA_MATERIAL_COUNT = 156,
  TERRAIN_REC_STATIC_OBJECT_COUNT = 172,
};

struct terrain_patch {
  rl_instance* instance = nullptr;  // the low-detail instance while attached
  rl_mesh* mesh = nullptr;
  vector3 box_min, box_max;
  vector3 position;
};

struct terrain_static_object {
  vector3 position;
  matrix33 orientation;
  body_handle body = BODY_NONE;
  std::string name;  // from the object name block
};

struct terrain_stitch_record {
  uint32_t values[4] = {};
  std::string name;
};

struct terrain_collision_entry {
  int model = -1;
  body_handle body = BODY_NONE;
};

struct terrain_nav_block {
  uint32_t size = 0;         // word 4
  uint32_t offsets[4] = {};  // words 8, 16, 24, 32: from the file start, 0 for none
  uint32_t prepare[2] = {};  // flags: hand the mesh to the navigation code
};

struct terrain_material_set {
  std::vector<rl_material*> materials;
  std::vector<uint32_t> handles;  // the materials' library handles (+ the appended ones)
};

struct terrain_subzone;

struct terrain_record {
  vector3 origin;
  std::vector<float> occluders;                  // six floats (two corners) each
  std::vector<rl_instance*> occluder_instances;  // their terrain occluders while attached
  rl_material_map* material_map = nullptr;
  terrain_material_set materials;  // B materials, then the A extra handles appended
  uint32_t appended_handles = 0;   // A
  int32_t terrain_material_handle = -1;
  rl_material* terrain_material = nullptr;
  terrain_patch patches[TERRAIN_PATCHES];
  bool patches_loaded = false;
  rl_material* second_material = nullptr;
  rl_material_map* second_material_map = nullptr;
  uint32_t second_handles[1] = {0xffffffffu};
  terrain_subzone* subzones[TERRAIN_PATCHES] = {};
  uint32_t subzone_slot_count = 0;
  terrain_nav_block nav;
  std::unique_ptr<nav_mesh> nav_meshes[2];  // foot and vehicle, when present and sound
  std::vector<std::string> material_names;
  std::vector<uint8_t> destruction_materials;
  uint32_t foliage_layer_count = 0;
  uint32_t foliage_patch_count = 0;
  terrain_foliage foliage;
  int first_collision_model = -1;
  std::vector<int> collision_models;  // every model the two packfiles registered
  std::vector<terrain_collision_entry> collision_entries;
  int ground_shape = -1;
  terrain_material_set extra_materials;
  object* zone_object = nullptr;
  std::vector<terrain_static_object> static_objects;
  std::vector<terrain_stitch_record> stitches;
  std::vector<std::string> texture_names;
  std::vector<std::string> foliage_mesh_names;
  std::vector<char> object_names;  // the object name block, zero-terminated
};

struct zvk_terrain {
  terrain_record* record = nullptr;
  char name[TERRAIN_NAME_SIZE] = {};
  bool used = false;
};

struct subzone_placement {
  rl_instance* instance = nullptr;
  vector3 position;
  matrix33 orientation;
  uint32_t value = 0;
  vector3 box_min, box_max;
};

struct subzone_seam {
  rl_instance* chunk_instance = nullptr;
  rl_instance* skirt_instance = nullptr;
  uint32_t submesh = 0;
  vector3 position;
};

struct subzone_stitch {
  char name[64] = {};
  std::vector<subzone_seam> seams;
  std::vector<rl_instance*> pieces;  // the piece instances while attached; its size the piece count
  vector3 position;
  matrix33 orientation;
  body_handle body = BODY_NONE;
};

struct subzone_mesh_record {
  uint32_t instance_count = 0;
  rl_material* material = nullptr;
  uint32_t handle = 0xffffffffu;
  rl_material_map* material_map = nullptr;
  rl_mesh* mesh = nullptr;
  std::vector<rl_instance*> instances;
  vector3 position;
};

struct subzone_record {
  uint32_t number = 0;
  vector3 position;
  std::vector<subzone_placement> placements;
  rl_mesh* main_mesh = nullptr;
  vector3 box_min, box_max;
  rl_mesh* second_mesh = nullptr;  // the skirt mesh
  std::vector<subzone_stitch> stitches;
  std::vector<subzone_mesh_record> mesh_records;
  uint32_t version = 0;
};

struct terrain_subzone {
  subzone_record* record = nullptr;
  bool attached = false;
  vector3 centre;
  char name[TERRAIN_NAME_SIZE] = {};
  bool used = false;
};

// Load callback of "Terrain" (stream type 4): the CPU and GPU images stay the caller's and must
// outlive the terrain. False with a reason in the thread's message.
bool terrain_load_terrain(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size);
void terrain_unload(const char* name);
// Load callback of "Terrain Hi-LOD" (stream type 21).
bool terrain_subzone_load(const char* name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu, size_t gpu_size);
void terrain_subzone_unload(const char* name);

zvk_terrain* terrain_find(const char* name);
terrain_subzone* terrain_subzone_find(const char* name);
int terrain_used_count();
int terrain_subzone_used_count();

void terrain_attach(zvk_terrain* terrain, object* zone_object);
void terrain_detach(zvk_terrain* terrain);
// False when the terrain is not attached or the subzone is attached already.
bool terrain_subzone_attach(terrain_subzone* subzone, zvk_terrain* terrain);
void terrain_subzone_detach(terrain_subzone* subzone, zvk_terrain* terrain);

// The fixed body of one static object (layer 2, group 1, "Stone-Indestructo"); BODY_NONE when the
// chunk is unknown or has no collision shape.
body_handle terrain_static_body_create(const vector3& position, const char* chunk_name, object* zone_object,
                                       const matrix33& orientation);

// The header lists of a ".cterrain_pc" image: texture and foliage mesh names, stitch records.
struct terrain_header_lists {
  std::vector<std::string> textures;        // with ".cqbm_pc"
  std::vector<std::string> foliage_meshes;  // with ".fmeshx"
  std::vector<uint32_t> stitch_values;      // four per stitch record
  std::vector<std::string> stitch_names;
};
// Reads up to the first 65535 bytes of the image. False with the version messages or a reason.
bool terrain_header_lists_read(const char* name, const uint8_t* cpu, size_t cpu_size, terrain_header_lists* out);

// The world update's passes (its terrain subzone hooks): attach the detached subzones whose fine
// cell is listed to their zone's attached terrain; detach the attached ones whose cell is not.
struct world;
void terrain_subzones_attach_pass(world* w, const int* cells, int count);
void terrain_subzones_detach_pass(world* w, const int* cells, int count);

// Unloads every terrain and subzone (world shut-down, tests).
void terrain_unload_all();
