#pragma once
// The loaded chunks: 352 records, each found by its name (without extension) or by a `chunk_id`
// (the slot in the low 16 bits, the slot's generation in the high 16). Unloading marks the slot's
// generation 0xFFFF, so every id handed out before fails; the generation counter skips 0xFFFF so
// that no live slot ever carries the mark. Chunks arrive as stream type 2 ("Chunks") through the
// load and unload callbacks; zones and the preload table request their containers.

#include <cstdint>

#include "destruction/chunk_file.h"

class object;
class stream2_allocator;
struct stream2_container;

constexpr int CHUNK_REGISTRY_SIZE = 352;
constexpr int CHUNK_STREAM_TYPE = 2;
constexpr int CHUNK_CATEGORY_LOAD = 15;
constexpr int CHUNK_CATEGORY_PRELOAD = 16;
constexpr uint16_t CHUNK_GENERATION_UNLOADED = 0xFFFF;
constexpr size_t CHUNK_LOOKUP_NAME_SIZE = 128;  // names are looked up with up to 127 characters

using chunk_id = uint32_t;
constexpr chunk_id CHUNK_ID_NONE = 0xFFFFFFFFu;

// Empties the registry: every slot free, counters 0. Loaded chunks are dropped without release.
void chunk_registry_init();
// Unloads every loaded chunk (tests and shut-down).
void chunk_registry_unload_all();
// Registers stream type 2 "Chunks" with ".cchk_pc"/".gchk_pc" and ".cstch_pc"/".gstch_pc".
bool chunk_stream_register();

// The stream type's callbacks.
bool chunk_load_callback(const char* file_name, stream2_container* container, void* cpu, uint32_t cpu_size, void* gpu,
                         uint32_t gpu_size);
void chunk_unload_callback(const char* file_name, stream2_container* container);

chunk_record* chunk_from_id(chunk_id id);
chunk_id chunk_id_of(const chunk_record* record);
// The extension is stripped (127 characters kept) and the whole name compared, any case.
chunk_record* chunk_find_by_name(const char* name);
int chunk_registry_used_count();
// Drives the generation counter (tests of the wrap).
void chunk_registry_set_generation_counter(uint16_t value);

// The general object of the instance with that key: its index, or -1 (with the messages for a
// destroyable or a bad index; `obj`, when given, names its zone at the end).
int chunk_general_object_by_key(uint32_t key, const chunk_record* chunk, const object* obj);
// The destroyable of the instance with that key, or null (with the messages likewise).
destroyable_base* chunk_destroyable_by_key(uint32_t key, const chunk_record* chunk, const object* obj);
// The instance's 24-character name, or null.
const char* chunk_instance_name(chunk_id id, uint32_t key);

// Requests a chunk's container (".zvkchunkx", or ".zvkstitchx" for a stitch piece) with the
// bitmap containers its ".tlist" names, in category 16 for a preload, else 15. True when the
// container is known or was queued.
bool chunk_container_load(const char* name, int platform, bool preload, stream2_allocator* allocator);
// Once: requests every chunk that stays resident ("chunk_containers" in a packaged run, else the
// rows of "preload_chunks.xtbl") and waits for them. False when a request failed.
bool chunk_preload();
// The file that lists the preloaded chunk containers: "chunk_containers.asm_pc" in a packaged run,
// else "preload_chunks.xtbl".
const char* chunk_preload_source();

// Start-up: the registry emptied, the stream type registered and the resident chunks preloaded,
// as the "chunks" step of the second start-up phase (after the materials).
bool chunk_startup_step();
bool chunk_startup_register();
// The table check's reader of "preload_chunks.xtbl".
bool chunk_preload_check_register();
