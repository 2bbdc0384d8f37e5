#pragma once
// The particles instance: the per-frame draw record of one particle system, a pooled renderer
// class registered in the class registry (1,600 objects, tag 0x68F93FD7). Each frame it takes
// its particle vertex and index memory from the particle renderer's two per-frame pools (128 and
// 64 bytes per particle, valid until the next hand-off) and keeps a render record from a shared
// pool of 1,400 while its owner wants one. A release while the render thread draws is queued as
// render command 6 and happens at the hand-off.
//
// Also the particle render records the particle system takes for each emitter
// (`rl_renderable_particles`, tag 0x53A86A0C, 2,000 objects; 1,900 in the render world).

#include <cstdint>

#include "base/matrix.h"
#include "base/mempool.h"
#include "base/vector.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_factory.h"
#include "render/scene/particle_system.h"

constexpr uint32_t RL_PARTICLES_INSTANCE_TAG = 0x68F93FD7;
constexpr int32_t RL_PARTICLES_INSTANCE_CAPACITY = 1600;
constexpr int32_t RL_PARTICLES_RECORD_CAPACITY = 1400;

// A block of per-frame particle memory; pointer -1 while none is held.
struct rl_particle_block {
  void* pointer = reinterpret_cast<void*>(~uintptr_t(0));
  int32_t count = 0;
  int32_t capacity = 0;
  int32_t owned = 0;
};

// The render record an instance keeps from the shared pool; the particle renderer fills it.
struct rl_particles_render_record {
  const particle_system_record* system = nullptr;
  float depth = 0.0f;
  int32_t list = -1;
  int32_t vertex_count = 0;
  int32_t index_count = 0;
};

class alignas(16) rl_renderable_particles_instance final : public rl_base_object {
 public:
  rl_renderable_particles_instance() = default;
  // Gives the render record back and frees the blocks it owns.
  ~rl_renderable_particles_instance() override;
  // Deferred as render command 6 while render commands are deferred; otherwise destroyed and
  // put back on the pool's free stack.
  void release() override;

  uint32_t debug_tag = RL_PARTICLES_INSTANCE_TAG;
  float scale = 1.0f;
  int32_t one = 1;
  uint64_t values[2] = {0, 0};
  rl_particles_render_record* render_record = nullptr;
  rl_particle_block vertices;  // 128 bytes per particle
  rl_particle_block indices;   // 64 bytes per particle
  int32_t minus_one = -1;
  vector3 position;
  matrix33 orientation;
  particle_system_record* owner = nullptr;
  float second_scale = 1.0f;
  int32_t words[2] = {0, 0};
};

// The class descriptor (registered at static initialisation).
rl_factory_class_desc* rl_particles_instance_desc();
// The descriptor's pool set-up: the free stack and the objects from the memory pool. False with
// a reason when they do not fit (the pool is then empty).
bool rl_particles_instance_pool_setup(mempool_base* memory);
// Forgets the pool (its memory belongs to the factory pool).
void rl_particles_instance_pool_reset();
// A constructed instance with its tag, or null when the pool is empty.
rl_renderable_particles_instance* rl_particles_instance_new();
// Objects on the free stack, and the fewest there ever were.
int32_t rl_particles_instance_available();
int32_t rl_particles_instance_low_water();

// Per-frame memory: count x 128 (vertices) or x 64 (indices) bytes from the particle renderer's
// pools. False (block unchanged) for a count of 0 or a pool without room.
bool rl_particles_alloc_vertices(int32_t count, rl_renderable_particles_instance* instance);
bool rl_particles_alloc_indices(int32_t count, rl_renderable_particles_instance* instance);
// Sets the owner; an owner with flag 8 makes the instance give its render record back, any other
// makes it take one when it has none.
void rl_particles_attach_owner(particle_system_record* owner, rl_renderable_particles_instance* instance);

// The shared render-record pool (under its critical section); null when all are in use.
rl_particles_render_record* rl_particles_record_take();
void rl_particles_record_give(rl_particles_render_record* record);
int32_t rl_particles_records_in_use();

// ---- particle render records of the particle system ----
constexpr uint32_t RL_RENDERABLE_PARTICLES_TAG = 0x53A86A0C;

class rl_renderable_particles final : public rl_base_object {
 public:
  rl_renderable_particles();
  // Back to its pool when the pool owns it (not deferred), then destroyed.
  void release() override;

  uint32_t tag = RL_RENDERABLE_PARTICLES_TAG;
  uint32_t flags = 1;
  uint32_t words[3] = {0, 0, 0};  // the second: the emitter's parameters
  uint8_t bytes[2] = {0, 0};
  uint32_t word = 0;
  float unset[2];
  float value = 0.0f;
  float ones[9];
  float last = 0.8f;
};
// A record with its initial values, or null when the pool is empty (exhaustion counted).
rl_renderable_particles* rl_renderable_particles_new();
