#pragma once
// The pool of one object class: raw storage for N objects of T under a locked pool (records,
// then 16-bit link pairs, then state bytes). Objects are constructed when taken and destroyed
// when given back; giving back anything that is not a used record of the pool does nothing.

#include <cstdint>
#include <memory>
#include <new>

#include "base/locked_pool.h"
#include "base/message.h"
#include "world/object.h"

template <typename T, uint16_t N>
class object_class_pool {
 public:
  explicit object_class_pool(const char* name) : name_(name) {
    pool_.attach(storage_, links_, states_, sizeof(T), N, name);
  }
  object_class_pool(const object_class_pool&) = delete;
  object_class_pool& operator=(const object_class_pool&) = delete;

  T* take() {
    void* slot = pool_.take();
    return slot ? new (slot) T() : nullptr;
  }
  void give_back(object* obj) {
    if (!pool_.is_used(obj)) return;
    obj->~object();
    pool_.free(obj);
  }
  const locked_pool& pool() const { return pool_; }
  locked_pool& pool() { return pool_; }

  // Lays the pool over room for `count` objects: N in its own storage, any other count in storage
  // taken from the heap (a benchmark's larger fleet; the game keeps N). Only while no object is
  // taken; false, with a reason, otherwise or when the room cannot be had (the pool is unchanged).
  bool set_capacity(uint16_t count) {
    if (pool_.used_count() != 0) {
      msg_set("object pool \"%s\": %d objects taken, its capacity stays", name_, pool_.used_count());
      return false;
    }
    if (count == N) {
      pool_.attach(storage_, links_, states_, sizeof(T), N, name_);
      wide_ = {};
      return true;
    }
    wide_storage wide;
    if (count != 0 && count != INDEX_NONE) {
      wide.records.reset(new (std::nothrow) record[count]);
      wide.links.reset(new (std::nothrow) index_link[count]);
      wide.states.reset(new (std::nothrow) uint8_t[count]);
    }
    if (!wide.records || !wide.links || !wide.states) {
      msg_set("object pool \"%s\": no room for %d objects", name_, count);
      return false;
    }
    pool_.attach(wide.records.get(), wide.links.get(), wide.states.get(), sizeof(T), count, name_);
    wide_ = static_cast<wide_storage&&>(wide);
    return true;
  }

  // Bytes the pool takes (records, links and state bytes) at `count` objects.
  static constexpr int32_t bytes(int32_t count) {
    return static_cast<int32_t>((sizeof(T) + sizeof(index_link) + 1) * static_cast<size_t>(count));
  }
  static constexpr int32_t BYTES = bytes(N);

 private:
  struct alignas(T) record {
    uint8_t bytes[sizeof(T)];
  };
  struct wide_storage {
    std::unique_ptr<record[]> records;
    std::unique_ptr<index_link[]> links;
    std::unique_ptr<uint8_t[]> states;
  };

  const char* name_;
  locked_pool pool_;
  alignas(T) uint8_t storage_[sizeof(T) * N];
  index_link links_[N];
  uint8_t states_[N];
  wide_storage wide_;
};
