#pragma once
// Random numbers: the MT19937 generator and the program-wide generator with its helpers.
// Every generator is seedable so tests replay exactly.

#include <cstdint>

class mt_random_generator {
 public:
  explicit mt_random_generator(uint32_t seed = 5489u) { seed_with(seed); }
  void seed_with(uint32_t seed);
  // The next raw 32-bit output (genrand_int32).
  uint32_t next();
  // [0, 1): raw x 2^-32.
  float unit_float();

 private:
  static constexpr int N = 624;
  uint32_t state_[N];
  int index_ = N;
};

float mt_random_unit_float(mt_random_generator& generator);
// The helpers below on a generator of the caller's own: the same draws as the program-wide ones.
int32_t mt_random_int_range(mt_random_generator& generator, int32_t min, int32_t max);
bool mt_random_bool(mt_random_generator& generator);

// The program-wide generator (main thread). Reseeded at start-up from the microsecond timer.
void random_seed(uint32_t seed);
mt_random_generator& random_generator();

uint32_t random_uint();
// [0, 1): raw x 2^-32.
float random_unit_float();
// min + raw mod (max - min + 1): both ends included; callers keep max >= min.
int32_t random_int_range(int32_t min, int32_t max);
// [min, max): min + unit x (max - min).
float random_float_range(float min, float max);
// Raw value above 0x7ffffffe.
bool random_bool();
// random_unit_float() <= p.
bool random_chance(float p);
