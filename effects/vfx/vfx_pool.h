#pragma once
// A fixed pool of N objects of one particle-engine class: storage made once, a free stack of
// indices. Taking constructs in place; giving back destroys and frees the slot. A full pool
// gives null.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

template <class T, int32_t N>
class vfx_pool {
 public:
  vfx_pool() {
    for (int32_t i = 0; i < N; ++i) free_[i] = N - 1 - i;
    free_count_ = N;
  }
  vfx_pool(const vfx_pool&) = delete;
  vfx_pool& operator=(const vfx_pool&) = delete;

  template <class... A>
  T* take(A&&... args) {
    if (free_count_ == 0) return nullptr;
    const int32_t slot = free_[--free_count_];
    return new (storage_ + static_cast<size_t>(slot) * sizeof(T)) T(std::forward<A>(args)...);
  }
  // Destroys the object and frees its slot; false for an object not of this pool.
  bool give_back(T* object) {
    const int32_t slot = slot_of(object);
    if (slot < 0) return false;
    object->~T();
    free_[free_count_++] = slot;
    return true;
  }
  int32_t slot_of(const T* object) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(object);
    if (bytes < storage_ || bytes >= storage_ + sizeof storage_) return -1;
    const size_t offset = static_cast<size_t>(bytes - storage_);
    return offset % sizeof(T) == 0 ? static_cast<int32_t>(offset / sizeof(T)) : -1;
  }
  int32_t available() const { return free_count_; }
  static constexpr int32_t capacity() { return N; }

 private:
  alignas(T) unsigned char storage_[sizeof(T) * N];
  int32_t free_[N];
  int32_t free_count_ = 0;
};
