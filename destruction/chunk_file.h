#pragma once
// Chunk files: a building or set of level pieces crunched for loading. The CPU file (".cchk_pc",
// stitch pieces ".cstch_pc") holds a 500-byte header and twelve sections: the render mesh, the
// material parameters and materials, general objects, destroyables, the collision block, tags,
// object instances, groups, lights and the destroyables' extra blocks; the GPU file (".gchk_pc",
// ".gstch_pc") holds the mesh's index and vertex data. `chunk_read` checks every section against
// both files and parses it into a native `chunk_record`; the file's pointer words are
// placeholders and become fields and arrays of the record. Plain records that need no fixing
// (tags, group entries, lights, extras, the collision block) are kept as views into the CPU block,
// which the streaming system keeps alive as long as the chunk is loaded. The reader builds
// nothing: the render mesh, the materials and the kit shapes are made from the record by
// `chunk_build` (destruction/chunk_build.h).

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

struct destroyable_base;
struct rl_mesh;
struct rl_mesh_data;
struct rl_material;
struct rl_material_map;
struct rl_material_params;

constexpr uint32_t CHUNK_MAGIC = 0xB0CEEFA5u;
constexpr uint32_t CHUNK_VERSION = 55;
constexpr size_t CHUNK_HEADER_SIZE = 500;
constexpr size_t CHUNK_MESH_OFFSET = 512;
constexpr size_t CHUNK_NAME_SIZE = 128;
constexpr size_t CHUNK_FILE_NAME_SIZE = 152;
constexpr size_t CHUNK_GENERAL_OBJECT_SIZE = 88;
constexpr size_t CHUNK_TAG_SIZE = 116;
constexpr size_t CHUNK_INSTANCE_SIZE = 520;
constexpr size_t CHUNK_GROUP_SIZE = 12;
constexpr size_t CHUNK_GROUP_ENTRY_SIZE = 48;
constexpr size_t CHUNK_LIGHT_SIZE = 80;
constexpr size_t CHUNK_EXTRA_HEAD_SIZE = 20;
constexpr size_t CHUNK_EXTRA_ENTRY_SIZE = 16;
constexpr size_t CHUNK_INSTANCE_NAME_SIZE = 24;
constexpr size_t CHUNK_TAG_NAME_SIZE = 32;
constexpr uint16_t CHUNK_NO_SHAPE = 0xFFFF;
// The collision block's shapes are remapped through a table of this many entries.
constexpr uint32_t CHUNK_SHAPE_REMAP_SIZE = 32767;
// The collision block's own header: 8 bytes of its owner, its total size, its shape count.
constexpr size_t CHUNK_COLLISION_HEAD_SIZE = 16;

// Header offsets of the fields the file supplies.
constexpr size_t CHUNK_AT_VERSION = 4;
constexpr size_t CHUNK_AT_CONTENT_STAMP = 36;
constexpr size_t CHUNK_AT_COLLISION_SKIP = 44;
constexpr size_t CHUNK_AT_GENERAL_OBJECT_COUNT = 344;
constexpr size_t CHUNK_AT_TAG_COUNT = 384;
constexpr size_t CHUNK_AT_INSTANCE_COUNT = 396;
constexpr size_t CHUNK_AT_GROUP_COUNT = 404;
constexpr size_t CHUNK_AT_STATIC_SHAPE = 412;
constexpr size_t CHUNK_AT_LIGHT_COUNT = 424;

struct chunk_general_object {
  const char* name = nullptr;  // into the CPU block
  vector3 body_a;              // offsets 4 and 16: handed to a general mover's body creation
  vector3 body_b;
  uint16_t shape = CHUNK_NO_SHAPE;         // collision block index when read, shape-table slot once built
  uint16_t second_shape = CHUNK_NO_SHAPE;  // the same
  int16_t submesh = -1;
  int16_t second_submesh = -1;   // the i16 at offset 84
  const uint8_t* raw = nullptr;  // the 88 file bytes
};

struct chunk_object_instance {
  uint32_t key = 0;
  char name[CHUNK_INSTANCE_NAME_SIZE + 1] = {};
  int32_t index = -1;
  uint32_t destroyable = 0;
};

struct chunk_tag {
  matrix43 transform;
  char name[CHUNK_TAG_NAME_SIZE + 1] = {};
  char parent[CHUNK_TAG_SIZE - 80 + 1] = {};
};

struct chunk_group {
  uint32_t word0 = 0;
  uint32_t entry_count = 0;
  const uint8_t* entries = nullptr;  // entry_count records of 48 bytes
};

struct chunk_light {
  const char* name = nullptr;
  const uint8_t* raw = nullptr;  // the 80 file bytes; the light object reads from offset 28 on
};

// A destroyable's extra block (section 12), read by the mover code.
struct chunk_destroyable_extra {
  uint32_t a_count = 0;
  const uint8_t* a = nullptr;  // a_count records of 16 bytes
  uint32_t b_count = 0;
  const uint8_t* b = nullptr;  // b_count records of 16 bytes
  const uint8_t* c = nullptr;  // b_count u16 values
};

struct chunk_record {
  uint32_t magic = 0;
  uint32_t version = 0;
  uint32_t content_stamp = 0;
  uint32_t collision_skip = 0;  // the word at offset 44
  char name[CHUNK_NAME_SIZE] = {};
  char file_name[CHUNK_FILE_NAME_SIZE] = {};
  rl_mesh_data* mesh_data = nullptr;  // the parsed mesh record, until the build hands it to `mesh`
  rl_mesh* mesh = nullptr;
  rl_material_map* material_map = nullptr;
  rl_material** materials = nullptr;
  uint32_t* material_handles = nullptr;  // the material map's key table
  uint32_t material_count = 0;
  // The parsed material records, each handed to its material by the build.
  rl_material_params** material_records = nullptr;
  uint32_t material_record_count = 0;
  uint32_t general_object_count = 0;
  chunk_general_object* general_objects = nullptr;
  uint32_t destroyable_count = 0;
  destroyable_base** destroyables = nullptr;
  uint16_t generation = 0xFFFF;
  uint32_t data_size = 0;
  uint32_t tag_count = 0;
  chunk_tag* tags = nullptr;
  uint32_t instance_count = 0;
  chunk_object_instance* instances = nullptr;
  uint32_t group_count = 0;
  chunk_group* groups = nullptr;
  int32_t static_shape = -1;  // collision block index when read, shape-table slot once built
  uint32_t material_param_size = 0;
  const uint8_t* material_params = nullptr;
  uint32_t light_count = 0;
  chunk_light* lights = nullptr;
  chunk_destroyable_extra** destroyable_extras = nullptr;  // one per destroyable, null for none
  // The collision block (section 6): where it starts in the CPU file, its bytes and the shapes
  // its header announces.
  uint32_t collision_offset = 0;
  uint32_t collision_size = 0;
  const uint8_t* collision_block = nullptr;
  uint32_t collision_count = 0;
  // The collision block's shapes as the build registered them (slots), released at unload.
  uint32_t shape_count = 0;
  int* shape_slots = nullptr;
};

// Parses one file pair into `record` (which must be empty). False, with nothing kept and a
// reason in the thread's message buffer, for a missing block, a wrong magic, the wrong version
// ("ZVKCHUNK_VERSION ..."), or any section that does not fit the files ("Please fix chunk" and
// the file name); every shape index is checked against the collision block's shape count.
bool chunk_read(chunk_record* record, const char* file_name, const uint8_t* cpu, size_t cpu_size, const uint8_t* gpu,
                size_t gpu_size);
// Frees what `chunk_read` parsed (and nothing the build made) and empties the record.
void chunk_record_free(chunk_record* record);
