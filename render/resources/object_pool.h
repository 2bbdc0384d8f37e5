#pragma once
// `rl_object_pool`: the fixed pool of one pooled renderer class. Its storage and free stack come
// from the "rl factory" memory pool through the pool description it registers at static
// initialisation; capacities are counts of objects. A take writes the class tag into the object
// and answers null, with a reason, when the pool is empty; the take that empties a pool raises the
// renderer's count of exhausted pools and the give-back that refills it lowers it again. While
// render commands are deferred a give-back is queued as render command 6 (release later).
//
// Every slot remembers whether its object is out, so a second give-back of the same object is
// refused with a reason instead of putting it on the stack twice; a given-back object is left as
// a stub whose `release` refuses too.

#include <cstdint>
#include <new>
#include <utility>

#include "base/mempool.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_factory.h"

// The renderable-instance family: tags, default capacities and those the render world sets.
struct rl_pool_class {
  const char* name;
  uint32_t tag;
  uint32_t default_capacity;
  uint32_t render_world_capacity;
};
constexpr rl_pool_class RL_POOL_MESH_INSTANCE = {"rl_mesh_instance", 0xD1AB011C, 256, 4000};
constexpr rl_pool_class RL_POOL_SKIN_INSTANCE = {"rl_skin_instance", 0x57A6199A, 300, 500};
constexpr rl_pool_class RL_POOL_SKIRT_MESH_INSTANCE = {"rl_skirt_mesh_instance", 0x64BA3EF1, 1000, 1000};
constexpr rl_pool_class RL_POOL_COMPOUND_MESH_INSTANCE = {"rl_compound_mesh_instance", 0x3F2D6C63, 256, 2};
constexpr rl_pool_class RL_POOL_DEFORMABLE_MESH_INSTANCE = {"rl_deformable_mesh_instance", 0x6A55B736, 1000, 1000};
constexpr rl_pool_class RL_POOL_CLONE_MESH_INSTANCE = {"rl_clone_mesh_instance", 0x01491625, 1024, 1024};
constexpr rl_pool_class RL_POOL_CLONE_MESH_POOL = {"rl_clone_mesh_pool", 0x11235813, 4, 4};
constexpr rl_pool_class RL_POOL_MESH = {"rl_mesh", 0x1771352C, 300, 768};
constexpr rl_pool_class RL_POOL_MATERIAL_MAP = {"rl_material_map", 0xA55B00B5, 2048, 3072};
constexpr rl_pool_class RL_POOL_LAYERED_MATERIAL = {"rl_layered_material", 0x5CA1AB1E, 256, 256};
constexpr rl_pool_class RL_POOL_MORPH_CONTAINER = {"rl_morph_container", 0x3052C073, 100, 263};
constexpr rl_pool_class RL_POOL_MORPH_INSTANCE = {"rl_morph_instance", 0xBFFE1337, 100, 100};
constexpr rl_pool_class RL_POOL_DYNAMIC_MORPH_INSTANCE = {"rl_dynamic_morph_instance", 0x64738000, 100, 32};
constexpr rl_pool_class RL_POOL_CACHED_DYN_TEXTURE = {"rl_cached_dyn_texture", 0xABBA6473, 9, 9};
constexpr rl_pool_class RL_POOL_DESTROYABLE_MODEL_INSTANCE = {"rl_destroyable_model_instance", 0x7A6C541D, 1000, 2100};
constexpr rl_pool_class RL_POOL_DESTROYABLE_SHARED_BASE = {"rl_destroyable_model_instance_shared_base", 0x207F2A39,
                                                           1000, 2200};
constexpr rl_pool_class RL_POOL_RENDERABLE_PARTICLES = {"rl_renderable_particles", 0x53A86A0C, 2000, 1900};
constexpr rl_pool_class RL_POOL_FAMILY[] = {
    RL_POOL_MESH_INSTANCE,
    RL_POOL_SKIN_INSTANCE,
    RL_POOL_SKIRT_MESH_INSTANCE,
    RL_POOL_COMPOUND_MESH_INSTANCE,
    RL_POOL_DEFORMABLE_MESH_INSTANCE,
    RL_POOL_CLONE_MESH_INSTANCE,
    RL_POOL_CLONE_MESH_POOL,
    RL_POOL_MESH,
    RL_POOL_MATERIAL_MAP,
    RL_POOL_LAYERED_MATERIAL,
    RL_POOL_MORPH_CONTAINER,
    RL_POOL_MORPH_INSTANCE,
    RL_POOL_DYNAMIC_MORPH_INSTANCE,
    RL_POOL_CACHED_DYN_TEXTURE,
    RL_POOL_DESTROYABLE_MODEL_INSTANCE,
    RL_POOL_DESTROYABLE_SHARED_BASE,
    RL_POOL_RENDERABLE_PARTICLES,
};

class rl_object_pool {
 public:
  // A pool of `capacity` objects of `element_size` bytes (rounded up to 16). `describe` registers
  // its description with the factory, whose start-up then calls `init` with the factory pool, and
  // enters the class (name, tag, object size, capacity) in the factory's class registry.
  rl_object_pool(const char* name, uint32_t tag, uint32_t element_size, uint32_t capacity, bool describe);
  rl_object_pool(const rl_object_pool&) = delete;
  rl_object_pool& operator=(const rl_object_pool&) = delete;

  // Before `init` only (false with a reason afterwards).
  bool set_capacity(uint32_t capacity);
  // Takes the free stack, the slot states and the storage from the memory pool and stacks every
  // object in storage order. False with a reason when it does not fit; the pool then stays empty.
  bool init(mempool_base* memory);
  // Forgets the storage; the pool is empty until the next `init`.
  void reset();

  // Storage for one object, or null when the pool is empty.
  void* take();
  // Constructs T in a taken slot and writes the tag into it when T has one.
  template <typename T, typename... Args>
  T* make(Args&&... args) {
    void* storage = take();
    if (storage == nullptr) return nullptr;
    T* object = new (storage) T(std::forward<Args>(args)...);
    if constexpr (requires { object->tag; }) object->tag = tag_;
    return object;
  }
  // The class's release: queued as command 6 while deferred; otherwise the object is destroyed and
  // its slot stacked again. False with a reason for an object that is not out of this pool.
  bool give_back(rl_base_object* object);
  // The same without the deferral, for objects that only their owner walks (partition sectors,
  // which the render thread's own pruning gives back during its frame).
  bool give_back_now(rl_base_object* object);

  bool contains(const void* object) const;
  const char* name() const { return name_; }
  uint32_t tag() const { return tag_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t element_size() const { return element_size_; }
  // Objects on the free stack, and the fewest there ever were.
  uint32_t available() const { return top_; }
  uint32_t low_water() const { return low_water_; }
  bool counts_exhaustion() const { return count_exhaustion_; }
  // The class registry's entry (registered only for described pools).
  const rl_factory_class_desc& class_desc() const { return class_desc_; }

 private:
  enum slot_state : uint8_t { SLOT_FREE = 0, SLOT_OUT = 1, SLOT_RELEASE_QUEUED = 2 };

  // Slot of an object of the storage; -1 when the address is not one.
  int64_t slot_of(const void* object) const;

  const char* name_;
  uint32_t tag_;
  uint32_t element_size_;
  uint32_t capacity_;
  bool count_exhaustion_ = true;
  bool ready_ = false;
  void** stack_ = nullptr;
  uint8_t* states_ = nullptr;
  uint8_t* storage_ = nullptr;
  uint32_t top_ = 0;
  uint32_t low_water_ = 0;
  uint64_t storage_size_ = 0;
  const void* memory_block_ = nullptr;  // start of the memory pool `init` took from
  rl_pool_description description_;
  rl_factory_class_desc class_desc_;  // the class's entry in the factory's class registry
  rl_object_pool* next_described_ = nullptr;

  friend void rl_object_pools_setup(mempool* memory);
  friend void rl_object_pools_reset();
  friend void rl_object_pools_apply_render_world_capacities();
};

void rl_object_pools_reset();
void rl_object_pools_apply_render_world_capacities();

// The set-up of every described pool's description: builds, from the factory pool, each
// described pool not yet built from that block (the first description of a start-up builds all).
void rl_object_pools_setup(mempool* memory);

// Every described pool forgets its storage (the factory shut-down frees the block).
void rl_object_pools_reset();

// The render world's start-up, before the pools are built: every described pool of the family
// above (found by its tag) takes its render-world capacity.
void rl_object_pools_apply_render_world_capacities();

// The renderer's count of exhausted pools (0 without a renderer or metrics).
uint32_t rl_exhausted_pool_count();
