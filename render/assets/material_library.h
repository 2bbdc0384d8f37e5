#pragma once
// Render asset keys, the material blocks every asset file shares and the material library.
//
// An `asset_key` names a loaded render asset: the high 32 bits are a checksum of the prim name,
// the low 32 bits the owning container's identity when its category is per-instance (one
// container per character, vehicle or weapon, so the same file may be loaded several times) and
// 0 for shared categories. Containers live in the streaming system's one table, so the low 32 bits
// of their addresses tell them apart.
//
// Material blocks: a key block (a word, the material count, one handle per material), an array of
// record offsets and the shared parameter data. Reading them builds a native `asset_material_set`:
// the materials registered in the material library, their handles by material number and the
// material map over those handles. The loaded image is left as the streaming system wrote it.
//
// Material files ("mat_pc", stream type 8 "Material"): magic 0xB01DFACE, version 1, the key block
// at byte 8, the offsets array at 12, the count at 16, the shared data at 20. A table of 256 keeps
// them under their asset key; a shared key that is already loaded refuses the second file with a
// message (the first container keeps it). Main thread only.

#include <cstddef>
#include <cstdint>

struct stream2_container;
struct rl_material;
struct rl_material_map;

using asset_key = uint64_t;
// The key of a prim: `name_checksum` high, the container's identity low for per-instance categories.
asset_key asset_key_make(uint32_t name_checksum, const stream2_container* container);

constexpr uint32_t ASSET_OFFSET_NONE = 0xFFFFFFFFu;
constexpr int ASSET_NAME_SIZE = 64;

struct asset_material_set {
  uint32_t count = 0;
  uint32_t* handles = nullptr;        // material handles by material number (the map reads these)
  rl_material** materials = nullptr;  // the objects, registered in the material library
  rl_material_map* map = nullptr;
};

// Reads the material blocks of an image at the given offsets (-1 for absent shared data). False
// with a reason; on failure everything made so far is released and `out` is left empty.
bool asset_material_set_read(const uint8_t* image, size_t size, uint32_t key_block, uint32_t offsets, uint32_t count,
                             uint32_t shared, asset_material_set* out);
// Reads `count` material records laid one after another from `*pos` (each at its next 16-byte
// boundary) and advances `*pos` past them; texture names are offsets into `shared`. False with a
// reason; on failure everything made so far is released and `out` is left empty.
bool asset_material_set_read_run(const uint8_t* image, size_t size, size_t* pos, uint32_t count, const uint8_t* shared,
                                 size_t shared_size, asset_material_set* out);
// Releases the map, then removes each material from the library and releases it.
void asset_material_set_release(asset_material_set* set);

// A refused asset file: "Failed to load rl data for NAME: REASON", the reason being what the step
// that failed left in the message buffer, else `fallback`. Always false.
bool asset_load_failed(const char* name, const char* fallback);
// The magic and version words an asset file starts with, and room for its `header_size`-byte
// header; false with the reason ("not a KIND file", the versions, the sizes) otherwise.
bool asset_header_check(const uint8_t* image, uint32_t size, size_t header_size, uint32_t magic, uint32_t version,
                        const char* kind);

// Little-endian words of an image, with the range check every reader needs.
bool asset_u32(const uint8_t* image, size_t size, size_t at, uint32_t* out);
// True when `count` records of `record_size` bytes fit at `offset` of the image.
bool asset_range(size_t size, uint32_t offset, uint64_t count, uint64_t record_size);

constexpr int MATERIAL_STREAM_TYPE = 8;
constexpr int MATERIAL_TABLE_SIZE = 256;
constexpr uint32_t MATERIAL_FILE_MAGIC = 0xB01DFACEu;
constexpr uint32_t MATERIAL_FILE_VERSION = 1;
constexpr size_t MATERIAL_FILE_HEADER_SIZE = 24;

struct material_file {
  char name[ASSET_NAME_SIZE] = {};
  asset_key key = 0;
  asset_material_set set;
};

bool material_stream_type_register();
bool material_library_load(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                           uint32_t gpu_size);
void material_library_unload(const char* name, stream2_container* container);
// `base` with the extension "mat_pc" set; null when not loaded or without a container.
const material_file* material_library_find(const char* base, const stream2_container* container);
// A prim name that carries its extension already.
const material_file* material_library_lookup(const char* prim_name, const stream2_container* container);
int material_library_count();
// Releases every file's objects and empties the table (shut-down and tests).
void material_library_clear();
