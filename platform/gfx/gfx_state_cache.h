#pragma once
// Shared state records: one record per distinct description, counted. A second create of the same
// description answers the record made first with its count raised; each release lowers the count,
// and the record is destroyed when it reaches 0. The number of live records of one kind is
// limited: a create past the limit is refused with a reason. Every render device keeps its state
// objects this way (GL has no state objects of its own; the null device counts like GL does).
// Creates and releases may come from several threads.

#include <cstdint>
#include <mutex>
#include <vector>

// Live records of one kind (blend, rasterizer, depth-stencil or sampler) at most.
constexpr uint32_t GFX_STATE_RECORD_LIMIT = 4096;

template <typename Desc>
class gfx_state_cache {
 public:
  explicit gfx_state_cache(uint32_t limit = GFX_STATE_RECORD_LIMIT) : limit_(limit) {}

  // The handle of the description's record; `make(desc)` makes the native object of a new one
  // (0 = failure). 0 when the limit is reached (`*full` set) or `make` fails.
  template <typename Make>
  uintptr_t acquire(const Desc& desc, Make make, bool* full) {
    std::lock_guard<std::mutex> hold(lock_);
    *full = false;
    for (entry& e : entries_) {
      if (e.count > 0 && e.desc == desc) {
        ++e.count;
        return e.handle;
      }
    }
    if (live_ >= limit_) {
      *full = true;
      return 0;
    }
    uintptr_t handle = make(desc);
    if (handle == 0) return 0;
    entry* slot = nullptr;
    for (entry& e : entries_) {
      if (e.count == 0) slot = &e;
    }
    if (!slot) slot = &entries_.emplace_back();
    *slot = {desc, handle, 1};
    ++live_;
    return handle;
  }

  // Lowers the record's count; `destroy(handle)` runs when it reaches 0. False for a handle the
  // cache does not know (nothing happens).
  template <typename Destroy>
  bool release(uintptr_t handle, Destroy destroy) {
    std::unique_lock<std::mutex> hold(lock_);
    for (entry& e : entries_) {
      if (e.count == 0 || e.handle != handle) continue;
      if (--e.count == 0) {
        --live_;
        e.handle = 0;
        hold.unlock();
        destroy(handle);
      }
      return true;
    }
    return false;
  }

  // Destroys every live record whatever its count (the device goes away).
  template <typename Destroy>
  void clear(Destroy destroy) {
    std::lock_guard<std::mutex> hold(lock_);
    for (entry& e : entries_) {
      if (e.count > 0) destroy(e.handle);
    }
    entries_.clear();
    live_ = 0;
  }

  // The record's count (0 when the handle is not live).
  uint32_t count(uintptr_t handle) const {
    std::lock_guard<std::mutex> hold(lock_);
    for (const entry& e : entries_) {
      if (e.count > 0 && e.handle == handle) return e.count;
    }
    return 0;
  }
  uint32_t live() const {
    std::lock_guard<std::mutex> hold(lock_);
    return live_;
  }
  uint32_t limit() const { return limit_; }

 private:
  struct entry {
    Desc desc;
    uintptr_t handle = 0;
    uint32_t count = 0;
  };
  mutable std::mutex lock_;
  std::vector<entry> entries_;
  uint32_t live_ = 0;
  uint32_t limit_;
};
