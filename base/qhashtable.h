#pragma once
// Open-addressing table of 16-bit values: slot = key mod N, linear probing with wrap-around,
// 0xffff marks an empty slot. The caller's matcher tells whether a stored value has a key, so only
// values are kept. Find probes at most the longest run any insert needed (1 after a clear) and does
// not stop at empty slots, so removing a value never hides another.

#include <cstdint>

template <typename Matcher, uint32_t N>
class qhashtable {
 public:
  static constexpr uint16_t EMPTY = 0xffff;

  explicit qhashtable(Matcher matcher = Matcher()) : matcher_(matcher) { clear(); }

  void clear() {
    for (auto& slot : slots_) slot = EMPTY;
    used_ = 0;
    longest_ = 1;
  }

  // The slot now holding the value, or -1 when every slot is used.
  int insert(uint32_t key, uint16_t value) {
    if (used_ == N) return -1;
    uint32_t slot = key % N;
    uint32_t probes = 1;
    while (slots_[slot] != EMPTY) {
      slot = (slot + 1) % N;
      ++probes;
    }
    slots_[slot] = value;
    ++used_;
    if (probes > longest_) longest_ = probes;
    return static_cast<int>(slot);
  }

  // Slot of the value having the key, or -1.
  int find_slot(uint32_t key) const {
    uint32_t slot = key % N;
    for (uint32_t probe = 0; probe < longest_; ++probe, slot = (slot + 1) % N)
      if (slots_[slot] != EMPTY && matcher_(slots_[slot], key)) return static_cast<int>(slot);
    return -1;
  }

  // The value having the key, or `empty`.
  uint16_t find(uint32_t key) const {
    int slot = find_slot(key);
    return slot < 0 ? EMPTY : slots_[slot];
  }

  bool remove(uint32_t key) {
    int slot = find_slot(key);
    if (slot < 0) return false;
    slots_[slot] = EMPTY;
    --used_;
    return true;
  }

  uint32_t used() const { return used_; }
  uint32_t longest_probe() const { return longest_; }
  uint16_t slot_value(uint32_t slot) const { return slots_[slot]; }

 private:
  Matcher matcher_;
  uint16_t slots_[N];
  uint32_t used_ = 0;
  uint32_t longest_ = 1;
};
