#include "base/random.h"

void mt_random_generator::seed_with(uint32_t seed) {
  state_[0] = seed;
  for (int i = 1; i < N; ++i)
    state_[i] = 1812433253u * (state_[i - 1] ^ (state_[i - 1] >> 30)) + static_cast<uint32_t>(i);
  index_ = N;
}

uint32_t mt_random_generator::next() {
  constexpr int M = 397;
  constexpr uint32_t UPPER = 0x80000000u, LOWER = 0x7fffffffu, MATRIX = 0x9908b0dfu;
  if (index_ >= N) {
    for (int i = 0; i < N; ++i) {
      uint32_t y = (state_[i] & UPPER) | (state_[(i + 1) % N] & LOWER);
      state_[i] = state_[(i + M) % N] ^ (y >> 1) ^ ((y & 1) ? MATRIX : 0u);
    }
    index_ = 0;
  }
  uint32_t y = state_[index_++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9d2c5680u;
  y ^= (y << 15) & 0xefc60000u;
  y ^= y >> 18;
  return y;
}

float mt_random_generator::unit_float() {
  // Computed in double then narrowed; values that round up to 1.0f are folded back below 1.
  float f = static_cast<float>(next() * (1.0 / 4294967296.0));
  return f < 1.0f ? f : 0.99999994f;
}

float mt_random_unit_float(mt_random_generator& generator) { return generator.unit_float(); }

namespace {
mt_random_generator g_random;
}

void random_seed(uint32_t seed) { g_random.seed_with(seed); }

mt_random_generator& random_generator() { return g_random; }

uint32_t random_uint() { return g_random.next(); }

float random_unit_float() { return g_random.unit_float(); }

int32_t random_int_range(int32_t min, int32_t max) {
  if (max <= min) return min;
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min) + 1u;
  uint32_t raw = random_uint();
  uint32_t offset = span == 0 ? raw : raw % span;  // span 0: the full 32-bit range
  return static_cast<int32_t>(static_cast<int64_t>(min) + offset);
}

float random_float_range(float min, float max) { return min + random_unit_float() * (max - min); }

bool random_bool() { return random_uint() > 0x7ffffffeu; }

bool random_chance(float p) { return random_unit_float() <= p; }
