#pragma once
// Pools of N equal records that any thread may use: a record array, a link array of 16-bit
// (previous, next) pairs and a state byte per record (0xff free, else the id of the used list holding
// it). Taking moves the first free record to the end of a used list; freeing moves it back to the
// end of the free list. Iteration runs in allocation order. A short lock covers only the list
// updates: the construct and release callbacks run outside it, while the record is in no list, so
// they may use the pool themselves.

#include <cstddef>
#include <cstdint>

#include "base/index_list.h"
#include "base/sync.h"

class mempool_base;

constexpr uint8_t LOCKED_POOL_FREE = 0xff;
constexpr uint8_t LOCKED_POOL_MOVING = 0xfe;  // between lists while a callback runs
constexpr int LOCKED_POOL_LIST_MAX = 8;

using locked_pool_callback = void (*)(void* record);

class locked_pool {
 public:
  locked_pool() = default;
  locked_pool(const locked_pool&) = delete;
  locked_pool& operator=(const locked_pool&) = delete;

  // Lays the pool over caller storage: `count` records of `record_size` bytes, `count` links and
  // `count` state bytes. Every record is released into the free list. False for bad sizes.
  bool attach(void* records, index_link* links, uint8_t* states, size_t record_size, uint16_t count, const char* name,
              locked_pool_callback construct = nullptr, locked_pool_callback release = nullptr);
  // Carves records, links and state bytes, in that order, from `pool`.
  bool create_in(mempool_base* pool, size_t record_size, uint16_t count, const char* name,
                 locked_pool_callback construct = nullptr, locked_pool_callback release = nullptr);

  // The first free record, now at the end of used list `list`; null when none is free.
  void* take(int list = 0);
  // Returns the record to the free list and answers the record that followed it in its used list,
  // null at the end. A record already free is left alone and pointers that are not records are
  // refused (both null).
  void* free(void* record);

  // Moves a used record to the end of used list `list`; false for a free record or a bad list.
  bool move(void* record, int list);

  // Used records of `list` in allocation order.
  void* first(int list = 0);
  void* next(void* record);
  uint16_t used_count(int list = 0) const { return used_[list].count; }
  uint16_t free_count() const { return free_.count; }
  uint16_t capacity() const { return count_; }
  // Index of a record of this pool, -1 for anything else.
  int index_of(const void* record) const;
  void* record(uint16_t index) const { return records_ + index * record_size_; }
  bool is_used(const void* record) const;
  // The used list holding the record, -1 when it is free, moving or outside the pool.
  int list_of(const void* record) const;
  const char* name() const { return name_; }

 private:
  void* next_locked(uint16_t index);

  mutable short_lock lock_;
  uint8_t* records_ = nullptr;
  index_link* links_ = nullptr;
  uint8_t* states_ = nullptr;
  size_t record_size_ = 0;
  uint16_t count_ = 0;
  index_list free_;
  index_list used_[LOCKED_POOL_LIST_MAX];
  locked_pool_callback construct_ = nullptr;
  locked_pool_callback release_ = nullptr;
  char name_[32] = {};
};

// The record in slot `index` when it is in use, else null (also for an index outside the pool).
void* pool_item_if_used(const locked_pool* pool, int index);

// A locked pool of N records of T with its own storage.
template <typename T, uint16_t N>
class locked_pool_of : public locked_pool {
 public:
  explicit locked_pool_of(const char* name, locked_pool_callback construct = nullptr,
                          locked_pool_callback release = nullptr) {
    attach(records_, links_, states_, sizeof(T), N, name, construct, release);
  }
  T* take(int list = 0) { return static_cast<T*>(locked_pool::take(list)); }
  T* free(T* record) { return static_cast<T*>(locked_pool::free(record)); }
  bool move(T* record, int list) { return locked_pool::move(record, list); }
  T* first(int list = 0) { return static_cast<T*>(locked_pool::first(list)); }
  T* next(T* record) { return static_cast<T*>(locked_pool::next(record)); }

 private:
  T records_[N];
  index_link links_[N];
  uint8_t states_[N];
};
