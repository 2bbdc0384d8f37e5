#pragma once
// Morphs: vertex offsets away from a mesh's rest positions.
//
// A morph record (file format, little-endian) has a CPU part and, for kind 0, a GPU part:
//   CPU: u32 signature 0x0BADBEEF, u32 version 2, u32 kind, u32 target_count, u32 (ignored);
//        align 4; the target table (12 bytes a target for kind 0, 36 for kind 1); kind 1: for each
//        target, align 16, its entries (12 bytes each), align 16; align 4; u32 signature.
//   GPU (kind 0): for each target: align 4, u32 signature, align 16, vertex_count x 3 f32 offsets,
//        align 4, u32 signature.
// Kind 0 (static offsets) gives a deformable mesh instance the full offset per vertex, which it
// blends towards with a weight byte per vertex; kind 1 (sparse targets) gives a skin instance any
// number of weighted targets, summed each frame into a delta buffer of 12-byte records.
//
// `rl_morph_read` parses a record into a native `rl_morph_record` (nothing is written into the
// images): every count, size and alignment is checked against the images before use. A container
// owns one record; the offsets stream it makes for kind 0 uses the same 12-byte record as the
// skin delta (four i16 in 1/8192 and four normal bytes), so stream 1 of the mesh formats holds
// one layout for both kinds; offsets beyond +-4 m are clamped.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/sync.h"
#include "base/vector.h"
#include "render/core/rl_base_object.h"
#include "render/device/rl_device.h"

class rl_object_pool;
struct rl_renderer;

constexpr uint32_t RL_MORPH_SIGNATURE = 0x0BADBEEFu;
constexpr uint32_t RL_MORPH_VERSION = 2;
constexpr uint32_t RL_MORPH_KIND_OFFSETS = 0;
constexpr uint32_t RL_MORPH_KIND_TARGETS = 1;
constexpr size_t RL_MORPH_HEADER_SIZE = 20;
constexpr size_t RL_MORPH_OFFSETS_TARGET_SIZE = 12;
constexpr size_t RL_MORPH_SPARSE_TARGET_SIZE = 36;
constexpr size_t RL_MORPH_ENTRY_SIZE = 12;
constexpr uint32_t RL_MORPH_DELTA_SIZE = 12;        // one vertex record of the delta stream
constexpr float RL_MORPH_DELTA_UNITS = 8192.0f;     // position words per metre
constexpr uint8_t RL_MORPH_NORMAL_REST = 127;       // the packed zero
constexpr uint32_t RL_MORPH_RING_LIMIT = 0x200000;  // ring 0 per frame parity
constexpr int RL_MORPH_REQUESTS = 256;
constexpr size_t RL_DEFORMATION_WEIGHTS_SIZE = 131072;
constexpr size_t RL_DEFORMATION_WEIGHTS_PAGE = 128;
constexpr uint32_t RL_MORPH_GUARD_ALIVE = 0x600DF00Du;
constexpr uint32_t RL_MORPH_GUARD_DEAD = 0x0BADF00Du;

// One kind-1 entry as stored.
struct rl_morph_entry {
  int16_t delta[3];  // position delta, value / 32767
  uint16_t vertex;
  uint8_t normal[3];  // normal delta, byte / 255 x 2 - 1
  uint8_t reserved;
};

struct rl_morph_target {
  uint32_t name_checksum = 0;
  uint32_t count = 0;               // kind 0: vertex_count; kind 1: entry_count
  vector3 position_scale{0, 0, 0};  // kind 1
  vector3 normal_scale{0, 0, 0};    // kind 1
  size_t first = 0;                 // kind 0: first float of its offsets; kind 1: first entry
};

struct rl_morph_record {
  uint32_t kind = 0;
  std::vector<rl_morph_target> targets;
  std::vector<float> offsets;  // kind 0: three floats a vertex, target after target
  std::vector<rl_morph_entry> entries;

  const float* target_offsets(size_t t) const { return offsets.data() + targets[t].first; }
  const rl_morph_entry* target_entries(size_t t) const { return entries.data() + targets[t].first; }
};

// Reads a record at *cpu_at of the CPU image (and, for kind 0, at *gpu_at of the GPU image) and
// advances both cursors past it. Null with a reason for a bad record: an image off its alignment
// (4 for the CPU image, 16 for the GPU image), a wrong signature, a version other than 2 ("Morph
// version is (%d).  Expecting current version is (%d)."), a kind-0 record without a GPU image of
// its own, or anything that does not fit the images. The caller frees it with `rl_morph_record_free`.
rl_morph_record* rl_morph_read(const uint8_t* cpu, size_t cpu_size, size_t* cpu_at, const uint8_t* gpu, size_t gpu_size,
                               size_t* gpu_at);
void rl_morph_record_free(rl_morph_record* record);

// ---- containers ----

class rl_morph_container final : public rl_base_object {
 public:
  void release() override;
  ~rl_morph_container() override;

  uint32_t tag = 0;
  rl_morph_record* record = nullptr;  // owned once attached
  rl_buffer_handle offsets_buffer;    // kind 0: target 0's offsets as 12-byte delta records
  uint32_t guard = RL_MORPH_GUARD_ALIVE;
  uint32_t max_vertex = 0;  // kind 1: the largest vertex index of any entry
};

rl_object_pool& rl_morph_container_pool();
rl_morph_container* rl_morph_container_new();
// Takes the record (the container owns it from here on). Kind 1: max_vertex; kind 0: the offsets
// buffer from target 0 through the calling thread's device, when it has one.
void rl_morph_container_attach(rl_morph_container* container, rl_morph_record* record);
int32_t rl_morph_container_find_target(const rl_morph_container* container, uint32_t name_checksum);
// Kind 0 with a buffer: binds it as stream 1 (stride 12) and answers true; otherwise false.
bool rl_morph_container_bind(rl_morph_container* container);
// The vertices target 0 covers (kind 0), or max_vertex + 1 (kind 1); 0 without a record.
uint32_t rl_morph_container_vertex_count(const rl_morph_container* container);

// The 12-byte delta record of an offset (position words in 1/8192, clamped; normal bytes at rest).
void rl_morph_pack_offset(const float offset[3], uint8_t out[RL_MORPH_DELTA_SIZE]);

// ---- morph instances (the weights of one deformable instance) ----

class rl_morph_instance final : public rl_base_object {
 public:
  void release() override;
  ~rl_morph_instance() override;

  uint32_t tag = 0;
  int32_t references = 0;
  rl_morph_container* container = nullptr;
  uint8_t* weights = nullptr;  // one byte a vertex, 0 rest to 255 fully morphed
  uint32_t weight_count = 0;
  int32_t upload_offset = -1;
  int64_t upload_frame = -1;
};

rl_object_pool& rl_morph_instance_pool();
// Reference count 0, no container, no weights; null when the pool is empty.
rl_morph_instance* rl_morph_instance_new();
void rl_morph_instance_add_reference(rl_morph_instance* morph);
// Drops one reference; at zero the instance is released.
void rl_morph_instance_remove_reference(rl_morph_instance* morph);
// True when the weights exist or could be made (zeroed, target 0's vertex count, from the
// "Deformation weights" pool); a full pool raises overflow flag 0x100 and answers false.
bool rl_morph_instance_ensure_weights(rl_morph_instance* morph);
// Once per renderer frame: the weights as one u32 each into dynamic ring 0.
void rl_morph_instance_upload(rl_morph_instance* morph, rl_renderer* renderer);
// Ring 0 at the upload as stream 2 (stride 4) and the container as stream 1; false without an upload.
bool rl_morph_instance_bind(rl_morph_instance* morph);

// The "Deformation weights" page pool (131072 bytes in 128-byte pages).
uint8_t* deformation_weights_alloc(size_t size);
void deformation_weights_free(uint8_t* weights);
// Tests: the pages in use and a way to fill the pool.
size_t deformation_weights_free_pages();

// ---- dynamic morph instances (the weighted targets of one skin instance) ----

struct rl_morph_request {
  const rl_morph_target* target = nullptr;  // null for an index out of range: contributes nothing
  const rl_morph_record* record = nullptr;
  float weight = 0.0f;
  rl_morph_request* next = nullptr;
};

class rl_dynamic_morph_instance final : public rl_base_object {
 public:
  rl_dynamic_morph_instance();
  void release() override;
  ~rl_dynamic_morph_instance() override;

  uint32_t tag = 0;
  rl_morph_request* requests = nullptr;  // insertion order
  rl_morph_request* last_request = nullptr;
  int32_t request_count = 0;
  critical_section lock;
  uint32_t buffer_size = 0;  // vertex_count x 12
  uint32_t vertex_count = 0;
  int32_t upload_offset = -1;
};

rl_object_pool& rl_dynamic_morph_instance_pool();
rl_dynamic_morph_instance* rl_dynamic_morph_instance_new();
// Appends {target, weight} when the container's max_vertex is below the instance's vertex count
// (a target index out of range is kept as a null target). False when nothing was added.
bool rl_dynamic_morph_instance_add_target(const rl_morph_container* container, int32_t target,
                                          rl_dynamic_morph_instance* instance, float weight);
void rl_dynamic_morph_instance_clear(rl_dynamic_morph_instance* instance);
// This frame's delta buffer into ring 0 (upload_offset -1 when there is none).
void rl_dynamic_morph_instance_update(rl_dynamic_morph_instance* instance, rl_renderer* renderer);
// Ring 0 at the upload as stream 1 (stride 12); false without an upload.
bool rl_dynamic_morph_instance_bind(rl_dynamic_morph_instance* instance);
// Builds the delta records of the request list into `out` (vertex_count x 12 bytes): the frame
// build without the ring.
void rl_dynamic_morph_instance_build(rl_dynamic_morph_instance* instance, uint8_t* out);
// The largest delta buffer built so far (bytes).
uint32_t rl_morph_buffer_high_water();
// Requests taken from the shared pool of 256.
int32_t rl_morph_requests_in_use();
