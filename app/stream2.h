#pragma once
// Container streaming: registries of stream types (per-prim load and unload callbacks, CPU/GPU
// extension pairs) and container categories (per-container callbacks), container records with
// references and priorities, stream sets assembled from loose files, nested collections, and the
// pump that turns finished device reads into loaded containers. Main thread only: calls from another
// thread are refused.
#include <cstddef>
#include <cstdint>

#include "app/stream2_allocator.h"
#include "app/stream2_device.h"
#include "app/stream2_file.h"
#include "base/hash_table.h"

constexpr int STREAM2_MAX_CONTAINERS = 8000;
constexpr int STREAM2_MAX_PRIMS = 7000;
constexpr int STREAM2_TYPE_COUNT = 255;
constexpr int STREAM2_CATEGORY_COUNT = 255;
constexpr int STREAM2_MAX_OPEN_SETS = 2;
constexpr int STREAM2_SET_ENTRIES = 1024;
constexpr int STREAM2_MAX_COLLECTIONS = 11;
constexpr int STREAM2_MAX_LOADING = 16;  // containers with reads in flight at once
constexpr int STREAM2_EXT_PAIRS = 2;

// Container states.
enum stream2_container_state_code {
  STREAM2_NOT_LOADED = 0,
  STREAM2_LOADING = 1,
  STREAM2_UNLOADING = 2,
  STREAM2_LOADED = 3,
  STREAM2_FAILED = 4,
};

// Container flag bits the streaming system reads.
constexpr uint16_t STREAM2_FLAG_BLOCKS_VIDEO = 0x08;  // a video may not start while this one loads

struct stream2_container;

// (prim name, container, CPU block, CPU size, GPU block, GPU size) -> true when the prim is loaded.
using stream2_type_load_fn = bool (*)(const char* name, stream2_container* container, void* cpu, uint32_t cpu_size,
                                      void* gpu, uint32_t gpu_size);
using stream2_type_unload_fn = void (*)(const char* name, stream2_container* container);
using stream2_category_fn = void (*)(stream2_container* container);

struct stream2_ext_pair {
  const char* cpu;
  const char* gpu;  // null when the type has no GPU side
};

struct stream2_type {
  stream2_type_load_fn load = nullptr;
  stream2_type_unload_fn unload = nullptr;
  int cpu_align = -1;  // -1 until registered
  int gpu_align = -1;
  uint8_t flags = 0;
  char name[32] = {};
  char cpu_ext[STREAM2_EXT_PAIRS][16] = {};
  char gpu_ext[STREAM2_EXT_PAIRS][16] = {};
};

// Category kinds: per-instance categories hold one container per character, vehicle or weapon in
// use (the same file may be loaded in several containers at once); shared ones one per file set.
enum stream2_category_kind : uint8_t {
  STREAM2_CATEGORY_PER_INSTANCE = 1,
  STREAM2_CATEGORY_SHARED = 2,
};

struct stream2_category {
  stream2_category_fn loaded = nullptr;
  stream2_category_fn unloaded = nullptr;
  char name[32] = {};
  uint8_t kind = 0;  // stream2_category_kind once registered
  bool registered = false;
};

struct stream2_prim {
  char name[STREAM2_NAME_SIZE];
  uint8_t stream_type;
  bool used;                                            // the record is taken
  bool loaded;                                          // its type's load callback accepted it
  uint32_t cpu_offset, cpu_size, gpu_offset, gpu_size;  // in the container file (set prims: whole files)
  uint32_t cpu_at, gpu_at;                              // offsets in the container's blocks
  int cpu_request, gpu_request;                         // -1 when none
  int next;                                             // next prim of the container, -1 at the end
};

struct stream2_container {
  char name[STREAM2_NAME_SIZE];
  stream2_category* category;
  uint8_t category_number;
  uint16_t ref_count;
  uint16_t flags;
  uint8_t priority;
  uint8_t state;
  bool is_set;  // assembled from loose files rather than read from a container file
  bool listed;  // the prims are known
  bool locked;  // a loaded container stays loaded at zero references
  stream2_allocator* allocator;
  int first_prim;
  int prim_count;
  void* cpu_block;
  void* gpu_block;
  uint32_t cpu_bytes, gpu_bytes;
  cfile* file;  // the container file while loading
  char error[160];
};

// Registries, read devices and the system allocator. False with a reason when a device cannot start.
bool stream2_init(bool memory_device);
// Unloads everything (no callbacks run), stops the devices and empties the registries.
void stream2_shutdown();
// The start-up step: init, and the container categories the game uses.
bool stream2_startup_step();

bool stream_type_register(int number, const char* name, int cpu_align, int gpu_align, stream2_type_load_fn load,
                          stream2_type_unload_fn unload, const stream2_ext_pair* pairs, int pair_count);
const stream2_type* stream_type_get(int number);
// A category with its kind (STREAM2_CATEGORY_PER_INSTANCE or STREAM2_CATEGORY_SHARED) and callbacks.
bool stream_category_register(int number, const char* name, int kind, stream2_category_fn loaded,
                              stream2_category_fn unloaded);
// An owner's callbacks on a registered category (its name and kind stay); false when not registered.
bool stream_category_set_callbacks(int number, stream2_category_fn loaded, stream2_category_fn unloaded);
const stream2_category* stream_category_get(int number);
// The named categories the game's containers use, with their kinds and no callbacks.
bool stream_categories_register();

// Names a container file (`name` + ".str2_pc" through the file layer); its directory is read when the
// load starts. Null with a reason when the name is taken or the table is full.
stream2_container* stream2_container_add(const char* name, int category, stream2_allocator* allocator);
stream2_container* stream2_container_find(const char* name);
// Takes a reference and queues the load; false (no reference taken) for a failed container.
bool stream2_container_add_ref(stream2_container* c);
// Drops a reference; at zero a loading container stops and a loaded one unloads.
void stream2_container_release(stream2_container* c);
void stream2_container_unload_now(stream2_container* c);
// Takes a reference and pumps until it is loaded (true) or failed (false) and no other container of
// its category is waiting to load or loading (those may still fail: they are not reported).
bool stream2_container_wait(stream2_container* c);
// STREAM2_NOT_LOADED for null.
int stream2_container_state(const stream2_container* c);
const char* stream2_container_error(const stream2_container* c);
void stream2_container_raise_priority(stream2_container* c, uint8_t priority);
// Bytes and alignments of both blocks (each prim part padded to its type's alignment).
bool stream2_container_memory_needs(stream2_container* c, uint32_t* cpu_bytes, uint32_t* cpu_align, uint32_t* gpu_bytes,
                                    uint32_t* gpu_align);
// Bytes read so far and in total of a loading container (both equal once loaded).
void stream2_container_progress(const stream2_container* c, uint64_t* done, uint64_t* total);
void stream2_container_lock(stream2_container* c, bool locked);
// First prim record of a container and the next one; null at the end.
const stream2_prim* stream2_container_first_prim(const stream2_container* c);
const stream2_prim* stream2_container_next_prim(const stream2_prim* prim);

// The pump's steps, and all three in order.
void stream2_finish_loads();
void stream2_queue_loads();
void stream2_finish_unloads();
void stream2_pump();
// Pumps until no container is loading (those waiting for memory stay pending). The containers that
// finish together are handed over in the order they were queued, whatever order their reads ended
// in, so a level starts the same way every time.
void stream2_pump_until_idle();
// With a fixed frame time every pump waits for the reads in flight: a run repeats exactly.
void stream2_set_wait_for_reads(bool wait);
bool stream2_busy();
void stream2_set_video_starting(bool starting);
bool stream2_blocks_video_start();

// Stream sets: containers assembled from loose files. At most two are open (nested) at once.
bool stream2_set_begin(const char* name, stream2_allocator* allocator, int category, uint16_t flags);
// Adds a file of a registered type; a GPU-side partner named by the type's extension pairs joins it
// when it exists. False when no set is open, the file is missing or the set is full.
bool stream2_set_add(const char* file_name, int stream_type, uint16_t flags);
// Closes the innermost set: its container, which also joins the innermost collection.
stream2_container* stream2_set_end();
int stream2_sets_open();

// Collections gather the containers made while they are open; at most 11 nest.
bool container_collect_begin(stream2_container** storage, int capacity);
bool container_collect_add(stream2_container* c);
// Closes the innermost collection; the number of containers it gathered (-1 when none is open).
int container_collect_end();

// Container name table: names can be known (from lists) before a container is registered under them.
constexpr uint32_t STREAM2_NAME_NONE = 0xffff;
// The name's slot, STREAM2_NAME_NONE when absent.
uint32_t stream2_name_table_find(const char* name);
// Enters a name with no container yet; its slot, or STREAM2_NAME_NONE when the table is full.
uint32_t stream2_name_table_add(const char* name);
// The container registered under a slot's name; null while none is.
stream2_container* stream2_name_table_container(uint32_t slot);

// Name lists (".slw3": one container name per line; blank lines and lines starting with '#' are
// skipped). The always-loaded list holds the containers that stay resident.
constexpr int STREAM2_LIST_NAMES = 1024;
using stream2_name_list = str_hash_table<STREAM2_LIST_NAMES, STREAM2_NAME_SIZE>;
stream2_name_list* stream_lists_get(int platform);
// Reads the list file into `table` (the always-loaded list when null). False with a reason naming the
// file when it is missing, a name is too long or the table fills; names read before stay entered.
bool stream_list_load(const char* list_name, stream2_name_list* table, int platform, int flags);
// Calls `visit` with each name of a list file in order; false with a reason naming the file when it
// is missing or a name is too long, or when `visit` returns false (having left its reason).
using stream_list_visitor = bool (*)(const char* name, int line, void* context);
bool stream_list_read(const char* list_name, stream_list_visitor visit, void* context);
// The name's slot in the list, STREAM2_NAME_NONE when absent.
uint32_t name_table_find(const stream2_name_list* table, const char* name);

// Counts for diagnostics and tests.
int stream2_container_count();
int stream2_prims_used();
int stream2_references_held();
