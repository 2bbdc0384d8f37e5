#pragma once
// The character, static and foliage mesh libraries: stream types 6 "Character mesh"
// (".ccmesh_pc" + ".gcmesh_pc"), 5 "Static mesh" (".csmesh_pc" + ".gsmesh_pc") and 7 "Foliage
// mesh" (".cfmesh_pc", CPU side only). Each load callback checks the file, reads its mesh block
// (the mesh record into an `rl_mesh` with its buffers; the materials into the material library and
// a material map) and its own blocks, and files the result under the prim's asset key.
//
// A loaded file stays where the streaming system put it and nothing is written into it: each table
// holds a native record per file (the mesh, the materials and their map, the tag list, the
// collision shapes, the user blocks and the inch-to-metre scaled copies of the character records)
// which characters, the world and effects read in place of a relocated header. Every offset, count
// and list size is checked against the image. A static mesh's collision block is kept as bytes:
// the collision hooks make its shapes.
//
// Faults handled soundly: a full table makes the load fail and releases what it made; a second
// load of a key that is already filed (the same file in two shared containers) is refused with a
// message, so the first container keeps the entry and neither unload loses the other's objects.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/matrix.h"
#include "render/assets/material_library.h"

struct rl_mesh;
struct stream2_container;

constexpr int STATIC_MESH_STREAM_TYPE = 5;
constexpr int CHARACTER_MESH_STREAM_TYPE = 6;
constexpr int FOLIAGE_MESH_STREAM_TYPE = 7;
constexpr int CHARACTER_MESH_TABLE_SIZE = 512;
constexpr int STATIC_MESH_TABLE_SIZE = 256;
constexpr int FOLIAGE_MESH_TABLE_SIZE = 64;
constexpr int RIM_COLOR_LIST_SIZE = 32;
constexpr uint32_t CHARACTER_MESH_MAGIC = 0xFAC351A9u;
constexpr uint32_t CHARACTER_MESH_VERSION = 3;
constexpr uint32_t STATIC_MESH_MAGIC = 0xC0FFEE11u;
constexpr uint32_t STATIC_MESH_VERSION = 4;
constexpr uint32_t FOLIAGE_MESH_MAGIC = 0x0FF1C1A1u;
constexpr uint32_t FOLIAGE_MESH_VERSION = 4;
constexpr float INCHES_TO_METRES = 0.0254f;
constexpr size_t STATIC_MESH_TAG_SIZE = 52;

// The mesh block of every mesh file, read.
struct mesh_block {
  rl_mesh* mesh = nullptr;
  asset_material_set materials;
};

// A block of the image that the file's users read (null and 0 when absent): from its offset to
// the end of the image.
struct asset_user_block {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

struct static_mesh_tag {
  uint32_t name_crc = 0;
  matrix43 transform;
};
struct static_mesh_tag_list {
  uint32_t count = 0;
  const static_mesh_tag* tags = nullptr;
};

struct character_mesh {
  char name[ASSET_NAME_SIZE] = {};
  asset_key key = 0;
  mesh_block block;
  asset_user_block user;
  std::vector<uint32_t> bone_map;
  int16_t record24_count = 0;
  int16_t record40_count = 0;
  std::vector<uint8_t> records24;  // copies with the float at byte 20 in metres
  std::vector<uint8_t> records40;  // copies with the floats at bytes 32 and 36 in metres
};

struct static_mesh {
  char name[ASSET_NAME_SIZE] = {};
  asset_key key = 0;
  mesh_block block;
  asset_user_block user;  // its first word goes to every mesh instance made from the file
  uint32_t user_word = 0;
  std::vector<static_mesh_tag> tags;
  static_mesh_tag_list tag_list;
  asset_user_block collision_block;  // the collision model block, null and 0 when absent
  // What the collision hooks (below) made of the block: the first shape's registry index (-1
  // none) and every shape's.
  int collision = -1;
  std::vector<int> collision_shapes;
};

struct foliage_mesh {
  char name[ASSET_NAME_SIZE] = {};
  uint32_t key = 0;
  mesh_block block;
  asset_user_block user;
};

// A static mesh's collision: built from the record's collision block once the mesh is filed, and
// released before the record goes. The physics layer installs its shapes; until then the default
// builds nothing and the mesh has no collision.
struct static_mesh_collision_hooks {
  void (*build)(static_mesh* mesh);
  void (*release)(static_mesh* mesh);
};
void static_mesh_no_collision(static_mesh* mesh);
// Installs every non-null slot; null installs the defaults again.
void static_mesh_collision_hooks_install(const static_mesh_collision_hooks* hooks);

// Registers stream types 5, 6 and 7 and clears the tables.
bool mesh_stream_types_register();

bool character_mesh_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                         uint32_t gpu_size);
void character_mesh_unload(const char* name, stream2_container* container);
bool static_mesh_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                      uint32_t gpu_size);
void static_mesh_unload(const char* name, stream2_container* container);
bool foliage_mesh_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                       uint32_t gpu_size);
void foliage_mesh_unload(const char* name, stream2_container* container);

// Lookups by base name (the extension is set into a 64-character buffer); null when not loaded.
character_mesh* character_mesh_find(const char* base, const stream2_container* container);
character_mesh* character_mesh_lookup(const char* prim_name, const stream2_container* container);
static_mesh* static_mesh_find(const char* base, const stream2_container* container);
foliage_mesh* foliage_mesh_find(const char* base);
// The foliage mesh whose prim name has that stri_hash.
foliage_mesh* foliage_mesh_find_by_checksum(uint32_t checksum);

// Gives the materials whose shader has "MP_rim_color" the colour; false when the mesh is not in
// the list and the list of 32 is full.
bool character_mesh_set_rim_color(character_mesh* mesh, const float colour[4]);
int rim_color_mesh_count();
const character_mesh* rim_color_mesh(int index);

int static_mesh_tag_find(const char* name, const static_mesh_tag_list* list);
// The n-th (from 1) tag of that name; -1 when there are fewer.
int static_mesh_tag_find_nth(const char* name, const static_mesh_tag_list* list, int n);
// The tag's transform; identity for an index out of range.
matrix43 static_mesh_tag_transform(int index, const static_mesh_tag_list* list);
matrix43 static_mesh_tag_world_transform(int index, const static_mesh_tag_list* list, const matrix43& parent);

int character_mesh_count();
int static_mesh_count();
int foliage_mesh_count();
// Releases every entry and empties the tables and the rim-colour list (shut-down and tests).
void mesh_libraries_clear();
