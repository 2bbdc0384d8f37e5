/*
 * Hands out fixed-size slots from one block of storage, with a stack of free pointers and a state
 * byte per slot. Described pools link themselves into a list when constructed; the set-up, reset
 * and capacity functions walk that list, and capacities must be set before the set-up builds the
 * pools. A slot goes from free to out in `take`, and back through `give_back`, which may first
 * park it as queued while render commands are deferred. Nothing here takes a lock, so callers must
 * keep uses of one pool apart.
 */
#include "render/resources/object_pool.h"

#include "base/message.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"

namespace {

constexpr uint32_t OBJECT_ALIGNMENT = 16;

// Head of the linked list of described pools. Its constant initialiser is in place before any pool
// constructor runs, so pools in other source files can link themselves during static
// initialisation.
rl_object_pool* g_described = nullptr;

// What a given-back slot holds until it is taken again: a second release through it is refused.
class rl_released_object final : public rl_base_object {
 public:
  void release() override { msg_set("A pooled renderer object was released twice; the second release is ignored."); }
};

// A slot must also hold the stub that replaces a destroyed object, hence the minimum; a size of 20
// becomes 32.
uint32_t rounded_size(uint32_t size) {
  uint32_t minimum = size < sizeof(rl_released_object) ? uint32_t(sizeof(rl_released_object)) : size;
  return (minimum + OBJECT_ALIGNMENT - 1) & ~(OBJECT_ALIGNMENT - 1);
}

void adjust_exhausted(int delta) {
  rl_renderer* renderer = rl_renderer::instance();
  if (renderer == nullptr || renderer->metrics == nullptr) return;
  // A delta of -1 becomes 0xFFFFFFFF, and the unsigned addition wraps round to a decrement.
  renderer->metrics->exhausted_pools += static_cast<uint32_t>(delta);
}

}  // namespace

rl_object_pool::rl_object_pool(const char* name, uint32_t tag, uint32_t element_size, uint32_t capacity, bool describe)
    : name_(name), tag_(tag), element_size_(rounded_size(element_size)), capacity_(capacity) {
  if (!describe) return;
  // The factory's 20 bytes per object on top of its size cover the free stack's pointer, the slot
  // state and, over the whole block, each pool's alignment.
  description_.element_size = element_size_;
  // The factory receives the addresses of members, so a described pool has to stay where it is for
  // as long as the factory may use them.
  description_.element_count = capacity_;
  description_.setup = rl_object_pools_setup;
  rl_pool_description_register(&description_);
  class_desc_.name = name_;
  class_desc_.debug_tag = tag_;
  class_desc_.record_size = static_cast<int32_t>(element_size_);
  class_desc_.pool_setup = rl_object_pools_setup;
  class_desc_.capacity = static_cast<int32_t>(capacity_);
  class_desc_.count_exhaustion = count_exhaustion_;
  rl_factory_register_class(&class_desc_);
  next_described_ = g_described;
  g_described = this;
}

bool rl_object_pool::set_capacity(uint32_t capacity) {
  if (ready_) {
    msg_set("The %s pool is built; its capacity can no longer change.", name_);
    return false;
  }
  capacity_ = capacity;
  // Both registered entries repeat the capacity and must change along with it.
  description_.element_count = capacity;
  class_desc_.capacity = static_cast<int32_t>(capacity);
  return true;
}

// Runs no destructors and returns nothing to the memory pool; objects still out are simply
// forgotten.
void rl_object_pool::reset() {
  ready_ = false;
  stack_ = nullptr;
  states_ = nullptr;
  storage_ = nullptr;
  top_ = low_water_ = 0;
  storage_size_ = 0;
  memory_block_ = nullptr;
}

bool rl_object_pool::init(mempool_base* memory) {
  reset();
  if (memory == nullptr) {
    msg_set("The %s pool has no memory to be built from.", name_);
    return false;
  }
  uint64_t storage_size = uint64_t(element_size_) * capacity_;
  // A capacity of zero still asks for a minimal piece, so a null answer can be read as lack of
  // room. Members are set only after all three requests succeed, which leaves a failed pool empty.
  auto** stack = static_cast<void**>(memory->allocate(sizeof(void*) * (capacity_ ? capacity_ : 1), alignof(void*)));
  auto* states = static_cast<uint8_t*>(memory->allocate(capacity_ ? capacity_ : 1, 1));
  auto* storage = static_cast<uint8_t*>(memory->allocate(storage_size ? storage_size : 1, OBJECT_ALIGNMENT));
  if (stack == nullptr || states == nullptr || storage == nullptr) {
    msg_set("No room for the %s pool (%u objects of %u bytes).", name_, capacity_, element_size_);
    return false;
  }
  stack_ = stack;
  states_ = states;
  storage_ = storage;
  storage_size_ = storage_size;
  // Stacked so that the first take gives the first object of the storage.
  for (uint32_t i = 0; i < capacity_; ++i) {
    states_[i] = SLOT_FREE;
    // With a capacity of 4, `stack_[0]` gets slot 3 and `stack_[3]` slot 0, which is popped first.
    stack_[i] = storage_ + uint64_t(element_size_) * (capacity_ - 1 - i);
  }
  top_ = low_water_ = capacity_;
  ready_ = true;
  class_desc_.item_list = stack_;
  return true;
}

int64_t rl_object_pool::slot_of(const void* object) const {
  if (!ready_ || object == nullptr) return -1;
  auto address = reinterpret_cast<uintptr_t>(object);
  auto base = reinterpret_cast<uintptr_t>(storage_);
  if (address < base || address - base >= storage_size_) return -1;
  // An address inside an object is refused: with 32-byte elements, base + 64 is slot 2 and base +
  // 40 is none. The `rl_base_object` part of a pooled class must therefore sit at the start of its
  // slot.
  if ((address - base) % element_size_ != 0) return -1;
  return static_cast<int64_t>((address - base) / element_size_);
}

bool rl_object_pool::contains(const void* object) const { return slot_of(object) >= 0; }

void* rl_object_pool::take() {
  // An unbuilt pool also has `top_` at 0, so this one test covers both cases and `ready_` only
  // picks the message.
  if (top_ == 0) {
    if (ready_)
      msg_set("All %u objects of the %s pool are in use.", capacity_, name_);
    else
      msg_set("The %s pool is not built.", name_);
    return nullptr;
  }
  void* object = stack_[--top_];
  if (top_ < low_water_) low_water_ = top_;
  states_[slot_of(object)] = SLOT_OUT;
  if (top_ == 0 && count_exhaustion_) adjust_exhausted(+1);
  return object;
}

bool rl_object_pool::give_back(rl_base_object* object) {
  int64_t slot = slot_of(object);
  if (slot < 0) {
    msg_set("The object given back is not one of the %s pool.", name_);
    return false;
  }
  uint8_t& state = states_[slot];
  // A queued slot is refused only while deferral lasts; afterwards it passes, so the postponed
  // release can go through.
  if (state == SLOT_FREE || (state == SLOT_RELEASE_QUEUED && rl_render_commands_deferred())) {
    msg_set("An object of the %s pool was given back twice; the second give-back is refused.", name_);
    return false;
  }
  if (rl_render_commands_deferred()) {
    // Until the release is carried out the object is not destroyed and its slot stays off the
    // stack, so `available` does not rise yet.
    state = SLOT_RELEASE_QUEUED;
    rl_queue_render_command(RL_CMD_RELEASE_OBJECT, reinterpret_cast<uintptr_t>(object));
    return true;
  }
  return give_back_now(object);
}

bool rl_object_pool::give_back_now(rl_base_object* object) {
  int64_t slot = slot_of(object);
  if (slot < 0 || states_[slot] == SLOT_FREE) {
    msg_set("The object given back is not out of the %s pool.", name_);
    return false;
  }
  // Destroyed first: a destructor that gives back further objects of this pool (a sector's
  // children) refills the stack before the exhaustion count is looked at.
  object->~rl_base_object();
  new (object) rl_released_object();
  states_[slot] = SLOT_FREE;
  // If a parent and its child fill a pool of two, the child's give-back inside the destructor
  // lowers the count and stacks one slot; the parent then sees `top_` at 1 and does not lower it
  // again.
  if (top_ == 0 && count_exhaustion_) adjust_exhausted(-1);
  if (top_ < capacity_) stack_[top_++] = object;
  return true;
}

void rl_object_pools_setup(mempool* memory) {
  if (memory == nullptr) return;
  for (rl_object_pool* pool = g_described; pool != nullptr; pool = pool->next_described_) {
    // Each description calls this function, so pools already built from this block are skipped,
    // while one that failed is tried again.
    if (pool->ready_ && pool->memory_block_ == memory->start()) continue;
    // Recorded after `init`, whose reset clears the field.
    if (pool->init(memory)) pool->memory_block_ = memory->start();
  }
}

void rl_object_pools_reset() {
  for (rl_object_pool* pool = g_described; pool != nullptr; pool = pool->next_described_) pool->reset();
}

void rl_object_pools_apply_render_world_capacities() {
  for (rl_object_pool* pool = g_described; pool != nullptr; pool = pool->next_described_) {
    for (const rl_pool_class& family : RL_POOL_FAMILY) {
      // A pool whose tag is not in the family keeps its capacity, and one already built refuses
      // the change with a message.
      if (family.tag == pool->tag()) pool->set_capacity(family.render_world_capacity);
    }
  }
}

uint32_t rl_exhausted_pool_count() {
  rl_renderer* renderer = rl_renderer::instance();
  return renderer != nullptr && renderer->metrics != nullptr ? renderer->metrics->exhausted_pools : 0;
}
