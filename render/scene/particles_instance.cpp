/*
 * Manages pooled particle instances, the render records they hold and a separate pool of
 * rl_renderable_particles. The set-up hook must carve the instance pool out of factory memory
 * before rl_particles_instance_new can hand anything out. An instance is then given an owner,
 * whose flags decide whether it holds a render record, and per-frame vertex and index blocks from
 * the particle renderer. Its release is queued while render commands are deferred; otherwise the
 * destructor returns the record and the slot goes back on the free stack. Render records sit on an
 * index-linked free list behind a critical section.
 */
#include "render/scene/particles_instance.h"

#include <cstdlib>
#include <new>

#include "base/message.h"
#include "base/sync.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/resources/object_pool.h"
#include "render/scene/particle_renderer.h"

namespace {

constexpr uint32_t OBJECT_ALIGNMENT = 16;
// Ends the record free list; with 1,400 records no real index reaches this value.
constexpr uint16_t NO_LINK = 0xFFFF;

// The change is dropped when there is no renderer or it has no metrics.
void adjust_exhausted(int delta) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer != nullptr && renderer->metrics != nullptr) renderer->metrics->exhausted_pools += uint32_t(delta);
}

// ---- the instance pool ----

enum slot_state : uint8_t { SLOT_FREE = 0, SLOT_OUT = 1, SLOT_RELEASE_QUEUED = 2 };

// `top` counts the stacked objects, so stack[top - 1] is the next one out. `states` is indexed by
// slot_of, not by place in the stack.
struct instance_pool {
  mempool_base* memory = nullptr;
  void** stack = nullptr;
  uint8_t* states = nullptr;
  uint8_t* objects = nullptr;
  int32_t top = 0;
  int32_t low_water = 0;
  uint64_t bytes_used = 0;
};
instance_pool g_pool;

// A failed set-up is only logged; the pool is then empty and rl_particles_instance_new returns
// null.
void pool_setup_hook(mempool* memory) {
  if (!rl_particles_instance_pool_setup(memory)) debug_printf("particles instances: %s\n", thread_scratch_text());
}

rl_factory_class_desc g_desc = [] {
  rl_factory_class_desc d;
  d.name = "rl_renderable_particles_instance";
  d.debug_tag = RL_PARTICLES_INSTANCE_TAG;
  d.record_size = int32_t(sizeof(rl_renderable_particles_instance));
  d.pool_setup = pool_setup_hook;
  d.capacity = RL_PARTICLES_INSTANCE_CAPACITY;
  d.count_exhaustion = true;
  return d;
}();

// Room in the factory pool: the object; the factory's 20 bytes per object cover its stack slot,
// its state byte and the pool's alignment.
rl_pool_description g_description = [] {
  rl_pool_description d;
  d.element_size = uint32_t(sizeof(rl_renderable_particles_instance));
  // Must agree with the capacity in g_desc, which is the count the set-up allocates for.
  d.element_count = RL_PARTICLES_INSTANCE_CAPACITY;
  d.setup = pool_setup_hook;
  return d;
}();

// Stands after both descriptors because globals in one source file are initialised in order of
// definition, so both are filled in when registered.
[[maybe_unused]] const bool REGISTERED = [] {
  rl_factory_register_class(&g_desc);
  rl_pool_description_register(&g_description);
  return true;
}();

// What a returned slot holds until it is taken again: a further release through it is refused.
class released_instance final : public rl_base_object {
 public:
  void release() override { msg_set("A particles instance was released twice; the second release is ignored."); }
};

// Gives -1 for null, for an address outside the objects and for one that is not at the start of a
// slot. With slots of S bytes, base + 3S gives 3 and base + 3S + 8 gives -1.
int64_t slot_of(const void* object) {
  if (g_pool.objects == nullptr || object == nullptr) return -1;
  const auto address = reinterpret_cast<uintptr_t>(object), base = reinterpret_cast<uintptr_t>(g_pool.objects);
  const uintptr_t size = sizeof(rl_renderable_particles_instance);
  if (address < base || address - base >= size * RL_PARTICLES_INSTANCE_CAPACITY || (address - base) % size != 0)
    return -1;
  return int64_t((address - base) / size);
}

// ---- the shared render-record pool: records, 16-bit links, used bytes in one block ----

struct record_block {
  // Entry i of each array belongs to record i; its link is read only while the record is free.
  rl_particles_render_record records[RL_PARTICLES_RECORD_CAPACITY];
  uint16_t links[RL_PARTICLES_RECORD_CAPACITY];
  uint8_t used[RL_PARTICLES_RECORD_CAPACITY];
};

struct record_pool {
  record_block block;
  uint16_t free_head = 0;
  int32_t in_use = 0;
  critical_section section;
  record_pool() {
    critical_section_init(&section);
    for (int32_t i = 0; i < RL_PARTICLES_RECORD_CAPACITY; ++i) {
      // Chains 0 to 1 to 2 and so on up to 1399, which ends the list; free_head starts at 0.
      block.links[i] = i + 1 < RL_PARTICLES_RECORD_CAPACITY ? uint16_t(i + 1) : NO_LINK;
      block.used[i] = 0;
    }
  }
};

record_pool& records() {
  // Built on first use, so a record can be taken even during static initialisation.
  static record_pool pool;
  return pool;
}

}  // namespace

// ---- instances ----

rl_factory_class_desc* rl_particles_instance_desc() { return &g_desc; }

bool rl_particles_instance_pool_setup(mempool_base* memory) {
  // Resetting first means that a failure below leaves an empty pool, not the previous one.
  rl_particles_instance_pool_reset();
  if (memory == nullptr) return msg_set("The particles instance pool has no memory."), false;
  const int32_t n = g_desc.capacity;
  auto** stack = static_cast<void**>(memory->allocate(sizeof(void*) * size_t(n), 4));
  auto* states = static_cast<uint8_t*>(memory->allocate(size_t(n), 1));
  auto* objects =
      static_cast<uint8_t*>(memory->allocate(sizeof(rl_renderable_particles_instance) * size_t(n), OBJECT_ALIGNMENT));
  if (stack == nullptr || states == nullptr || objects == nullptr)
    return msg_set("No room for the particles instance pool (%d objects).", n), false;
  // Null when the memory is not a mempool; g_pool.memory keeps the base pointer either way.
  g_desc.pool = dynamic_cast<mempool*>(memory);
  g_pool.memory = memory;
  g_pool.stack = stack;
  g_pool.states = states;
  g_pool.objects = objects;
  // Stacked so that the first take gives the first object.
  for (int32_t i = 0; i < n; ++i) {
    states[i] = SLOT_FREE;
    stack[i] = objects + sizeof(rl_renderable_particles_instance) * size_t(n - 1 - i);
  }
  g_pool.top = g_pool.low_water = n;
  g_pool.bytes_used = (sizeof(void*) + 1 + sizeof(rl_renderable_particles_instance)) * uint64_t(n);
  g_desc.item_list = stack;
  return true;
}

// Drops the bookkeeping alone and destroys no instance. One released while the pool is unset has
// no slot, so its release is ignored.
void rl_particles_instance_pool_reset() {
  g_pool = instance_pool{};
  g_desc.item_list = nullptr;
  g_desc.pool = nullptr;
}

rl_renderable_particles_instance* rl_particles_instance_new() {
  // Covers a pool that was never set up as well as one with every object out.
  if (g_pool.top == 0) return nullptr;
  void* storage = g_pool.stack[--g_pool.top];
  if (g_pool.top < g_pool.low_water) g_pool.low_water = g_pool.top;
  g_pool.states[slot_of(storage)] = SLOT_OUT;
  auto* instance = new (storage) rl_renderable_particles_instance();
  instance->debug_tag = g_desc.debug_tag;
  rl_factory_class_created(&g_desc);
  // Counted when the last object is taken, not at the failed take after it; release takes it back.
  if (g_pool.top == 0 && g_desc.count_exhaustion) adjust_exhausted(+1);
  return instance;
}

int32_t rl_particles_instance_available() { return g_pool.top; }
int32_t rl_particles_instance_low_water() { return g_pool.low_water; }

rl_renderable_particles_instance::~rl_renderable_particles_instance() {
  if (render_record != nullptr) rl_particles_record_give(render_record);
  render_record = nullptr;
  // Blocks from the per-frame pools have `owned` 0 and must not reach free, nor may the initial
  // pointer of -1.
  if (vertices.owned) std::free(vertices.pointer);
  if (indices.owned) std::free(indices.pointer);
}

void rl_renderable_particles_instance::release() {
  const int64_t slot = slot_of(this);
  if (slot < 0 || g_pool.states[slot] == SLOT_FREE) {
    msg_set("A particles instance that is not out of its pool was released; the release is ignored.");
    return;
  }
  uint8_t& state = g_pool.states[slot];
  if (rl_render_commands_deferred()) {
    // A second release while one is queued adds no second command. Once commands are no longer
    // deferred, the queued state does not stop the release below.
    if (state == SLOT_RELEASE_QUEUED) return;  // already on its way
    state = SLOT_RELEASE_QUEUED;
    rl_queue_render_command(RL_CMD_RELEASE_OBJECT, reinterpret_cast<uintptr_t>(this));
    return;
  }
  this->~rl_renderable_particles_instance();
  // Gives the free slot a valid object whose release only reports; rl_particles_instance_new later
  // constructs over it.
  new (this) released_instance();
  state = SLOT_FREE;
  rl_factory_class_released(&g_desc);
  // Tested before the push, while `top` still shows whether the pool was exhausted.
  if (g_pool.top == 0 && g_desc.count_exhaustion) adjust_exhausted(-1);
  if (g_pool.top < g_desc.capacity) g_pool.stack[g_pool.top++] = this;
}

namespace {

// The block is written only on success, with `owned` 0 because the memory stays the pool's. Ten
// items of 128 bytes ask for 1,280 bytes.
bool alloc_block(mempool& pool, uint32_t bytes_each, int32_t count, rl_particle_block* block) {
  if (count <= 0) return false;
  const size_t bytes = size_t(count) * bytes_each;
  if (!pool.can_allocate(bytes, OBJECT_ALIGNMENT)) return false;
  void* memory = pool.allocate(bytes, OBJECT_ALIGNMENT);
  if (memory == nullptr) return false;
  *block = {memory, count, count, 0};
  return true;
}

}  // namespace

bool rl_particles_alloc_vertices(int32_t count, rl_renderable_particles_instance* instance) {
  rl_particle_renderer* r = rl_particle_renderer::get();
  return r != nullptr && instance != nullptr &&
         alloc_block(r->vertex_pool, PARTICLE_VERTEX_BYTES, count, &instance->vertices);
}

bool rl_particles_alloc_indices(int32_t count, rl_renderable_particles_instance* instance) {
  rl_particle_renderer* r = rl_particle_renderer::get();
  return r != nullptr && instance != nullptr &&
         alloc_block(r->index_pool, PARTICLE_INDEX_BYTES, count, &instance->indices);
}

void rl_particles_attach_owner(particle_system_record* owner, rl_renderable_particles_instance* instance) {
  if (instance == nullptr) return;
  instance->owner = owner;
  if (owner != nullptr && (owner->flags & PARTICLE_SYSTEM_NO_RENDER_RECORD) != 0) {
    if (instance->render_record != nullptr) rl_particles_record_give(instance->render_record);
    instance->render_record = nullptr;
  } else if (instance->render_record == nullptr) {
    // Also reached with a null owner. When the record pool is empty this stays null, and a later
    // attach tries again.
    instance->render_record = rl_particles_record_take();
  }
}

// ---- render records ----

rl_particles_render_record* rl_particles_record_take() {
  record_pool& p = records();
  critical_section_guard guard(&p.section);
  if (p.free_head == NO_LINK) return nullptr;
  const uint16_t i = p.free_head;
  p.free_head = p.block.links[i];
  p.block.used[i] = 1;
  ++p.in_use;
  // Clears what the previous holder left, so a taken record starts from its defaults.
  p.block.records[i] = rl_particles_render_record{};
  return &p.block.records[i];
}

void rl_particles_record_give(rl_particles_render_record* record) {
  record_pool& p = records();
  critical_section_guard guard(&p.section);
  const ptrdiff_t i = record - p.block.records;
  // The used byte catches a record given back twice, which would otherwise link the free list into
  // a loop.
  if (record == nullptr || i < 0 || i >= RL_PARTICLES_RECORD_CAPACITY || p.block.used[i] == 0) {
    msg_set("A particle render record that is not in use was given back; it is ignored.");
    return;
  }
  p.block.used[i] = 0;
  // The record becomes the new head: with the head at 7, giving back 3 links 3 to 7 and the next
  // take returns 3.
  p.block.links[i] = p.free_head;
  p.free_head = uint16_t(i);
  --p.in_use;
}

int32_t rl_particles_records_in_use() {
  record_pool& p = records();
  critical_section_guard guard(&p.section);
  return p.in_use;
}

// ---- particle render records of the particle system ----

namespace {

rl_object_pool& renderable_particles_pool() {
  static rl_object_pool pool(RL_POOL_RENDERABLE_PARTICLES.name, RL_POOL_RENDERABLE_PARTICLES.tag,
                             sizeof(rl_renderable_particles), RL_POOL_RENDERABLE_PARTICLES.default_capacity, true);
  return pool;
}
// Binding this reference builds the pool during static initialisation instead of at the first
// record.
[[maybe_unused]] rl_object_pool& g_renderable_particles_pool = renderable_particles_pool();

}  // namespace

// `unset` gets no value here or in its declaration, so it must be written before it is read.
rl_renderable_particles::rl_renderable_particles() {
  for (float& v : ones) v = 1.0f;
}

// Unlike an instance's release, this acts at once even while render commands are deferred. For a
// record outside the pool only the destructor runs; its storage is not freed.
void rl_renderable_particles::release() {
  rl_object_pool& pool = renderable_particles_pool();
  if (pool.contains(this)) {
    pool.give_back_now(this);
    return;
  }
  // Not one of the pool's: destroyed where it is.
  this->~rl_renderable_particles();
}

rl_renderable_particles* rl_renderable_particles_new() {
  return renderable_particles_pool().make<rl_renderable_particles>();
}
