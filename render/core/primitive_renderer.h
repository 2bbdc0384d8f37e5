#pragma once
// The primitive renderer: immediate drawing's batches of lines and triangle strips. A thread
// begins a batch with a kind and a state word, reserves vertices and writes them in place, and
// flushes. The render thread draws at once from the immediate buffer. The main thread, between
// hand-offs, works in deferred mode: its vertices go into a shared vertex ring and every state
// change and draw becomes a record in a command ring that the render thread replays in order,
// while the main thread is still producing. Each ring has one producer (the main thread) and one
// consumer (the render thread).
//
// Kinds: 0..3 line lists (2D, 2D textured, 3D, 3D textured), 4..7 strips of the same, 8 a 2D
// strip over the three video planes, 9 and 10 2D and 3D strips with the thread's custom material.

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/sync.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_singleton.h"
#include "render/core/rl_state_word.h"

struct rl_renderer;

constexpr int32_t RL_PRIM_KIND_COUNT = 11;
constexpr uint32_t RL_PRIM_COMMAND_CAPACITY = 2048;
constexpr uint32_t RL_PRIM_STAGING_SIZE = 0x5000;
constexpr uint32_t RL_PRIM_VERTEX_RING_SIZE = 0x80000;
constexpr uint32_t RL_PRIM_IMMEDIATE_SIZE = 0x6000;
constexpr int32_t RL_PRIM_STRIDE_2D = 28;
constexpr int32_t RL_PRIM_STRIDE_3D = 24;

// Format 12: x and y in pixels of the target, z and w 0; colour bytes blue, green, red, alpha.
struct rl_vertex_2d {
  float x, y, z, w;
  float u, v;
  uint32_t color;
};
// Format 11: a world position.
struct rl_vertex_3d {
  float x, y, z;
  float u, v;
  uint32_t color;
};
static_assert(sizeof(rl_vertex_2d) == RL_PRIM_STRIDE_2D && sizeof(rl_vertex_3d) == RL_PRIM_STRIDE_3D);

constexpr bool rl_prim_is_lines(int32_t kind) { return kind >= 0 && kind <= 3; }
constexpr bool rl_prim_is_3d(int32_t kind) { return kind == 2 || kind == 3 || kind == 6 || kind == 7 || kind == 10; }
constexpr int32_t rl_prim_stride(int32_t kind) { return rl_prim_is_3d(kind) ? RL_PRIM_STRIDE_3D : RL_PRIM_STRIDE_2D; }
// Vertices the primitives of a kind use: two per line, count + 2 for a strip.
constexpr int32_t rl_prim_vertex_count(int32_t kind, int32_t primitives) {
  return rl_prim_is_lines(kind) ? primitives * 2 : primitives + 2;
}

// Command record types.
constexpr uint32_t RL_PRIM_FRAME_BEGIN = 0, RL_PRIM_FRAME_END = 1, RL_PRIM_DRAW = 2, RL_PRIM_STATE = 3;

// One slot of the command ring. Draw: offset of the first vertex in the vertex ring, primitive
// count, reserves that filled the batch, kind. State: offset of the snapshot in the staging ring
// and the bytes it occupies (alignment skip included), kind -1.
struct rl_prim_record {
  uint32_t serial = 0;
  uint32_t type = 0;
  uint32_t offset = 0;
  uint32_t count = 0;
  uint32_t reserves = 0;
  int32_t kind = 0;
};

// Free space of a single-producer, single-consumer ring of `size` bytes: the producer moves the
// head, the consumer the tail; `outstanding` tells a full ring (head = tail) from an empty one.
struct rl_prim_ring {
  uint32_t size = 0;
  std::atomic<uint32_t> head{0};
  std::atomic<uint32_t> tail{0};
  std::atomic<int32_t> outstanding{0};

  // The offset of `bytes` free bytes (wrapping to 0 when they do not fit at the end); false when
  // the ring has no such room now. Counts one more outstanding block.
  bool take(uint32_t bytes, uint32_t* offset);
  // Consumer: the blocks up to `end` are done.
  void give_back(uint32_t end, int32_t blocks);
  bool empty() const { return outstanding.load() == 0; }
};

class rl_primitive_renderer final : public rl_base_object, public rl_singleton<rl_primitive_renderer> {
 public:
  // The one instance (null when out of memory or when one exists).
  static rl_primitive_renderer* create();
  // Frees the buffers and the event and clears the instance.
  void release() override;
  // Once, on a thread with a renderer context: the buffers, the rings, the event and the five
  // primitive shaders found by name; the calling thread draws at once afterwards. False when out
  // of memory.
  virtual bool init();

  bool initialised = false;
  std::atomic<uint32_t> commands_written{0};
  std::atomic<uint32_t> commands_read{0};
  rl_prim_record* commands = nullptr;
  rl_prim_ring staging;
  std::atomic<int32_t> staging_pending{0};
  uint8_t* staging_ring = nullptr;
  std::atomic<int32_t> frames_pending{0};
  win_event* command_event = nullptr;
  uint32_t immediate_used = 0;
  uint8_t* immediate = nullptr;
  rl_prim_ring vertex;
  uint8_t* vertex_ring = nullptr;
  // Shader-library entries of "rl_prim_2d", "rl_prim_2d_tex", "rl_prim_3d", "rl_prim_3d_tex",
  // "rl_prim_2d_bink" (-1 when the library lacks one: its kinds draw nothing).
  // missing: the primitive materials as material records (flag 0x10) registered in the material
  // library and drawn through the material draw; the five are their shader entries, bound directly
  // in the entry's own type and variant.
  int32_t shaders[5] = {-1, -1, -1, -1, -1};

 private:
  rl_primitive_renderer() : rl_singleton<rl_primitive_renderer>(this) {}
  ~rl_primitive_renderer() override;
};

// The shader entry of each kind; -1 for kinds 9 and 10 (the thread's custom material).
int32_t rl_prim_kind_shader(int32_t kind);

// Opens the calling thread's batch (an open batch is not flushed: callers flush first). Nothing
// happens on a thread without a primitive state or for a kind outside 0..10.
void rl_prim_begin(const rl_state_word* word, int32_t kind);
// Kind from the thread's textures: all three video planes 8, a texture 5, a custom material 9, else 4.
void rl_prim_begin_auto(const rl_state_word* word);
// Room for `count` zeroed vertices of the open batch, strip-joined to what it holds, or null:
// no open batch, no context, a request above the immediate buffer (24,576 bytes) or the vertex
// ring, or a deferred thread outside a frame. Callers test the result.
void* rl_prim_reserve(rl_renderer* renderer, int32_t count);
// Draws (immediate) or queues (deferred) the open batch and empties it.
void rl_prim_flush(rl_renderer* renderer);

// Main thread, at the hand-off after switching to deferred mode: queues the frame begin.
void rl_prim_begin_deferred_frame(rl_renderer* renderer);
// Main thread, at the end of the hand-off: flushes, queues the frame end, closes the frame.
void rl_prim_end_deferred_frame(rl_renderer* renderer);
// Stamps the serial and queues the record, waiting while the command ring is full.
bool rl_prim_queue_record(rl_renderer* renderer, const rl_prim_record* record);
// Render thread: replays one deferred frame, from its begin to its end, blocking while the
// ring is empty. Returns at once when no frame is pending or the thread has no primitive state.
void rl_prim_replay_deferred(rl_renderer* renderer);
// Records serialised so far (process-wide).
uint32_t rl_prim_serial();
