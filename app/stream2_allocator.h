#pragma once
// Memory for streamed containers: each container takes one CPU-side and one GPU-side block. The
// slot allocator hands out fixed slots carved up front (a full pool refuses); the system allocator
// takes aligned heap blocks.
#include <cstddef>
#include <cstdint>

class static_mempool_base;

using stream2_slot_visitor = void (*)(int slot, bool used, size_t cpu_size, size_t gpu_size, const char* name,
                                      void* context);

class stream2_allocator {
 public:
  virtual ~stream2_allocator() = default;
  virtual void destroy() = 0;
  // Whether a pair of this size could ever be had (false: waiting will not help).
  virtual bool can_allocate(size_t cpu_size, size_t gpu_size) const = 0;
  // Whether a pair of this size can be had now.
  virtual bool can_allocate_now(size_t cpu_size, size_t gpu_size) const = 0;
  virtual size_t free_space() const = 0;
  virtual size_t largest_free_block() const = 0;
  // Both blocks or neither; false with a reason. A side of size 0 comes back null.
  virtual bool allocate_pair(size_t cpu_size, size_t cpu_align, void** out_cpu, size_t gpu_size, size_t gpu_align,
                             void** out_gpu, const char* name) = 0;
  // A single block: by default the CPU side of a pair with no GPU side.
  virtual void* allocate(size_t size, size_t align);
  virtual void free_pair(void* cpu, void* gpu) = 0;
  virtual void free(void* block) { free_pair(block, nullptr); }
  virtual void walk_slots(stream2_slot_visitor visit, void* context) const = 0;
  // True while nothing is handed out.
  virtual bool idle() const = 0;
};

// Heap blocks; never refuses for want of space, but no block exceeds largest_free_block().
class stream2_system_allocator final : public stream2_allocator {
 public:
  ~stream2_system_allocator() override { destroy(); }
  void destroy() override {}
  bool can_allocate(size_t cpu_size, size_t gpu_size) const override {
    return cpu_size <= largest_free_block() && gpu_size <= largest_free_block();
  }
  bool can_allocate_now(size_t, size_t) const override { return true; }
  size_t free_space() const override;
  size_t largest_free_block() const override;
  bool allocate_pair(size_t cpu_size, size_t cpu_align, void** out_cpu, size_t gpu_size, size_t gpu_align,
                     void** out_gpu, const char* name) override;
  void* allocate(size_t size, size_t align) override;
  void free_pair(void* cpu, void* gpu) override;
  void free(void* block) override;
  void walk_slots(stream2_slot_visitor, void*) const override {}
  bool idle() const override { return blocks_ == 0; }
  int blocks() const { return blocks_; }

 private:
  int blocks_ = 0;
};

// The program-wide heap allocator.
stream2_system_allocator* stream2_system_allocator_get();

// One class of slots: `count` slots, each with `cpu_size` CPU bytes and `gpu_size` GPU bytes.
struct stream2_slot_class {
  uint32_t cpu_size;
  uint32_t gpu_size;
  uint32_t count;
};

constexpr int STREAM2_SLOT_CLASS_COUNT = 8;
constexpr int STREAM2_MAX_SLOTS = 256;

class stream2_slot_allocator final : public stream2_allocator {
 public:
  ~stream2_slot_allocator() override { destroy(); }
  // Carves every slot from `source` (the system allocator when null), blocks aligned to
  // `cpu_align` / `gpu_align`. False with a reason when the classes are bad or the memory cannot be had.
  bool init(size_t cpu_align, size_t gpu_align, stream2_allocator* source, const stream2_slot_class* classes,
            int class_count, const char* name);
  void destroy() override;
  bool can_allocate(size_t cpu_size, size_t gpu_size) const override;
  bool can_allocate_now(size_t cpu_size, size_t gpu_size) const override;
  size_t free_space() const override;
  size_t largest_free_block() const override;
  bool allocate_pair(size_t cpu_size, size_t cpu_align, void** out_cpu, size_t gpu_size, size_t gpu_align,
                     void** out_gpu, const char* name) override;
  void free_pair(void* cpu, void* gpu) override;
  void walk_slots(stream2_slot_visitor visit, void* context) const override;
  bool idle() const override { return used_ == 0; }
  int slots_used() const { return used_; }
  int slot_count() const { return count_; }

 private:
  struct slot {
    void* cpu;
    void* gpu;
    uint32_t cpu_size;
    uint32_t gpu_size;
    bool used;
    char owner[64];
  };
  int find_free(size_t cpu_size, size_t cpu_align, size_t gpu_size, size_t gpu_align) const;
  int find_block(const void* block) const;

  slot slots_[STREAM2_MAX_SLOTS] = {};
  int count_ = 0;
  int used_ = 0;
  size_t cpu_align_ = 1;
  size_t gpu_align_ = 1;
  stream2_allocator* source_ = nullptr;
  char name_[64] = {};
};

// Containers loaded straight into memory pools: each pool slot holds one container at a time, its
// CPU block from one pool and its GPU block from a second pool (the first again when none is given).
// Freeing a pair gives the slot's pools back to where they stood before it.
constexpr int STREAM2_POOL_SLOTS = 2;

class stream2_mempool_allocator final : public stream2_allocator {
 public:
  // False when the slot number is out of range or the CPU pool is missing.
  bool set_slot(int slot, static_mempool_base* cpu_pool, static_mempool_base* gpu_pool);
  void destroy() override;
  bool can_allocate(size_t cpu_size, size_t gpu_size) const override;
  bool can_allocate_now(size_t cpu_size, size_t gpu_size) const override;
  size_t free_space() const override;
  size_t largest_free_block() const override;
  bool allocate_pair(size_t cpu_size, size_t cpu_align, void** out_cpu, size_t gpu_size, size_t gpu_align,
                     void** out_gpu, const char* name) override;
  void free_pair(void* cpu, void* gpu) override;
  void walk_slots(stream2_slot_visitor visit, void* context) const override;
  bool idle() const override;

 private:
  struct pool_slot {
    static_mempool_base* cpu_pool = nullptr;
    static_mempool_base* gpu_pool = nullptr;
    size_t cpu_mark = 0, gpu_mark = 0;
    void* cpu = nullptr;
    void* gpu = nullptr;
    bool used = false;
    size_t cpu_size = 0, gpu_size = 0;
  };
  // Whether the slot's pools, emptied back to the slot's start, could hold the pair.
  static bool fits(const pool_slot& s, size_t cpu_size, size_t gpu_size);

  pool_slot slots_[STREAM2_POOL_SLOTS];
};
