/*
 * Owns the memory and per-frame lists that particle drawing works from. Construction cuts one
 * block into the draw lists, gives each pool its own block and fills the constant index and corner
 * arrays. During a frame, systems, coronas and filters are filed by pointer, and particle records
 * come from the current record set. The hand-off swaps the record sets and empties the vertex and
 * index pools; clearing the lists is a separate call. Limits must be set before the renderer is
 * made, because only its constructor reads them.
 */
#include "render/scene/particle_renderer.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "base/message.h"

namespace {

particle_system_limits g_limits;
int32_t g_live = 0;

// The static buffers: quads and ribbons as strips joined by degenerate pairs, the sequential
// list and the corner codes.
void fill_static_buffers(rl_particle_renderer* r) {
  for (int32_t q = 0; q < 500; ++q) {
    uint16_t* out = r->quad_indices + q * 6;
    const auto base = uint16_t(4 * q);
    // The last two indices repeat this quad's last vertex and name the next quad's first, so the
    // joining triangles have no area. Quad 1 gives 4, 5, 6, 7, 7, 8.
    const uint16_t quad[6] = {
        base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 3), uint16_t(base + 3), uint16_t(base + 4)};
    for (int k = 0; k < 6; ++k) out[k] = quad[k];
    uint16_t* ribbon = r->ribbon_indices + q * 22;
    for (int k = 0; k < 20; ++k) ribbon[k] = uint16_t(20 * q + k);
    // Ribbons join the same way: ribbon 0 ends in 19, 19, 20 and ribbon 1 starts at 20 again. The
    // largest index, 10000, still fits 16 bits.
    ribbon[20] = uint16_t(20 * q + 19);
    ribbon[21] = uint16_t(20 * q + 20);
    static const uint16_t corner[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
      r->corners[(q * 4 + k) * 2] = corner[k][0];
      r->corners[(q * 4 + k) * 2 + 1] = corner[k][1];
    }
  }
  for (int32_t i = 0; i < PARTICLE_SEQUENTIAL_INDICES; ++i) r->sequential_indices[i] = uint16_t(i);
}

// The record pools' sizes, computed once (at the first start-up).
struct record_sizes {
  size_t bytes[3] = {};
  bool set = false;
};
record_sizes g_record_sizes;

}  // namespace

rl_particle_renderer::rl_particle_renderer() : rl_singleton_phoenix<rl_particle_renderer>(this) {
  limits = g_limits;
  const size_t systems = size_t(limits.systems > 0 ? limits.systems : 1);
  const size_t particles = size_t(limits.particles > 0 ? limits.particles : 1);
  size_t list_total = 0;
  for (int32_t capacity : PARTICLE_LIST_CAPACITY) list_total += size_t(capacity);
  list_block_ = std::calloc(list_total, sizeof(particle_system_record*));
  vertex_block_ = std::aligned_alloc(16, particles * PARTICLE_VERTEX_BYTES);
  index_block_ = std::aligned_alloc(16, particles * PARTICLE_INDEX_BYTES);
  auto** items = static_cast<particle_system_record**>(list_block_);
  // The lists are consecutive slices, B starting at item 4096 and C at 8192. Without the block
  // every list keeps capacity 0 and so refuses each add.
  for (int32_t i = 0; i < PARTICLE_LIST_COUNT && items != nullptr; ++i) {
    lists[i].items = items;
    lists[i].capacity = PARTICLE_LIST_CAPACITY[i];
    items += PARTICLE_LIST_CAPACITY[i];
  }
  if (vertex_block_ != nullptr)
    vertex_pool.attach(vertex_block_, particles * PARTICLE_VERTEX_BYTES, "particle vertices", 16);
  if (index_block_ != nullptr)
    index_pool.attach(index_block_, particles * PARTICLE_INDEX_BYTES, "particle indices", 16);
  if (!g_record_sizes.set) {
    g_record_sizes.bytes[0] = systems * PARTICLE_SIMULATED_RECORD_BYTES;
    g_record_sizes.bytes[1] = particles * PARTICLE_PARAMETRIC_RECORD_BYTES;
    g_record_sizes.bytes[2] = size_t(limits.emitters > 0 ? limits.emitters : 1) * PARTICLE_TAIL_RECORD_BYTES;
    g_record_sizes.set = true;
  }
  const char* names[3] = {"rl_particle_global_mempool", "rl_particle_global_mempool",
                          "rl_particle_tail_global_mempool"};
  for (int set = 0; set < 2; ++set) {
    for (int i = 0; i < 3; ++i) {
      // Sizes rounded up so that the 128-byte alignment of the pool leaves room for every record.
      const size_t bytes = (g_record_sizes.bytes[i] + 255) & ~size_t(127);
      // The block itself is only 16-byte aligned, so the rounding adds at least 128 bytes: 900
      // systems x 128 = 115200 becomes 115328.
      record_blocks_[set][i] = std::aligned_alloc(16, bytes);
      if (record_blocks_[set][i] != nullptr)
        record_pools[set][i].attach(record_blocks_[set][i], bytes, names[i], 128, 8);
    }
  }
  fill_static_buffers(this);
  rl_particle_renderer_sampling_offsets(sampling_offsets16, 1280, 720);
  // The bright pass samples a 2 x 2 box around each texel of its source.
  const float box[PARTICLE_BRIGHTPASS_OFFSETS][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
  for (int32_t i = 0; i < PARTICLE_BRIGHTPASS_OFFSETS; ++i) {
    offset_table[i][0] = box[i][0];
    offset_table[i][1] = box[i][1];
    offset_table[i][3] = 0.25f;
  }
}

rl_particle_renderer::~rl_particle_renderer() {
  for (auto& set : record_blocks_)
    for (void* block : set) std::free(block);
  std::free(list_block_);
  std::free(vertex_block_);
  std::free(index_block_);
}

rl_particle_renderer* rl_particle_renderer::create() {
  auto* r = new (std::align_val_t(16), std::nothrow) rl_particle_renderer();
  if (r == nullptr) {
    msg_set("No memory for the particle renderer.");
    return nullptr;
  }
  ++g_live;
  return r;
}

// Runs the private destructor by hand, then frees with the same 16-byte alignment that `create`
// allocated with; the two must stay matched.
void rl_particle_renderer::release() {
  --g_live;
  this->~rl_particle_renderer();
  ::operator delete(this, std::align_val_t(16));
}

// The quality value is stored unclamped and only the mode is limited: 7 gives quality 7 and mode
// 3.
void rl_particle_renderer_apply_quality(rl_particle_renderer* r, uint32_t particle_quality) {
  r->quality[2] = int32_t(particle_quality);
  r->render_mode = int32_t(std::min(particle_quality, uint32_t(PARTICLE_MODE_SECOND_ONLY)));
}

void rl_particle_renderer_resize(rl_particle_renderer* r, uint32_t width, uint32_t height) {
  r->quarter_size[0] = width >> 2;
  r->quarter_size[1] = height >> 2;
}

// Only the counts return to zero. Old pointers stay in the slots, so nothing may read past a
// count.
void rl_particle_renderer_clear_lists(rl_particle_renderer* r) {
  for (particle_draw_list& list : r->lists) list.count = 0;
  r->corona_count = 0;
  r->filter_count = 0;
}

bool rl_particle_renderer_add_filter(rl_particle_renderer* r, particle_filter_entry* filter) {
  if (r == nullptr || filter == nullptr || r->filter_count >= PARTICLE_FILTER_CAPACITY) return false;
  r->filters[r->filter_count++] = filter;
  return true;
}

bool rl_particle_renderer_add(rl_particle_renderer* r, particle_list_id id, particle_system_record* system) {
  if (id < 0 || id >= PARTICLE_LIST_COUNT || system == nullptr) return false;
  particle_draw_list& list = r->lists[id];
  if (list.count >= list.capacity) return false;
  list.items[list.count++] = system;
  return true;
}

// Uses `instance`, not `get`, so that a hand-off does not make a renderer. The set index is
// flipped before the record pools are emptied: with set 0 just filled, set 1 is emptied for
// writing and set 0 stays intact for drawing. Emptying first would wipe the records about to be
// drawn.
void rl_particle_renderer_reset_frame_pools() {
  rl_particle_renderer* r = rl_particle_renderer::instance();
  if (r == nullptr) return;
  r->vertex_pool.reset();
  r->index_pool.reset();
  r->record_set ^= 1;
  for (mempool& pool : r->record_pools[r->record_set]) pool.reset();
}

// The order of the tests is the precedence when several bits are set: 0x28 goes to A, 0x60 to C.
// The distortion list is never answered here, so it has to be named in `rl_particle_renderer_add`.
particle_list_id rl_particle_list_of_flags(uint32_t flags) {
  if ((flags & PARTICLE_RENDER_LIST_A) != 0) return PARTICLE_LIST_A;
  if ((flags & PARTICLE_RENDER_LIST_C) != 0) return PARTICLE_LIST_C;
  if ((flags & PARTICLE_RENDER_LIST_B) != 0) return PARTICLE_LIST_B;
  return PARTICLE_LIST_D;
}

void rl_particle_renderer_add_instance(rl_particle_renderer* r, particle_system_record* system) {
  if (r == nullptr || system == nullptr) return;
  rl_particle_renderer_add(r, rl_particle_list_of_flags(system->render_flags), system);
}

void rl_particle_renderer_add_corona(rl_particle_renderer* r, particle_corona* corona) {
  if (r == nullptr || corona == nullptr || r->corona_count >= PARTICLE_CORONA_CAPACITY) return;
  r->coronas[r->corona_count++] = corona;
}

// Columns and rows lie at -1.5, -0.5, 0.5 and 1.5 texels; a width of 1280 makes the first -1.5 /
// 1280, about -0.00117. A zero size counts as 1 to avoid dividing by zero.
void rl_particle_renderer_sampling_offsets(float out[16][4], uint32_t width, uint32_t height) {
  const float w = float(width > 0 ? width : 1), h = float(height > 0 ? height : 1);
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 4; ++i) {
      float* o = out[i + 4 * j];
      o[0] = (float(i) - 1.5f) / w;
      o[1] = (float(j) - 1.5f) / h;
      o[2] = o[3] = 0.0f;
    }
  }
}

// Takes from the set being written, so the memory outlives the next hand-off and is reused after
// the second. Room is checked first, which makes a full pool answer null.
void* rl_particle_records_take(int32_t kind, size_t bytes) {
  rl_particle_renderer* r = rl_particle_renderer::get();
  if (r == nullptr || bytes == 0 || kind < 0 || kind > 2) return nullptr;
  mempool& pool = r->record_pools[r->record_set][kind];
  if (!pool.can_allocate(bytes, 16)) return nullptr;
  return pool.allocate(bytes, 16);
}

particle_live* rl_particle_array_alloc(int32_t count, particle_system_record* system) {
  if (system == nullptr) return nullptr;
  // Emptied before anything can fail, so a refused request cannot leave the system pointing at an
  // earlier frame's records. The new records are not constructed here; the caller has to write
  // their fields.
  system->particles = nullptr;
  system->particle_count = 0;
  if (count <= 0) return nullptr;
  auto* records = static_cast<particle_live*>(
      rl_particle_records_take(PARTICLE_RECORDS_SIMULATED, size_t(count) * sizeof(particle_live)));
  if (records == nullptr) return nullptr;
  system->particles = records;
  system->particle_count = count;
  return records;
}

void rl_particle_renderer_set_limits(const particle_system_limits& limits) { g_limits = limits; }

int32_t rl_particle_renderer_live_count() { return g_live; }
