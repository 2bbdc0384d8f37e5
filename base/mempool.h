#pragma once
// Memory pools over fixed blocks. Every pool has a fixed size and refuses (null) when full; none grows.
// A pool allocates by bumping an offset; a mark is that offset and releasing to it frees everything
// allocated after it.

#include <atomic>
#include <cstddef>
#include <cstdint>

constexpr size_t MEMPOOL_NAME_SIZE = 32;
constexpr uint32_t MEMPOOL_FLAG_PARTNER = 0x40;  // a split pool's embedded partner is in use

class mempool_base {
 public:
  explicit mempool_base(const char* name = nullptr);
  virtual ~mempool_base() = default;
  mempool_base(const mempool_base&) = delete;
  mempool_base& operator=(const mempool_base&) = delete;

  // A block of `size` bytes aligned to `alignment` (0: the pool's default), or null.
  virtual void* allocate(size_t size, size_t alignment = 0) = 0;
  virtual size_t get_mark() const = 0;
  virtual void release_to_mark(size_t mark) = 0;
  virtual void reset() = 0;
  // The partner pool of a split pool; null for the others.
  virtual mempool_base* partner() { return nullptr; }

  // While locked every allocation fails. Unlocking needs the owner (or a pool without owner).
  void lock() { locked_ = true; }
  bool unlock();
  bool is_locked() const { return locked_; }
  // Thread allowed to use the pool (0: any).
  void set_owner(uint64_t thread_id) { owner_ = thread_id; }
  uint64_t owner() const { return owner_; }
  // False (with a reason) when locked or when the caller is not the owner.
  bool usable() const;
  const char* name() const { return name_; }
  void set_name(const char* name);

 private:
  char name_[MEMPOOL_NAME_SIZE] = {};
  bool locked_ = false;
  uint64_t owner_ = 0;
};

// Rounds `value` up to a multiple of `alignment` (a power of two; 0 and 1 leave it).
inline uintptr_t align_up(uintptr_t value, size_t alignment) {
  return alignment > 1 ? (value + alignment - 1) & ~(uintptr_t)(alignment - 1) : value;
}

// Bump allocation over a block the pool does not own; never frees singly.
class static_mempool_base : public mempool_base {
 public:
  static_mempool_base() = default;
  static_mempool_base(void* buffer, size_t size, const char* name, size_t alignment = 1);

  void* allocate(size_t size, size_t alignment = 0) override;
  bool can_allocate(size_t size, size_t alignment = 0) const;
  size_t get_mark() const override { return used_; }
  void release_to_mark(size_t mark) override;
  void reset() override { used_ = 0; }

  size_t size() const { return size_; }
  size_t used() const { return used_; }
  size_t available() const { return size_ - used_; }
  uint8_t* start() const { return base_; }
  bool contains(const void* address) const;

 protected:
  void set_block(void* buffer, size_t size, size_t alignment);

 private:
  // Offset of an aligned block of `size` bytes, or SIZE_MAX when it does not fit.
  size_t fit(size_t size, size_t alignment) const;

  uint8_t* base_ = nullptr;
  size_t size_ = 0;
  size_t used_ = 0;
  size_t alignment_ = 1;
};

// The named pool laid over a caller's block. Destroying or re-attaching detaches without freeing.
class mempool : public static_mempool_base {
 public:
  mempool() = default;
  mempool(void* buffer, size_t size, const char* name, size_t alignment = 1, uint32_t flags = 0);

  void attach(void* buffer, size_t size, const char* name, size_t alignment = 1, uint32_t flags = 0);
  uint32_t flags() const { return flags_; }

 protected:
  uint32_t flags_ = 0;
};

// A mempool with its own inline buffer.
template <size_t SIZE>
class fixed_mempool : public mempool {
 public:
  explicit fixed_mempool(const char* name, size_t alignment = 1) : mempool(storage_, SIZE, name, alignment) {}

 private:
  alignas(16) uint8_t storage_[SIZE];
};

// A pool that owns its block: taken from the general heap by `create` and given back by `destroy`
// (or the destructor). The size stays fixed.
class dynamic_mempool : public static_mempool_base {
 public:
  dynamic_mempool() = default;
  ~dynamic_mempool() override { destroy(); }
  // The block is `size` bytes aligned to `alignment`; false (pool empty) when it cannot be had.
  bool create(size_t size, const char* name, size_t alignment = 16);
  void destroy();
};

// A start-up pool: a dynamic pool created once with its size.
class static_mempool : public dynamic_mempool {
 public:
  static_mempool(size_t size, const char* name, size_t alignment = 16) { create(size, name, alignment); }
};

// The frame's lock-free pool: one atomic add per allocation. Sizes are rounded up to the alignment, so
// blocks are aligned from the buffer start. Once a request overflows, the offset stays past the end
// and every later request fails too, until reset.
class async_mempool : public mempool_base {
 public:
  async_mempool(void* buffer, size_t size, const char* name, size_t alignment = 4);

  void* allocate(size_t size, size_t alignment = 0) override;
  size_t get_mark() const override { return used_.load(); }
  void release_to_mark(size_t mark) override { used_.store(mark); }
  void reset() override { used_.store(0); }
  bool failed() const { return used_.load() > size_; }

 private:
  uint8_t* base_;
  size_t size_;
  size_t alignment_;
  std::atomic<size_t> used_{0};
};

// A pool with a partner (the CPU and GPU halves). Without a partner buffer the partner stays unused.
class zvk_split_mempool : public mempool {
 public:
  zvk_split_mempool() = default;
  // A null buffer with size 0 keeps the name registered without memory.
  void attach_split(const char* name, void* buffer, size_t size, void* partner_buffer, size_t partner_size,
                    size_t alignment = 1, uint32_t flags = 0);
  mempool_base* partner() override { return has_partner() ? &partner_ : nullptr; }
  bool has_partner() const { return (flags_ & MEMPOOL_FLAG_PARTNER) != 0; }
  // SIZE_MAX without a partner.
  size_t get_partner_mark() const;
  // Does nothing without a partner.
  void release_partner_to_mark(size_t mark);

 private:
  mempool partner_;
};

// Resets a split pool and its partner.
void mempool_reset_both(zvk_split_mempool* pool);

// A saved position of a pool (and of its partner); releasing frees what was allocated after it.
struct mempool_mark {
  mempool_base* pool = nullptr;
  size_t mark = 0;
  size_t partner_mark = 0;
};

// Null `pool` marks the calling thread's scratch pool.
void mempool_mark_init(mempool_mark* mark, mempool_base* pool);
void mempool_mark_release(mempool_mark* mark);
