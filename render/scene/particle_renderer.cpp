#include "render/scene/particle_renderer.h"

#include <cstdlib>
#include <new>

#include "base/message.h"

namespace {

particle_system_limits g_limits;
int32_t g_live = 0;

}  // namespace

rl_particle_renderer::rl_particle_renderer() : rl_singleton_phoenix<rl_particle_renderer>(this) {
  limits = g_limits;
  const size_t systems = size_t(limits.systems > 0 ? limits.systems : 1);
  const size_t particles = size_t(limits.particles > 0 ? limits.particles : 1);
  list_block_ = std::calloc(systems * PARTICLE_LIST_COUNT, sizeof(particle_system_record*));
  vertex_block_ = std::aligned_alloc(16, particles * PARTICLE_VERTEX_BYTES);
  index_block_ = std::aligned_alloc(16, particles * PARTICLE_INDEX_BYTES);
  auto** items = static_cast<particle_system_record**>(list_block_);
  for (int32_t i = 0; i < PARTICLE_LIST_COUNT && items != nullptr; ++i) {
    lists[i].items = items + size_t(i) * systems;
    lists[i].capacity = int32_t(systems);
  }
  if (vertex_block_ != nullptr)
    vertex_pool.attach(vertex_block_, particles * PARTICLE_VERTEX_BYTES, "particle vertices", 16);
  if (index_block_ != nullptr)
    index_pool.attach(index_block_, particles * PARTICLE_INDEX_BYTES, "particle indices", 16);
  // The bright pass samples a 2 x 2 box around each texel of its source.
  const float box[PARTICLE_BRIGHTPASS_OFFSETS][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}};
  for (int32_t i = 0; i < PARTICLE_BRIGHTPASS_OFFSETS; ++i) {
    offset_table[i][0] = box[i][0];
    offset_table[i][1] = box[i][1];
    offset_table[i][3] = 0.25f;
  }
}

rl_particle_renderer::~rl_particle_renderer() {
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

void rl_particle_renderer::release() {
  --g_live;
  this->~rl_particle_renderer();
  ::operator delete(this, std::align_val_t(16));
}

void rl_particle_renderer_apply_quality(rl_particle_renderer* r, uint32_t particle_quality) {
  r->quality[2] = int32_t(particle_quality);
  r->render_mode = particle_quality >= 1 ? PARTICLE_MODE_HALF_RES : PARTICLE_MODE_FULL_RES;
}

void rl_particle_renderer_resize(rl_particle_renderer* r, uint32_t width, uint32_t height) {
  r->quarter_size[0] = width >> 2;
  r->quarter_size[1] = height >> 2;
}

void rl_particle_renderer_clear_lists(rl_particle_renderer* r) {
  for (particle_draw_list& list : r->lists) list.count = 0;
}

bool rl_particle_renderer_add(rl_particle_renderer* r, particle_list_id id, particle_system_record* system) {
  if (id < 0 || id >= PARTICLE_LIST_COUNT || system == nullptr) return false;
  particle_draw_list& list = r->lists[id];
  if (list.count >= list.capacity) return false;
  list.items[list.count++] = system;
  return true;
}

void rl_particle_renderer_reset_frame_pools() {
  rl_particle_renderer* r = rl_particle_renderer::instance();
  if (r == nullptr) return;
  r->vertex_pool.reset();
  r->index_pool.reset();
}

void rl_particle_renderer_set_limits(const particle_system_limits& limits) { g_limits = limits; }

int32_t rl_particle_renderer_live_count() { return g_live; }
