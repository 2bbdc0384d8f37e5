#pragma once
// The MT19937 steps on a bare state, inline: the seeding, the draw with its tempering and the
// [0, 1) float. `mt_random_generator` (base/random.h) runs on them out of line; a hot loop that
// draws per element keeps its own `mt19937_inline` and gets the same sequence for the same seed
// without a call per draw.

#include <cstdint>

constexpr int MT19937_N = 624;

// The twist of the whole state (every 624 draws).
void mt19937_refill(uint32_t state[MT19937_N]);

inline void mt19937_seed(uint32_t state[MT19937_N], int* index, uint32_t seed) {
  state[0] = seed;
  for (int i = 1; i < MT19937_N; ++i)
    state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
  *index = MT19937_N;
}

// The next raw 32-bit output (genrand_int32).
inline uint32_t mt19937_next(uint32_t state[MT19937_N], int* index) {
  if (*index >= MT19937_N) {
    mt19937_refill(state);
    *index = 0;
  }
  uint32_t y = state[(*index)++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

// [0, 1): raw x 2^-32, computed in double then narrowed; values that round up to 1.0f are folded
// back below 1.
inline float mt19937_unit_float(uint32_t raw) {
  const float f = static_cast<float>(raw * (1.0 / 4294967296.0));
  return f < 1.0f ? f : 0.99999994f;
}

class mt19937_inline {
 public:
  explicit mt19937_inline(uint32_t seed = 5489u) { seed_with(seed); }
  void seed_with(uint32_t seed) { mt19937_seed(state_, &index_, seed); }
  uint32_t next() { return mt19937_next(state_, &index_); }
  float unit_float() { return mt19937_unit_float(next()); }

 private:
  uint32_t state_[MT19937_N];
  int index_ = MT19937_N;
};
