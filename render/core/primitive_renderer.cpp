/*
 * Collects line and strip vertices per thread and either draws them at once or hands them to the
 * render thread. A begin fixes the kind and state word, reserves give out vertex memory, and a
 * flush closes the batch, after which a new begin is needed. An immediate thread fills a linear
 * buffer that restarts at 0 after the draw. A deferred thread puts vertices and state snapshots
 * into two byte rings and queues records that point at them; the replay walks one frame of records
 * and gives the room back in the same order. Static initialisation hooks creation, init and
 * release into the factory's steps.
 */
#include "render/core/primitive_renderer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "base/message.h"
#include "render/core/draw.h"
#include "render/core/rl_context.h"
#include "render/core/rl_factory.h"
#include "render/core/rl_shader_library.h"
#include "render/core/rl_state_manager.h"
#include "render/core/rl_thread_states.h"
#include "render/resources/material.h"

namespace {

// The position is the slot number: KIND_SHADER indexes this order and init fills `shaders` in it,
// so a name may move only together with the kind table.
const char* const SHADER_NAMES[5] = {"rl_prim_2d", "rl_prim_2d_tex", "rl_prim_3d", "rl_prim_3d_tex", "rl_prim_2d_bink"};
// Shader slot of each kind; -1 the thread's custom material.
constexpr int32_t KIND_SHADER[RL_PRIM_KIND_COUNT] = {0, 1, 2, 3, 0, 1, 2, 3, 4, -1, -1};

// Written only by the producer of records.
std::atomic<uint32_t> g_serial{0};

// aligned_alloc wants a size that is a multiple of the alignment; 0x6000, 0x80000 and 0x5000 all
// are multiples of 16.
uint8_t* aligned_block(size_t size) { return static_cast<uint8_t*>(std::aligned_alloc(16, size)); }

// Null on a thread without a primitive state, so callers test it before use.
rl_primitive_renderer_state* batch() { return rl_context_primitive_state(); }

// Leaves the mode, the open frame and next_offset alone. A first_offset of -1 marks a batch
// without vertices, for which next_offset is not read; kind -1 makes reserve answer null until the
// next begin.
void reset_batch(rl_primitive_renderer_state* s) {
  s->vertices = 0;
  s->reserves = 0;
  s->first_offset = -1;
  s->kind = -1;
  s->stride = 0;
  s->state_word = 0;
}

// The last join vertex must equal the first vertex of the newest reservation, which the caller
// writes only after reserve has returned. The copy therefore waits for the next reserve or the
// flush, and the caller must have written that vertex by then.
void complete_join(rl_primitive_renderer_state* s) {
  if (s->join_source != nullptr && s->join_target != nullptr) memcpy(s->join_target, s->join_source, size_t(s->stride));
  s->join_source = s->join_target = nullptr;
}

// Waits for the other side of a ring: a brief spin, then the time slice is given away.
void pause_for_consumer(int* spins) {
  if (++*spins > 64) std::this_thread::yield();
}

bool deferred(const rl_primitive_renderer_state* s) { return s->mode == RL_PRIM_DEFERRED; }

// Memory for `bytes` of the batch: the immediate buffer, or the vertex ring (waiting for room
// when asked). The offset is relative to the buffer's start.
uint8_t* allocate(rl_primitive_renderer* p, const rl_primitive_renderer_state* s, uint32_t bytes, bool wait,
                  uint32_t* offset) {
  if (!deferred(s)) {
    // Summed in 64 bits so a huge request cannot wrap past the test. With 24,000 of 24,576 bytes
    // used, 20 vertices of 28 bytes still fit (24,560); one more does not.
    if (p->immediate_used + uint64_t(bytes) > RL_PRIM_IMMEDIATE_SIZE) return nullptr;
    *offset = p->immediate_used;
    p->immediate_used += bytes;
    return p->immediate + *offset;
  }
  // The ring never grants its full size, so such a request is refused before the wait loop, which
  // would not end for it.
  if (bytes >= RL_PRIM_VERTEX_RING_SIZE) return nullptr;
  int spins = 0;
  while (!p->vertex.take(bytes, offset)) {
    if (!wait) return nullptr;
    pause_for_consumer(&spins);
  }
  return p->vertex_ring + *offset;
}

uint8_t* batch_base(rl_primitive_renderer* p, const rl_primitive_renderer_state* s) {
  return deferred(s) ? p->vertex_ring : p->immediate;
}

// Queues a snapshot of the thread's draw state when it changed since the last one.
void capture_state(rl_renderer* renderer, rl_primitive_renderer* p) {
  rl_state_manager* state = rl_context_state_manager();
  // Without a change the render thread keeps the state it restored last, so the draw needs no new
  // snapshot.
  if (state == nullptr || (state->flags & RL_STATE_DIRTY) == 0) return;
  // Room for the record and its alignment skip; the ring's offsets stay 4-byte aligned.
  constexpr uint32_t NEED = (RL_STATE_RECORD_SIZE + 3) & ~3u;
  uint32_t offset = 0;
  int spins = 0;
  while (!p->staging.take(NEED, &offset)) pause_for_consumer(&spins);
  uint32_t count = 0;
  if (!rl_state_capture(p->staging_ring + offset, state, &count, NEED)) {
    p->staging.give_back(offset, 1);
    return;
  }
  // Cleared only after a successful capture; a failed one leaves the flag up and the next flush
  // tries again.
  state->flags &= ~RL_STATE_DIRTY;
  // Counted before the record is queued, so the consumer's decrement cannot come first.
  p->staging_pending.fetch_add(1);
  rl_prim_record record;
  record.type = RL_PRIM_STATE;
  record.offset = offset;
  record.count = count;
  record.kind = -1;
  rl_prim_queue_record(renderer, &record);
}

// Draws a batch from the immediate buffer or the ring.
// `vertices` counts what the batch holds: an odd line vertex is not drawn but its room goes back.
void draw_batch(rl_renderer* renderer, rl_primitive_renderer* p, int32_t kind, uint32_t first, int32_t primitives,
                int32_t vertices, int32_t reserves, bool from_ring) {
  if (kind < 0 || kind >= RL_PRIM_KIND_COUNT) return;
  uint8_t* base = from_ring ? p->vertex_ring : p->immediate;
  // Covers the vertices held, not those drawn: 5 vertices of kind 0 make 2 lines but occupy 5 * 28
  // = 140 bytes, and the tail has to pass the odd one too.
  uint32_t end = first + uint32_t(rl_prim_stride(kind) * vertices);
  if (primitives > 0 && end <= (from_ring ? RL_PRIM_VERTEX_RING_SIZE : RL_PRIM_IMMEDIATE_SIZE)) {
    rl_draw_prim_batch(renderer, kind, primitives, base + first);
  }
  if (from_ring) {
    p->vertex.give_back(end, reserves);
  } else {
    // The whole linear buffer is free again, even when the batch held too few vertices for a
    // primitive.
    p->immediate_used = 0;
  }
}

// Render thread: one record, blocking while the ring is empty.
rl_prim_record next_record(rl_primitive_renderer* p) {
  // The counters decide, not the event: they are tested again after each wake-up, so a signal left
  // from a record already taken costs one more test.
  uint32_t read = p->commands_read.load();
  while (p->commands_written.load(std::memory_order_acquire) == read) win_event_wait(p->command_event);
  rl_prim_record record = p->commands[read % RL_PRIM_COMMAND_CAPACITY];
  // Published after the copy, because from here on the producer may overwrite the slot.
  p->commands_read.store(read + 1, std::memory_order_release);
  return record;
}

// Kinds 9 and 10 bind the thread's custom material by its material-library handle.
void bind_custom_material(int32_t material, rl_renderer*) { rl_material_handle_bind(material, 0); }

// The drawing API's singleton is made and released beside the primitive renderer.
bool start_primitive_renderer() {
  if (rl_draw::instance() == nullptr && rl_draw::create() == nullptr) return false;
  // The instance is tested first because create answers null when one already exists; a repeated
  // start therefore succeeds.
  return rl_primitive_renderer::instance() != nullptr || rl_primitive_renderer::create() != nullptr;
}

// A missing instance counts as success: there is nothing to set up, and the step does not fail.
bool init_primitive_renderer() {
  rl_primitive_renderer* p = rl_primitive_renderer::instance();
  return p == nullptr || p->init();
}

void release_singletons() {
  if (rl_draw* draw = rl_draw::instance()) draw->release();
  if (rl_primitive_renderer* p = rl_primitive_renderer::instance()) p->release();
}

// The constant exists for its initialiser, which fills three factory steps during static
// initialisation: create, init (on a thread that has a context) and release.
[[maybe_unused]] const bool INSTALLED = [] {
  rl_factory_step_get(RL_STEP_PRIMITIVE_RENDERER).start = start_primitive_renderer;
  rl_factory_step_get(RL_STEP_PRIMITIVE_RENDERER_INIT).start = init_primitive_renderer;
  rl_factory_step_get(RL_STEP_RELEASE_SINGLETONS).stop = release_singletons;
  return true;
}();

}  // namespace

// ---- rings ----

bool rl_prim_ring::take(uint32_t bytes, uint32_t* offset) {
  // Only the producer moves the head, so it can read its own value relaxed; the acquire on the
  // tail pairs with the release in give_back.
  uint32_t h = head.load(std::memory_order_relaxed);
  uint32_t t = tail.load(std::memory_order_acquire);
  if (bytes == 0 || bytes >= size) return false;
  // Head and tail also meet in a full ring: with the tail at 0, a block ending exactly at `size`
  // wraps the head to 0. A nonzero count tells that case from an empty ring.
  if (h == t && outstanding.load(std::memory_order_acquire) != 0) return false;
  uint32_t at = h;
  if (h < t) {
    // One byte stays unused so that the head cannot catch up with the tail from behind: head 40
    // and tail 100 leave room for 59 bytes.
    if (t - h - 1 < bytes) return false;
  } else if (size - h < bytes) {
    // Not at the end: from the start, up to the tail.
    if (t == 0 || t - 1 < bytes) return false;
    // The bytes skipped at the end need no record of their own; they become free when the tail
    // moves to the end of this block.
    at = 0;
  }
  outstanding.fetch_add(1, std::memory_order_acq_rel);
  head.store(at + bytes == size ? 0 : at + bytes, std::memory_order_release);
  *offset = at;
  return true;
}

void rl_prim_ring::give_back(uint32_t end, int32_t blocks) {
  // The tail moves before the count drops. The other way round, a full ring could look empty while
  // its tail was still the old one.
  tail.store(end >= size ? 0 : end, std::memory_order_release);
  outstanding.fetch_sub(blocks, std::memory_order_acq_rel);
}

// ---- the singleton ----

rl_primitive_renderer* rl_primitive_renderer::create() {
  if (instance() != nullptr) return nullptr;
  return new (std::nothrow) rl_primitive_renderer();
}

bool rl_primitive_renderer::init() {
  if (initialised) return true;
  immediate = aligned_block(RL_PRIM_IMMEDIATE_SIZE);
  vertex_ring = aligned_block(RL_PRIM_VERTEX_RING_SIZE);
  staging_ring = aligned_block(RL_PRIM_STAGING_SIZE);
  // Raw storage of 2048 * 24 = 49,152 bytes, again a multiple of 16; a slot is written in full by
  // the producer before the consumer reads it.
  commands = static_cast<rl_prim_record*>(std::aligned_alloc(16, sizeof(rl_prim_record) * RL_PRIM_COMMAND_CAPACITY));
  command_event = win_event_create(false, false);
  if (immediate == nullptr || vertex_ring == nullptr || staging_ring == nullptr || commands == nullptr ||
      command_event == nullptr) {
    msg_set("Out of memory making the primitive renderer's buffers");
    return false;
  }
  // Until the sizes are set they are 0, and `take` refuses every request.
  vertex.size = RL_PRIM_VERTEX_RING_SIZE;
  staging.size = RL_PRIM_STAGING_SIZE;
  for (int i = 0; i < 5; ++i) shaders[i] = rl_shader_find(SHADER_NAMES[i]);
  commands_written = 0;
  commands_read = 0;
  staging_pending = 0;
  frames_pending = 0;
  immediate_used = 0;
  if (rl_primitive_renderer_state* s = batch()) s->mode = RL_PRIM_IMMEDIATE;
  rl_draw_set_material_bind_hook(bind_custom_material);
  initialised = true;
  return true;
}

// The hook is removed only if init got far enough to install it. The buffers may be null after a
// failed or skipped init, which std::free accepts.
rl_primitive_renderer::~rl_primitive_renderer() {
  if (initialised) rl_draw_set_material_bind_hook(nullptr);
  std::free(immediate);
  std::free(vertex_ring);
  std::free(staging_ring);
  std::free(commands);
  win_event_destroy(command_event);
}

void rl_primitive_renderer::release() { delete this; }

// Lines and strips of the same format share a shader: kinds 1 and 5 both use slot 1.
int32_t rl_prim_kind_shader(int32_t kind) {
  rl_primitive_renderer* p = rl_primitive_renderer::instance();
  if (p == nullptr || kind < 0 || kind >= RL_PRIM_KIND_COUNT || KIND_SHADER[kind] < 0) return -1;
  return p->shaders[KIND_SHADER[kind]];
}

// ---- batches ----

void rl_prim_begin(const rl_state_word* word, int32_t kind) {
  rl_primitive_renderer_state* s = batch();
  if (s == nullptr || kind < 0 || kind >= RL_PRIM_KIND_COUNT) return;
  rl_draw_set_state(word, true);
  s->vertices = 0;
  s->reserves = 0;
  s->first_offset = -1;
  s->kind = kind;
  // Kept so that reserve can reopen the batch with the same state after a flush in the middle.
  s->state_word = *word;
  s->stride = rl_prim_stride(kind);
}

// Picks among 2D strips only. All three video planes must be set to win; after them a texture goes
// before a custom material.
void rl_prim_begin_auto(const rl_state_word* word) {
  rl_state_manager* state = rl_context_state_manager();
  if (state == nullptr) return;
  int32_t kind = 4;
  if (state->video_planes[0] != -1 && state->video_planes[1] != -1 && state->video_planes[2] != -1) {
    kind = 8;
  } else if (state->texture != -1) {
    kind = 5;
  } else if (state->custom_material != -1) {
    kind = 9;
  }
  rl_prim_begin(word, kind);
}

void* rl_prim_reserve(rl_renderer* renderer, int32_t count) {
  rl_primitive_renderer* p = rl_primitive_renderer::instance();
  rl_primitive_renderer_state* s = batch();
  if (p == nullptr || !p->initialised || s == nullptr || s->kind < 0 || count <= 0) return nullptr;
  // A deferred thread draws only inside a frame: records outside one would be read as the start
  // of the next frame.
  if (deferred(s) && !s->frame_open) return nullptr;
  // Must run before anything else touches the batch, since the pointers are replaced below when
  // this reservation is joined as well.
  complete_join(s);
  int32_t join = 0;
  // Strips are linked by repeating the last old and the first new vertex. An odd batch repeats the
  // old one twice, so new vertices start at an even index and keep their winding: 4 held gives 4 +
  // 2 = 6, 5 held gives 5 + 3 = 8.
  if (!rl_prim_is_lines(s->kind) && s->vertices > 0) join = (s->vertices & 1) == 0 ? 2 : 3;
  const uint32_t stride = uint32_t(s->stride);
  uint32_t offset = 0;
  uint8_t* memory = allocate(p, s, uint32_t(count + join) * stride, false, &offset);
  // No room, or the ring wrapped and the new block does not follow the batch, which a single draw
  // needs. The open batch goes out and another starts with the same kind and word, copied first
  // because the flush resets them.
  if (memory == nullptr || (s->first_offset != -1 && offset != uint32_t(s->next_offset))) {
    int32_t kind = s->kind;
    rl_state_word word = s->state_word;
    rl_prim_flush(renderer);
    rl_prim_begin(&word, kind);
    if (memory != nullptr) {
      // The new batch has nothing to join to, so the join's room is stepped over: a block at 0
      // with 2 join vertices of 28 bytes starts its batch at 56.
      memory += join * stride;
      offset += join * stride;
    } else {
      // Waiting is possible only now: the consumer frees room of queued batches, and the flush has
      // just queued this one.
      memory = allocate(p, s, uint32_t(count) * stride, deferred(s), &offset);
      if (memory == nullptr) return nullptr;
    }
    join = 0;
  }
  memset(memory, 0, size_t(count + join) * stride);
  uint8_t* vertices = memory + size_t(join) * stride;
  if (join > 0) {
    const uint8_t* last = batch_base(p, s) + s->next_offset - stride;
    memcpy(memory, last, stride);
    if (join == 3) memcpy(memory + stride, last, stride);
    s->join_target = memory + size_t(join - 1) * stride;
    s->join_source = vertices;
  }
  if (s->first_offset == -1) s->first_offset = int32_t(offset);
  s->vertices += count + join;
  // One per successful `take`, so the consumer can lower the ring's count by the right number of
  // blocks.
  s->reserves += 1;
  s->next_offset = int32_t(offset + uint32_t(count + join) * stride);
  return vertices;
}

void rl_prim_flush(rl_renderer* renderer) {
  rl_primitive_renderer* p = rl_primitive_renderer::instance();
  rl_primitive_renderer_state* s = batch();
  if (p == nullptr || s == nullptr) return;
  if (s->vertices > 0) {
    complete_join(s);
    // Two vertices per line, rounded down; a strip of n vertices has n - 2 triangles, those of the
    // joins having no area.
    int32_t primitives = rl_prim_is_lines(s->kind) ? s->vertices / 2 : s->vertices - 2;
    if (!deferred(s)) {
      draw_batch(renderer, p, s->kind, uint32_t(s->first_offset), primitives, s->vertices, s->reserves, false);
    } else {
      // The snapshot's record has to precede the draw's, as the replay restores state in record
      // order.
      capture_state(renderer, p);
      rl_prim_record record;
      record.type = RL_PRIM_DRAW;
      record.offset = uint32_t(s->first_offset);
      record.count = uint32_t(primitives);
      record.reserves = uint32_t(s->reserves);
      record.kind = s->kind;
      // The odd vertex of a line batch is not drawn; bit 31 tells the consumer to free its room.
      if (rl_prim_is_lines(s->kind) && (s->vertices & 1) != 0) record.count |= 0x80000000u;
      rl_prim_queue_record(renderer, &record);
    }
  }
  s->join_source = s->join_target = nullptr;
  reset_batch(s);
}

// ---- deferred frames ----

bool rl_prim_queue_record(rl_renderer*, const rl_prim_record* record) {
  rl_primitive_renderer* p = rl_primitive_renderer::instance();
  if (p == nullptr || !p->initialised || record == nullptr) return false;
  uint32_t written = p->commands_written.load(std::memory_order_relaxed);
  int spins = 0;
  // The counters run freely and are subtracted unsigned, so they may wrap; 2048 divides 2^32,
  // which keeps the slot index continuous. Written 2050 and read 2 means full.
  while (written - p->commands_read.load(std::memory_order_acquire) >= RL_PRIM_COMMAND_CAPACITY) {
    pause_for_consumer(&spins);
  }
  rl_prim_record& slot = p->commands[written % RL_PRIM_COMMAND_CAPACITY];
  slot = *record;
  slot.serial = g_serial.fetch_add(1, std::memory_order_relaxed);
  // The release makes the filled slot visible with the new count, and the event follows so that a
  // woken consumer finds the record.
  p->commands_written.store(written + 1, std::memory_order_release);
  win_event_set(p->command_event);
  return true;
}

void rl_prim_begin_deferred_frame(rl_renderer* renderer) {
  rl_primitive_renderer* p = rl_primitive_renderer::instance();
  rl_primitive_renderer_state* s = batch();
  if (p == nullptr || s == nullptr || !deferred(s) || s->frame_open) return;
  rl_prim_record record;
  record.type = RL_PRIM_FRAME_BEGIN;
  // Counted before the record can be seen, so the consumer never finds a begin without its count.
  p->frames_pending.fetch_add(1);
  if (!rl_prim_queue_record(renderer, &record)) {
    p->frames_pending.fetch_sub(1);
    return;
  }
  s->frame_open = true;
  // The frame's first draw carries a snapshot, whatever the render thread's state is.
  if (rl_state_manager* state = rl_context_state_manager()) state->flags |= RL_STATE_DIRTY;
}

void rl_prim_end_deferred_frame(rl_renderer* renderer) {
  rl_primitive_renderer_state* s = batch();
  if (s == nullptr || !s->frame_open) return;
  // Flushed first so that the last batch lies before the frame's end record.
  rl_prim_flush(renderer);
  rl_prim_record record;
  record.type = RL_PRIM_FRAME_END;
  rl_prim_queue_record(renderer, &record);
  s->frame_open = false;
}

void rl_prim_replay_deferred(rl_renderer* renderer) {
  rl_primitive_renderer* p = rl_primitive_renderer::instance();
  if (p == nullptr || !p->initialised || batch() == nullptr || p->frames_pending.load() <= 0) return;
  if (next_record(p).type != RL_PRIM_FRAME_BEGIN) return;
  for (;;) {
    rl_prim_record record = next_record(p);
    if (record.type == RL_PRIM_STATE) {
      // The count is alignment skip plus snapshot, so the snapshot is the last
      // RL_STATE_RECORD_SIZE bytes: at offset 100 with a skip of 4 it starts at 104.
      uint32_t offset = record.offset + record.count - RL_STATE_RECORD_SIZE;
      rl_state_restore(p->staging_ring, &offset, RL_PRIM_STAGING_SIZE);
      // Rounded up to keep the tail on a 4-byte boundary, as the producer's head is: a count of
      // 301 frees 304 bytes.
      p->staging.give_back(record.offset + ((record.count + 3) & ~3u), 1);
      p->staging_pending.fetch_sub(1);
    } else if (record.type == RL_PRIM_DRAW) {
      int32_t primitives = int32_t(record.count & 0x7FFFFFFFu);
      // Rebuilds the number of vertices held: 2 lines with bit 31 set give 2 * 2 + 1 = 5.
      int32_t vertices = rl_prim_vertex_count(record.kind, primitives) + ((record.count >> 31) != 0 ? 1 : 0);
      draw_batch(renderer, p, record.kind, record.offset, primitives, vertices, int32_t(record.reserves), true);
    } else if (record.type == RL_PRIM_FRAME_END) {
      p->frames_pending.fetch_sub(1);
      return;
    }
  }
}

uint32_t rl_prim_serial() { return g_serial.load(); }
