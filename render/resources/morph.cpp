/*
 * Deforms meshes in two ways and streams the results through ring 0. A morph instance keeps one
 * weight byte per vertex, uploads the weights at most once a frame and binds them beside its
 * container's fixed offsets buffer. A dynamic instance queues weighted targets, blends them on the
 * CPU into one delta record per vertex and uploads those. Uploading must come before binding: an
 * upload_offset of -1 means there is nothing to bind. Weights and requests come from fixed pools
 * shared by all instances.
 */
#include "render/resources/morph.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/mempool.h"
#include "base/mempool_page.h"
#include "base/message.h"
#include "base/thread.h"
#include "render/core/draw.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/resources/effect_geometry.h"
#include "render/resources/object_pool.h"

namespace {

constexpr int32_t MORPH_RING = 0;

template <typename T>
rl_object_pool& pool_of(const rl_pool_class& c) {
  // Each T has one static pool, built from the class description of the first call; later calls
  // with the same T ignore their argument.
  static rl_object_pool pool(c.name, c.tag, sizeof(T), c.default_capacity, true);
  return pool;
}

// ---- "Deformation weights": 128-byte pages over one fixed block ----
// The renderer's start-up makes the pool (a tool or test without a renderer makes it on first
// use); a second start-up keeps it, with the weights it has handed out.

struct weight_pages {
  alignas(16) uint8_t block[RL_DEFORMATION_WEIGHTS_SIZE + 16];
  page_mempool pool;
  bool made = false;
};
weight_pages g_weights;

page_mempool& weights_pool() {
  if (!g_weights.made) {
    g_weights.pool.init_pages(g_weights.block, sizeof g_weights.block, RL_DEFORMATION_WEIGHTS_PAGE,
                              "Deformation weights", 16);
    g_weights.made = true;
  }
  return g_weights.pool;
}

bool weights_step_start() {
  weights_pool();
  return true;
}

// The constant exists for its initialiser, which installs the start function while the program
// loads, before the factory runs its steps.
[[maybe_unused]] const bool WEIGHTS_STEP_INSTALLED =
    (rl_factory_step_get(RL_STEP_DEFORMATION_WEIGHTS).start = weights_step_start, true);

// ---- the shared request pool ----

struct request_pool {
  // A record's next field links it either into the free list or into one instance's queue, never
  // both.
  rl_morph_request records[RL_MORPH_REQUESTS];
  rl_morph_request* free = nullptr;
  int32_t in_use = 0;
  bool made = false;
  short_lock lock;
};
request_pool g_requests;
uint32_t g_buffer_high_water = 0;

rl_morph_request* request_take() {
  short_lock_guard guard(g_requests.lock);
  if (!g_requests.made) {
    // Pushing from the last record down leaves records[0] at the head, so records are first handed
    // out in ascending order.
    for (int i = RL_MORPH_REQUESTS - 1; i >= 0; --i) {
      g_requests.records[i].next = g_requests.free;
      g_requests.free = &g_requests.records[i];
    }
    g_requests.made = true;
  }
  rl_morph_request* r = g_requests.free;
  // The record is reset after it leaves the free list, so no old link, target or weight survives.
  // With the pool exhausted the result is null.
  if (r) {
    g_requests.free = r->next;
    ++g_requests.in_use;
    *r = rl_morph_request{};
  }
  return r;
}

// Overwrites r->next, so the caller must have read its own link first. r must not be null.
void request_give(rl_morph_request* r) {
  short_lock_guard guard(g_requests.lock);
  r->next = g_requests.free;
  g_requests.free = r;
  --g_requests.in_use;
}

// ---- signed unit bytes ----
// Sums past 1 are held to the byte range by the packing, so they cannot wrap.
float unpack_signed_unit_byte(uint8_t b) { return b / 255.0f * 2.0f - 1.0f; }

// trunc(x) as a 32-bit integer; a NaN gives 0 and values past the range are clamped.
int32_t trunc_words(float x) {
  // Only a NaN differs from itself.
  if (!(x == x)) return 0;
  // The clamp works in double because a float cannot hold 2147483647 exactly, and converting a
  // value outside the int32_t range is undefined.
  const double t = std::trunc(static_cast<double>(x));
  return static_cast<int32_t>(std::fmax(-2147483648.0, std::fmin(2147483647.0, t)));
}

// Adds one weighted target onto records that already hold valid values, so several targets
// accumulate. Bytes 0 to 5 of a record hold three position words and bytes 8 to 11 the packed
// normal.
void apply_target(const rl_morph_record& record, const rl_morph_target& target, float w, uint32_t vertex_count,
                  uint8_t* records) {
  const rl_morph_entry* entries = record.entries.data() + target.first;
  const float* pscale = &target.position_scale.x;
  const float* nscale = &target.normal_scale.x;
  for (uint32_t e = 0; e < target.count; ++e) {
    const rl_morph_entry& entry = entries[e];
    // Keeps the writes inside the buffer, which has room for vertex_count records.
    if (entry.vertex >= vertex_count) continue;
    uint8_t* rec = records + size_t{entry.vertex} * RL_MORPH_DELTA_SIZE;
    for (int a = 0; a < 3; ++a) {
      int16_t word;
      memcpy(&word, rec + 2 * a, 2);
      // A delta of 32767 with weight 0.5 and scale 2 comes to 1.0, so RL_MORPH_DELTA_UNITS is
      // added to the word.
      const int32_t add = trunc_words(entry.delta[a] / 32767.0f * w * pscale[a] * RL_MORPH_DELTA_UNITS);
      // Adding as unsigned avoids signed overflow, and the sum is cut to 16 bits: 32767 plus 1
      // becomes -32768. Positions therefore wrap, while the normals below are clamped.
      word = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(word) + static_cast<uint32_t>(add)));
      memcpy(rec + 2 * a, &word, 2);
    }
    // The weighted normal is rounded to bytes before it is added, and the sum is rounded again.
    // Adding the floats directly would give slightly different results.
    uint8_t packed[4];
    for (int a = 0; a < 3; ++a)
      packed[a] = pack_signed_unit_byte(unpack_signed_unit_byte(entry.normal[a]) * w * nscale[a]);
    packed[3] = pack_signed_unit_byte(0.0f);
    for (int i = 0; i < 4; ++i)
      rec[8 + i] = pack_signed_unit_byte(unpack_signed_unit_byte(rec[8 + i]) + unpack_signed_unit_byte(packed[i]));
  }
}

// Gives each record a zero offset to start from, which apply_target needs because it adds to what
// is there.
void fill_rest(uint8_t* records, uint32_t vertex_count) {
  const float zero[3] = {0, 0, 0};
  for (uint32_t v = 0; v < vertex_count; ++v) rl_morph_pack_offset(zero, records + size_t{v} * RL_MORPH_DELTA_SIZE);
}

bool bind_ring(rl_renderer* renderer, uint32_t stream, uint32_t offset, uint32_t stride) {
  rl_device* device = nullptr;
  if (!renderer || !rl_context_get_device(&device)) return false;
  // Picks the ring buffer by the current parity, so the offset must come from an upload made under
  // the same parity.
  return rl_device_set_stream_cached(device, stream, renderer->rings[MORPH_RING][renderer->parity], offset, stride, 0,
                                     false);
}

}  // namespace

// ---- containers ----

rl_object_pool& rl_morph_container_pool() { return pool_of<rl_morph_container>(RL_POOL_MORPH_CONTAINER); }

rl_morph_container* rl_morph_container_new() {
  rl_morph_container* c = rl_morph_container_pool().make<rl_morph_container>();
  if (!c) msg_set("The morph container pool is empty");
  return c;
}

void rl_morph_container::release() { rl_morph_container_pool().give_back(this); }

rl_morph_container::~rl_morph_container() {
  rl_device* device = nullptr;
  // Without a device the buffer is not released and only the handle is cleared.
  if (offsets_buffer.buffer && rl_context_get_device(&device)) rl_device_release_vertex_buffer(device, offsets_buffer);
  offsets_buffer = {};
  rl_morph_record_free(record);
  record = nullptr;
  guard = RL_MORPH_GUARD_DEAD;
}

// The container owns the record from here on and frees the one it had. The new record must not be
// the one already attached, since the old one is freed first. If either argument is null nothing
// changes, and the caller keeps the record.
void rl_morph_container_attach(rl_morph_container* container, rl_morph_record* record) {
  if (!container || !record) return;
  rl_morph_record_free(container->record);
  container->record = record;
  container->max_vertex = 0;
  if (record->kind == RL_MORPH_KIND_TARGETS) {
    // The highest vertex number lets add_target compare the whole container with an instance in a
    // single test.
    for (const rl_morph_entry& e : record->entries)
      container->max_vertex = std::max<uint32_t>(container->max_vertex, e.vertex);
    return;
  }
  rl_device* device = nullptr;
  // The record stays attached even when no buffer can be made; rl_morph_container_bind then
  // returns false while there is no buffer.
  if (record->targets.empty() || record->targets[0].count == 0 || !rl_context_get_device(&device)) return;
  const uint32_t vertices = record->targets[0].count;
  std::vector<uint8_t> packed(size_t{vertices} * RL_MORPH_DELTA_SIZE);
  const float* offsets = record->target_offsets(0);
  // Only target 0 is packed, from three floats per vertex into records of RL_MORPH_DELTA_SIZE
  // bytes.
  for (uint32_t v = 0; v < vertices; ++v)
    rl_morph_pack_offset(offsets + size_t{v} * 3, packed.data() + size_t{v} * RL_MORPH_DELTA_SIZE);
  container->offsets_buffer = device->create_vertex_buffer(packed.data(), static_cast<uint32_t>(packed.size()), 2);
}

// Returns the first match if a checksum occurs twice, and -1 if there is none or no record.
int32_t rl_morph_container_find_target(const rl_morph_container* container, uint32_t name_checksum) {
  if (!container || !container->record) return -1;
  const std::vector<rl_morph_target>& targets = container->record->targets;
  for (size_t i = 0; i < targets.size(); ++i) {
    if (targets[i].name_checksum == name_checksum) return static_cast<int32_t>(i);
  }
  return -1;
}

bool rl_morph_container_bind(rl_morph_container* container) {
  rl_device* device = nullptr;
  if (!container || !container->record || container->record->kind != RL_MORPH_KIND_OFFSETS ||
      !container->offsets_buffer.buffer || !rl_context_get_device(&device))
    return false;
  // Dynamic instances bind their deltas to stream 1 as well, so whichever is bound last takes
  // effect.
  return rl_device_set_stream_cached(device, 1, container->offsets_buffer, 0, RL_MORPH_DELTA_SIZE, 0, false);
}

uint32_t rl_morph_container_vertex_count(const rl_morph_container* container) {
  if (!container || !container->record) return 0;
  const rl_morph_record& r = *container->record;
  // Vertex numbers start at 0, so a highest number of 41 means 42 vertices. The empty test matters
  // because max_vertex is 0 then too, which would count as one vertex.
  if (r.kind == RL_MORPH_KIND_TARGETS) return r.entries.empty() ? 0 : container->max_vertex + 1;
  return r.targets.empty() ? 0 : r.targets[0].count;
}

// ---- weights ----

uint8_t* deformation_weights_alloc(size_t size) { return static_cast<uint8_t*>(weights_pool().allocate(size, 16)); }

void deformation_weights_free(uint8_t* weights) {
  if (weights) weights_pool().free(weights);
}

size_t deformation_weights_free_pages() { return weights_pool().free_pages(); }

// ---- morph instances ----

rl_object_pool& rl_morph_instance_pool() { return pool_of<rl_morph_instance>(RL_POOL_MORPH_INSTANCE); }

rl_morph_instance* rl_morph_instance_new() {
  rl_morph_instance* m = rl_morph_instance_pool().make<rl_morph_instance>();
  if (!m) msg_set("The morph instance pool is empty");
  return m;
}

void rl_morph_instance::release() { rl_morph_instance_pool().give_back(this); }

rl_morph_instance::~rl_morph_instance() {
  // Weights may never have been allocated; the free function accepts null.
  deformation_weights_free(weights);
  weights = nullptr;
}

void rl_morph_instance_add_reference(rl_morph_instance* morph) {
  if (morph) ++morph->references;
}

void rl_morph_instance_remove_reference(rl_morph_instance* morph) {
  // Going from 2 to 1 keeps the instance; reaching 0 releases it, after which the pointer must not
  // be used.
  if (morph && --morph->references <= 0) morph->release();
}

bool rl_morph_instance_ensure_weights(rl_morph_instance* morph) {
  if (!morph) return false;
  // Existing weights are kept as they are, and weight_count stays at the size first allocated even
  // if the container changes later.
  if (morph->weights) return true;
  const uint32_t count = rl_morph_container_vertex_count(morph->container);
  if (!morph->container || count == 0) return false;
  uint8_t* weights = deformation_weights_alloc(count);
  if (!weights) {
    rl_renderer* renderer = rl_renderer::instance();
    // Running out is also recorded in the renderer's metrics, when there are any, besides the
    // message.
    if (renderer && renderer->metrics) renderer->metrics->overflow |= RL_OVERFLOW_DEFORMATION_WEIGHTS;
    msg_set("The \"Deformation weights\" pool has no room for %u weights", count);
    return false;
  }
  // Zero weights leave the mesh undeformed until someone sets them.
  memset(weights, 0, count);
  morph->weights = weights;
  morph->weight_count = count;
  return true;
}

void rl_morph_instance_upload(rl_morph_instance* morph, rl_renderer* renderer) {
  if (!morph || !renderer || morph->upload_frame == int64_t{renderer->frame_count}) return;
  // Stamped before anything can fail, so a failed upload is not tried again in the same frame and
  // the offset stays -1.
  morph->upload_frame = renderer->frame_count;
  morph->upload_offset = -1;
  if (!morph->weights || morph->weight_count == 0) return;
  // Each weight byte takes a 32-bit word in the ring: 1000 weights need 4000 bytes.
  const uint32_t size = morph->weight_count * 4;
  uint32_t offset = 0;
  auto* out = static_cast<uint8_t*>(rl_ring_lock(renderer, MORPH_RING, size, &offset));
  if (!out) return;
  for (uint32_t i = 0; i < morph->weight_count; ++i) {
    // Widening to 32 bits clears the upper bits, so a weight of 200 is stored as the word 200.
    const uint32_t word = morph->weights[i];
    memcpy(out + size_t{i} * 4, &word, 4);
  }
  rl_ring_unlock(renderer, MORPH_RING);
  // Moves the write position past these bytes: offset 256 and size 4000 make it 4256. Without this
  // a later upload could overwrite them.
  renderer->ring_offsets[MORPH_RING][renderer->parity] = offset + size;
  morph->upload_offset = static_cast<int32_t>(offset);
}

bool rl_morph_instance_bind(rl_morph_instance* morph) {
  if (!morph || morph->upload_offset == -1) return false;
  // Weights go to stream 2 before the container's offsets go to stream 1, so a false result can
  // still leave stream 2 changed.
  if (!bind_ring(rl_renderer::instance(), 2, static_cast<uint32_t>(morph->upload_offset), 4)) return false;
  return morph->container ? rl_morph_container_bind(morph->container) : false;
}

// ---- dynamic morph instances ----

rl_object_pool& rl_dynamic_morph_instance_pool() {
  return pool_of<rl_dynamic_morph_instance>(RL_POOL_DYNAMIC_MORPH_INSTANCE);
}

rl_dynamic_morph_instance* rl_dynamic_morph_instance_new() {
  rl_dynamic_morph_instance* d = rl_dynamic_morph_instance_pool().make<rl_dynamic_morph_instance>();
  if (!d) msg_set("The dynamic morph instance pool is empty");
  return d;
}

rl_dynamic_morph_instance::rl_dynamic_morph_instance() { critical_section_init(&lock); }

void rl_dynamic_morph_instance::release() { rl_dynamic_morph_instance_pool().give_back(this); }

rl_dynamic_morph_instance::~rl_dynamic_morph_instance() {
  // Has to run before the lock is deleted, because clearing takes that lock.
  rl_dynamic_morph_instance_clear(this);
  critical_section_delete(&lock);
}

bool rl_dynamic_morph_instance_add_target(const rl_morph_container* container, int32_t target,
                                          rl_dynamic_morph_instance* instance, float weight) {
  // An instance of 100 vertices accepts a container whose highest vertex number is 99 and refuses
  // one with 100.
  if (!container || !container->record || !instance || container->max_vertex >= instance->vertex_count) return false;
  // Taken before the instance lock, so an exhausted pool leaves the queue untouched.
  rl_morph_request* r = request_take();
  if (!r) return false;
  const rl_morph_record& record = *container->record;
  const bool in_range = target >= 0 && static_cast<size_t>(target) < record.targets.size();
  // An index out of range, such as the -1 of a failed search, still queues a request and returns
  // true; its null target makes the build skip it.
  r->target = in_range && record.kind == RL_MORPH_KIND_TARGETS ? &record.targets[size_t(target)] : nullptr;
  // The request points into the container's record, so that record must live until the instance is
  // cleared.
  r->record = &record;
  r->weight = weight;
  critical_section_guard guard(&instance->lock);
  // Appending at the tail keeps the order of the calls, which can affect the result because each
  // target's sum is rounded and clamped in turn.
  if (instance->last_request) {
    instance->last_request->next = r;
  } else {
    instance->requests = r;
  }
  instance->last_request = r;
  ++instance->request_count;
  return true;
}

void rl_dynamic_morph_instance_clear(rl_dynamic_morph_instance* instance) {
  if (!instance) return;
  critical_section_guard guard(&instance->lock);
  while (instance->requests) {
    rl_morph_request* next = instance->requests->next;
    // The pool lock is taken here inside the instance lock. Code that nested them the other way
    // round could deadlock.
    request_give(instance->requests);
    instance->requests = next;
  }
  // Otherwise the next add_target would link its request behind a record already given back.
  instance->last_request = nullptr;
  instance->request_count = 0;
}

// Needs room in `out` for vertex_count records. Requests stay queued, so building twice gives the
// same result.
void rl_dynamic_morph_instance_build(rl_dynamic_morph_instance* instance, uint8_t* out) {
  if (!instance || !out) return;
  fill_rest(out, instance->vertex_count);
  critical_section_guard guard(&instance->lock);
  for (const rl_morph_request* r = instance->requests; r; r = r->next) {
    // The comparison skips negative and zero weights and also a NaN, for which it is false.
    if (r->target && r->record && r->weight > 0.0f)
      apply_target(*r->record, *r->target, r->weight, instance->vertex_count, out);
  }
}

void rl_dynamic_morph_instance_update(rl_dynamic_morph_instance* instance, rl_renderer* renderer) {
  if (!instance) return;
  // Reset first, so every early return below leaves the instance with nothing to bind.
  instance->upload_offset = -1;
  if (!renderer || instance->buffer_size == 0 || instance->vertex_count == 0 || !instance->requests) return;
  // Adding in 64 bits keeps the sum from wrapping. An upload that would end exactly at the limit
  // is refused too, and the requests stay queued.
  if (uint64_t{renderer->ring_offsets[MORPH_RING][renderer->parity]} + instance->buffer_size >= RL_MORPH_RING_LIMIT)
    return;
  uint32_t offset = 0;
  auto* out = static_cast<uint8_t*>(rl_ring_lock(renderer, MORPH_RING, instance->buffer_size, &offset));
  if (!out) {
    // Unlike the limit test above, a failed lock discards the queued requests.
    rl_dynamic_morph_instance_clear(instance);
    return;
  }
  g_buffer_high_water = std::max(g_buffer_high_water, instance->buffer_size);
  // The mark is set before the scratch allocation, so releasing it gives the block back.
  mempool_mark mark;
  mempool_mark_init(&mark, nullptr);
  mempool* scratch = thread_scratch_pool();
  auto* block = scratch ? static_cast<uint8_t*>(scratch->allocate(instance->buffer_size, 16)) : nullptr;
  if (!block) {
    mempool_mark_release(&mark);
    // The ring is already locked here and must be unlocked on this path too. Its offset is not
    // advanced, so the range is not used up.
    rl_ring_unlock(renderer, MORPH_RING);
    rl_dynamic_morph_instance_clear(instance);
    return;
  }
  // Blending happens in scratch memory because apply_target reads back the records it adds to; the
  // locked ring memory is only written. The records written for vertex_count must fit in
  // buffer_size, the size of the block.
  rl_dynamic_morph_instance_build(instance, block);
  memcpy(out, block, instance->buffer_size);
  mempool_mark_release(&mark);
  rl_ring_unlock(renderer, MORPH_RING);
  // Advanced only once the data is in place, so the next upload starts behind it.
  renderer->ring_offsets[MORPH_RING][renderer->parity] = offset + instance->buffer_size;
  instance->upload_offset = static_cast<int32_t>(offset);
}

bool rl_dynamic_morph_instance_bind(rl_dynamic_morph_instance* instance) {
  if (!instance || instance->upload_offset == -1 || instance->buffer_size == 0 || instance->vertex_count == 0)
    return false;
  // The stride is one delta record per vertex, the layout fill_rest and apply_target write.
  return bind_ring(rl_renderer::instance(), 1, static_cast<uint32_t>(instance->upload_offset), RL_MORPH_DELTA_SIZE);
}

uint32_t rl_morph_buffer_high_water() { return g_buffer_high_water; }

int32_t rl_morph_requests_in_use() {
  // Takes and gives change the count under this lock, so reading it needs the lock as well.
  short_lock_guard guard(g_requests.lock);
  return g_requests.in_use;
}
