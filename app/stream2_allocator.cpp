/*
 * Gives out CPU and GPU blocks in pairs from three sources: the heap, slots carved once and then
 * reused, and memory pools that are rewound when a pair is freed. A caller asks allocate_pair for
 * both sides and later passes the same pointers to free_pair, which finds the slot by comparing
 * addresses, so no handle is kept. The slot allocator draws its memory from another allocator, by
 * default the shared heap one, and must be initialised before it can serve a pair. The pool
 * allocator needs set_slot first and borrows its pools without owning them. Nothing here takes a
 * lock.
 */
#include "app/stream2_allocator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/mempool.h"
#include "base/message.h"

namespace {

// Zero is refused; for other values, clearing the lowest set bit must leave nothing: 16 & 15 is 0,
// while 24 & 23 is 16.
bool power_of_two(size_t value) { return value && (value & (value - 1)) == 0; }

// Aligned heap block; null for size 0 or when the heap refuses.
void* heap_block(size_t size, size_t align) {
  if (size == 0) return nullptr;
  // posix_memalign accepts only powers of two that are multiples of the pointer size, so small
  // alignments, 0 included, are raised first.
  if (align < sizeof(void*)) align = sizeof(void*);
  void* block = nullptr;
  return power_of_two(align) && posix_memalign(&block, align, size) == 0 ? block : nullptr;
}

}  // namespace

void* stream2_allocator::allocate(size_t size, size_t align) {
  void* cpu = nullptr;
  void* gpu = nullptr;
  // Size 0 becomes 1 because a pair with both sides empty succeeds with null pointers, which would
  // look like failure to the caller of this function.
  return allocate_pair(size ? size : 1, align, &cpu, 0, 1, &gpu, "block") ? cpu : nullptr;
}

// A fixed figure, not a measurement of the heap; can_allocate uses it as the ceiling for each
// side.
size_t stream2_system_allocator::free_space() const { return INT32_MAX; }
size_t stream2_system_allocator::largest_free_block() const { return INT32_MAX; }

bool stream2_system_allocator::allocate_pair(size_t cpu_size, size_t cpu_align, void** out_cpu, size_t gpu_size,
                                             size_t gpu_align, void** out_gpu, const char* name) {
  *out_cpu = allocate(cpu_size, cpu_align);
  *out_gpu = allocate(gpu_size, gpu_align);
  // Null means failure only for a side that asked for bytes; a side of size 0 is null by design.
  if ((cpu_size && !*out_cpu) || (gpu_size && !*out_gpu)) {
    // One side may have succeeded, so both go back; free ignores the null one and the block count
    // stays balanced.
    free_pair(*out_cpu, *out_gpu);
    *out_cpu = *out_gpu = nullptr;
    msg_set("%s: cannot allocate %zu + %zu bytes", name ? name : "stream block", cpu_size, gpu_size);
    return false;
  }
  return true;
}

void* stream2_system_allocator::allocate(size_t size, size_t align) {
  void* block = heap_block(size, align);
  if (block) ++blocks_;
  return block;
}

void stream2_system_allocator::free_pair(void* cpu, void* gpu) {
  free(cpu);
  free(gpu);
}

void stream2_system_allocator::free(void* block) {
  if (!block) return;
  std::free(block);
  --blocks_;
}

stream2_system_allocator* stream2_system_allocator_get() {
  static stream2_system_allocator allocator;
  return &allocator;
}

// Any earlier slots are given back first, so blocks still held from a previous init become
// invalid. A failure part way leaves the allocator with no slots.
bool stream2_slot_allocator::init(size_t cpu_align, size_t gpu_align, stream2_allocator* source,
                                  const stream2_slot_class* classes, int class_count, const char* name) {
  destroy();
  snprintf(name_, sizeof name_, "%s", name ? name : "slot allocator");
  if (!power_of_two(cpu_align) || !power_of_two(gpu_align) || class_count <= 0 ||
      class_count > STREAM2_SLOT_CLASS_COUNT) {
    msg_set("%s: bad alignments or slot classes", name_);
    return false;
  }
  cpu_align_ = cpu_align;
  gpu_align_ = gpu_align;
  source_ = source ? source : stream2_system_allocator_get();
  for (int c = 0; c < class_count; ++c) {
    for (uint32_t i = 0; i < classes[c].count; ++i) {
      if (count_ == STREAM2_MAX_SLOTS) {
        destroy();
        msg_set("%s: more than %d slots", name_, STREAM2_MAX_SLOTS);
        return false;
      }
      slot& s = slots_[count_];
      s = slot{};
      s.cpu_size = classes[c].cpu_size;
      s.gpu_size = classes[c].gpu_size;
      // The slot is counted only after its pair is obtained, so destroy on this failure path
      // returns just the complete slots to the source.
      if (!source_->allocate_pair(s.cpu_size, cpu_align, &s.cpu, s.gpu_size, gpu_align, &s.gpu, name_)) {
        destroy();
        msg_set("%s: cannot carve slot %d", name_, count_);
        return false;
      }
      ++count_;
    }
  }
  return true;
}

// Returns slots in use as well as free ones to the source; pointers still held by callers are dead
// afterwards.
void stream2_slot_allocator::destroy() {
  for (int i = 0; i < count_; ++i) source_->free_pair(slots_[i].cpu, slots_[i].gpu);
  count_ = 0;
  used_ = 0;
}

// Picks the free slot with the smallest combined size that holds both sides; on a tie the lower
// index wins. For a request of 70 + 50, slots of 100 + 50 and 80 + 60 both fit, and the second is
// chosen because 140 is less than 150.
int stream2_slot_allocator::find_free(size_t cpu_size, size_t cpu_align, size_t gpu_size, size_t gpu_align) const {
  if (cpu_align > cpu_align_ || gpu_align > gpu_align_) return -1;
  int best = -1;
  for (int i = 0; i < count_; ++i) {
    const slot& s = slots_[i];
    if (s.used || s.cpu_size < cpu_size || s.gpu_size < gpu_size) continue;
    if (best < 0 || uint64_t{s.cpu_size} + s.gpu_size < uint64_t{slots_[best].cpu_size} + slots_[best].gpu_size)
      best = i;
  }
  return best;
}

int stream2_slot_allocator::find_block(const void* block) const {
  // The null test matters because a slot whose class has no GPU bytes stores a null GPU pointer,
  // which a null block would match.
  for (int i = 0; block && i < count_; ++i) {
    if (slots_[i].used && (slots_[i].cpu == block || slots_[i].gpu == block)) return i;
  }
  return -1;
}

bool stream2_slot_allocator::can_allocate(size_t cpu_size, size_t gpu_size) const {
  for (int i = 0; i < count_; ++i) {
    // Slots in use count too: the question is whether one could fit once released, not whether one
    // is free.
    if (slots_[i].cpu_size >= cpu_size && slots_[i].gpu_size >= gpu_size) return true;
  }
  return false;
}

bool stream2_slot_allocator::can_allocate_now(size_t cpu_size, size_t gpu_size) const {
  // Alignment 1 passes the alignment test, so only the sizes decide.
  return find_free(cpu_size, 1, gpu_size, 1) >= 0;
}

size_t stream2_slot_allocator::free_space() const {
  size_t total = 0;
  // Widened before the addition so that two large 32-bit sizes do not wrap.
  for (int i = 0; i < count_; ++i) total += slots_[i].used ? 0 : size_t{slots_[i].cpu_size} + slots_[i].gpu_size;
  return total;
}

size_t stream2_slot_allocator::largest_free_block() const {
  size_t largest = 0;
  for (int i = 0; i < count_; ++i) {
    // Only the CPU side is considered.
    if (!slots_[i].used && slots_[i].cpu_size > largest) largest = slots_[i].cpu_size;
  }
  return largest;
}

bool stream2_slot_allocator::allocate_pair(size_t cpu_size, size_t cpu_align, void** out_cpu, size_t gpu_size,
                                           size_t gpu_align, void** out_gpu, const char* name) {
  *out_cpu = *out_gpu = nullptr;
  // An empty request succeeds without taking a slot. Freeing its two nulls later finds no slot, so
  // the used count stays right.
  if (cpu_size == 0 && gpu_size == 0) return true;
  int i = find_free(cpu_size, cpu_align, gpu_size, gpu_align);
  if (i < 0) {
    msg_set("%s: no free slot for %s (%zu + %zu bytes)", name_, name ? name : "block", cpu_size, gpu_size);
    return false;
  }
  slot& s = slots_[i];
  s.used = true;
  snprintf(s.owner, sizeof s.owner, "%s", name ? name : "");
  ++used_;
  // A side the caller does not want still identifies the slot through the other side.
  *out_cpu = cpu_size ? s.cpu : nullptr;
  *out_gpu = gpu_size ? s.gpu : nullptr;
  return true;
}

void stream2_slot_allocator::free_pair(void* cpu, void* gpu) {
  // One pointer is enough, as both sides belong to the same slot. The memory stays carved for the
  // next pair, and a block not found in a used slot is ignored.
  int i = find_block(cpu ? cpu : gpu);
  if (i < 0) return;
  slots_[i].used = false;
  slots_[i].owner[0] = 0;
  --used_;
}

void stream2_slot_allocator::walk_slots(stream2_slot_visitor visit, void* context) const {
  for (int i = 0; i < count_; ++i)
    visit(i, slots_[i].used, slots_[i].cpu_size, slots_[i].gpu_size, slots_[i].owner, context);
}

bool stream2_mempool_allocator::set_slot(int slot, static_mempool_base* cpu_pool, static_mempool_base* gpu_pool) {
  // A busy slot cannot be given new pools, since its marks belong to the old ones.
  if (slot < 0 || slot >= STREAM2_POOL_SLOTS || !cpu_pool || slots_[slot].used) {
    msg_set("stream pool allocator: bad or busy slot %d", slot);
    return false;
  }
  slots_[slot] = pool_slot{};
  slots_[slot].cpu_pool = cpu_pool;
  slots_[slot].gpu_pool = gpu_pool ? gpu_pool : cpu_pool;
  return true;
}

void stream2_mempool_allocator::destroy() {
  for (pool_slot& s : slots_) {
    // Rewinds the pools before the slot forgets them; set_slot is needed again before further use.
    if (s.used) free_pair(s.cpu, s.gpu);
    s = pool_slot{};
  }
}

bool stream2_mempool_allocator::fits(const pool_slot& s, size_t cpu_size, size_t gpu_size) {
  if (!s.cpu_pool) return false;
  // A used slot is measured from its mark, as if its pair were already freed. With a pool of 1000
  // bytes, a mark at 200 and 700 in use, the room is 800, not 300.
  size_t cpu_room = s.cpu_pool->size() - (s.used ? s.cpu_mark : s.cpu_pool->used());
  size_t gpu_room = s.gpu_pool->size() - (s.used ? s.gpu_mark : s.gpu_pool->used());
  // With one shared pool both sides come out of the same room, so their sum must fit.
  if (s.cpu_pool == s.gpu_pool) return cpu_size + gpu_size <= cpu_room;
  return cpu_size <= cpu_room && gpu_size <= gpu_room;
}

bool stream2_mempool_allocator::can_allocate(size_t cpu_size, size_t gpu_size) const {
  for (const pool_slot& s : slots_) {
    if (fits(s, cpu_size, gpu_size)) return true;
  }
  return false;
}

bool stream2_mempool_allocator::can_allocate_now(size_t cpu_size, size_t gpu_size) const {
  for (const pool_slot& s : slots_) {
    if (!s.used && fits(s, cpu_size, gpu_size)) return true;
  }
  return false;
}

size_t stream2_mempool_allocator::free_space() const {
  size_t total = 0;
  for (const pool_slot& s : slots_) total += s.cpu_pool && !s.used ? s.cpu_pool->available() : 0;
  return total;
}

size_t stream2_mempool_allocator::largest_free_block() const {
  size_t largest = 0;
  for (const pool_slot& s : slots_) {
    if (s.cpu_pool && !s.used && s.cpu_pool->available() > largest) largest = s.cpu_pool->available();
  }
  return largest;
}

bool stream2_mempool_allocator::allocate_pair(size_t cpu_size, size_t cpu_align, void** out_cpu, size_t gpu_size,
                                              size_t gpu_align, void** out_gpu, const char* name) {
  *out_cpu = *out_gpu = nullptr;
  if (cpu_size == 0 && gpu_size == 0) return true;
  for (pool_slot& s : slots_) {
    if (s.used || !s.cpu_pool) continue;
    // Both marks are taken before either allocation. When the pools are the same, the two marks
    // are equal and rewinding to either drops both blocks.
    s.cpu_mark = s.cpu_pool->get_mark();
    s.gpu_mark = s.gpu_pool->get_mark();
    void* cpu = cpu_size ? s.cpu_pool->allocate(cpu_size, cpu_align) : nullptr;
    void* gpu = gpu_size ? s.gpu_pool->allocate(gpu_size, gpu_align) : nullptr;
    if ((cpu_size && !cpu) || (gpu_size && !gpu)) {
      // A half-filled slot is rewound to its starting point before the next slot is tried.
      s.gpu_pool->release_to_mark(s.gpu_mark);
      s.cpu_pool->release_to_mark(s.cpu_mark);
      continue;
    }
    s.used = true;
    s.cpu = cpu;
    s.gpu = gpu;
    s.cpu_size = cpu_size;
    s.gpu_size = gpu_size;
    *out_cpu = cpu;
    *out_gpu = gpu;
    return true;
  }
  msg_set("stream pool allocator: no pool slot holds %s (%zu + %zu bytes)", name ? name : "block", cpu_size, gpu_size);
  return false;
}

void stream2_mempool_allocator::free_pair(void* cpu, void* gpu) {
  for (pool_slot& s : slots_) {
    // Either pointer identifies the slot, but nulls are skipped so that an absent side does not
    // match another slot's absent side.
    if (!s.used || !((cpu && cpu == s.cpu) || (gpu && gpu == s.gpu))) continue;
    // Rewinding also discards whatever else was taken from these pools after the pair, so such
    // memory must no longer be in use.
    s.gpu_pool->release_to_mark(s.gpu_mark);
    s.cpu_pool->release_to_mark(s.cpu_mark);
    s.used = false;
    s.cpu = s.gpu = nullptr;
    return;
  }
}

void stream2_mempool_allocator::walk_slots(stream2_slot_visitor visit, void* context) const {
  for (int i = 0; i < STREAM2_POOL_SLOTS; ++i) {
    const pool_slot& s = slots_[i];
    // Slots without a pool are skipped, and the name passed on is the CPU pool's, not that of the
    // container held.
    if (s.cpu_pool) visit(i, s.used, s.cpu_size, s.gpu_size, s.cpu_pool->name(), context);
  }
}

bool stream2_mempool_allocator::idle() const {
  for (const pool_slot& s : slots_) {
    if (s.used) return false;
  }
  return true;
}
