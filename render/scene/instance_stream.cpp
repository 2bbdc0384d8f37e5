/*
 * Gives each stream a record block and fills it through appends that claim their slots with an
 * atomic add. Reset has to come first: it fetches the block and sets the capacity that append
 * checks against. The destructor hands the block to a spare list guarded by a short lock, and a
 * later reset of a stream without a block looks there before it goes to the heap.
 */
#include "render/scene/instance_stream.h"

#include <cstdlib>

#include "base/message.h"
#include "base/sync.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/resources/object_pool.h"

namespace {

constexpr uint32_t BLOCK_BYTES = RL_STREAM_CAPACITY * RL_INSTANCE_RECORD_SIZE;
// std::aligned_alloc wants a size that is a multiple of the alignment: 15123 x 52 = 786396 rounds
// up to 786400.
constexpr uint32_t ALIGNED_BYTES = (BLOCK_BYTES + 15u) & ~15u;

// Blocks of streams that went back to the pool, handed to the next stream that resets.
short_lock g_spare_lock;
void* g_spares[RL_STREAM_POOL_SIZE];
uint32_t g_spare_count = 0;
std::atomic<uint32_t> g_allocated{0};

void* take_block() {
  {
    short_lock_guard guard(g_spare_lock);
    if (g_spare_count > 0) return g_spares[--g_spare_count];
  }
  // Runs after the guard's scope has ended, so other threads do not wait for the heap.
  void* block = std::aligned_alloc(16, ALIGNED_BYTES);
  if (block != nullptr) g_allocated.fetch_add(1, std::memory_order_relaxed);
  return block;
}

void keep_block(void* block) {
  if (block == nullptr) return;
  {
    short_lock_guard guard(g_spare_lock);
    // The list has room for one block per pooled stream; a block beyond that is freed once the
    // lock is released.
    if (g_spare_count < RL_STREAM_POOL_SIZE) {
      g_spares[g_spare_count++] = block;
      return;
    }
  }
  std::free(block);
}

void raise_overflow(uint32_t bit) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr) renderer->metrics->overflow |= bit;
}

uint32_t colour_byte(float value) {
  const float scaled = value * 255.0f;
  // The negated test also sends NaN to 0 instead of letting it reach the cast. An input of 0.5
  // gives 127.5, truncated to 127.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255u : static_cast<uint32_t>(scaled);
}

}  // namespace

rl_object_pool& rl_mesh_instance_stream_pool() {
  static rl_object_pool pool("rl_mesh_instance_stream", RL_STREAM_SIGNATURE, sizeof(rl_mesh_instance_stream),
                             RL_STREAM_POOL_SIZE, true);
  return pool;
}

namespace {
// Constructs the pool during static initialisation instead of at the first create().
[[maybe_unused]] const bool POOL_DESCRIBED = (rl_mesh_instance_stream_pool(), true);
}  // namespace

rl_mesh_instance_stream* rl_mesh_instance_stream::create() {
  return rl_mesh_instance_stream_pool().make<rl_mesh_instance_stream>();
}

void rl_mesh_instance_stream::release() { rl_mesh_instance_stream_pool().give_back_now(this); }

rl_mesh_instance_stream::~rl_mesh_instance_stream() {
  keep_block(records);
  records = nullptr;
  signature = 0;
}

bool rl_mesh_instance_stream_reset(rl_mesh_instance_stream* stream) {
  if (stream == nullptr) return false;
  stream->count.store(0, std::memory_order_relaxed);
  if (stream->records == nullptr) stream->records = static_cast<rl_instance_record*>(take_block());
  if (stream->records == nullptr) {
    // With a capacity of 0 an append fails its range check before it touches the null block.
    stream->capacity = 0;
    stream->block_size = 0;
    return msg_set("No memory for the instance stream's %u records.", RL_STREAM_CAPACITY), false;
  }
  stream->capacity = RL_STREAM_CAPACITY;
  stream->block_size = BLOCK_BYTES;
  return true;
}

int32_t rl_mesh_instance_stream_append(rl_mesh_instance_stream* stream, const matrix43& transform,
                                       const vector3& origin, const float colour[4]) {
  if (stream == nullptr) return -1;
  // Concurrent callers get different indices, so they write different records without a lock. The
  // count keeps growing past the capacity once the stream is full, which is why the record lookup
  // checks both limits.
  const uint32_t index = stream->count.fetch_add(1, std::memory_order_relaxed);
  if (index >= stream->capacity) {
    raise_overflow(RL_OVERFLOW_INSTANCE_STREAM);
    return -1;
  }
  rl_instance_record& r = stream->records[index];
  const matrix33& o = transform.orientation;
  const vector3 p = transform.position - origin;
  // Turns the three axes into columns with the position as the fourth, so each row gives one
  // output coordinate as a dot product with (x, y, z, 1).
  const float rows[3][4] = {{o.right.x, o.up.x, o.forward.x, p.x},
                            {o.right.y, o.up.y, o.forward.y, p.y},
                            {o.right.z, o.up.z, o.forward.z, p.z}};
  for (int row = 0; row < 3; ++row)
    for (int c = 0; c < 4; ++c) r.rows[row][c] = rows[row][c];
  // The input order is red, green, blue, alpha: {1, 0.5, 0, 1} packs to 0xFFFF7F00.
  r.colour = colour_byte(colour[3]) << 24 | colour_byte(colour[0]) << 16 | colour_byte(colour[1]) << 8 |
             colour_byte(colour[2]);
  return static_cast<int32_t>(index);
}

const rl_instance_record* rl_mesh_instance_stream_record(const rl_mesh_instance_stream* stream, uint32_t index) {
  if (stream == nullptr || stream->records == nullptr || index == RL_STREAM_NO_RECORD) return nullptr;
  const uint32_t appended = stream->count.load(std::memory_order_relaxed);
  if (index >= appended || index >= stream->capacity) return nullptr;
  return &stream->records[index];
}

uint32_t rl_mesh_instance_stream_blocks_allocated() { return g_allocated.load(std::memory_order_relaxed); }

void rl_mesh_instance_stream_free_spares() {
  short_lock_guard guard(g_spare_lock);
  while (g_spare_count > 0) std::free(g_spares[--g_spare_count]);
}
