/*
 * Supplies the MT19937 block refill, a generator class that passes its own state and index to the
 * shared mt19937 functions, and helpers that draw from one program-wide generator. Those helpers
 * share a single sequence without a lock, so an added or dropped draw shifts every later result.
 */
#include "base/random.h"

#include "base/mt19937.h"

void mt19937_refill(uint32_t state[MT19937_N]) {
  constexpr int N = MT19937_N, M = 397;
  constexpr uint32_t UPPER = 0x80000000u, LOWER = 0x7fffffffu, MATRIX = 0x9908b0dfu;
  // In three runs, so that no index wraps with a modulo.
  const auto twist = [state](int i, int next, int far) {
    const uint32_t y = (state[i] & UPPER) | (state[next] & LOWER);
    state[i] = state[far] ^ (y >> 1) ^ ((y & 1) ? MATRIX : 0u);
  };
  int i = 0;
  // The first 227 words read old words 397 ahead; the next run reads words already renewed in this
  // pass, so the order matters.
  for (; i < N - M; ++i) twist(i, i + 1, i + M);
  for (; i < N - 1; ++i) twist(i, i + 1, i + M - N);
  twist(N - 1, 0, M - 1);
}

void mt_random_generator::seed_with(uint32_t seed) { mt19937_seed(state_, &index_, seed); }

uint32_t mt_random_generator::next() { return mt19937_next(state_, &index_); }

float mt_random_generator::unit_float() { return mt19937_unit_float(next()); }

float mt_random_unit_float(mt_random_generator& generator) { return generator.unit_float(); }

int32_t mt_random_int_range(mt_random_generator& generator, int32_t min, int32_t max) {
  // An empty or single-value range returns without drawing, leaving the sequence where it was.
  if (max <= min) return min;
  // Widened to 64 bits because max - min can overflow 32. For 1 to 6 the span is 6, and a raw 13
  // gives offset 1, so 2.
  uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(max) - min) + 1u;
  uint32_t raw = generator.next();
  uint32_t offset = span == 0 ? raw : raw % span;  // span 0: the full 32-bit range
  return static_cast<int32_t>(static_cast<int64_t>(min) + offset);
}

bool mt_random_bool(mt_random_generator& generator) { return generator.next() > 0x7ffffffeu; }

namespace {
mt_random_generator g_random;
}

void random_seed(uint32_t seed) { g_random.seed_with(seed); }

mt_random_generator& random_generator() { return g_random; }

uint32_t random_uint() { return g_random.next(); }

float random_unit_float() { return g_random.unit_float(); }

int32_t random_int_range(int32_t min, int32_t max) { return mt_random_int_range(g_random, min, max); }

float random_float_range(float min, float max) { return min + random_unit_float() * (max - min); }

bool random_bool() { return mt_random_bool(g_random); }

bool random_chance(float p) { return random_unit_float() <= p; }
