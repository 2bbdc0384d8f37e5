#pragma once
// Float to integer truncation that stays defined for values the integer cannot hold (a damage
// amount from an extreme impact, a value from a damaged file): they saturate, NaN gives 0.

#include <cstdint>

inline int32_t float_to_int_saturated(float value) {
  if (!(value == value)) return 0;
  if (value >= 2147483647.0f) return INT32_MAX;
  if (value <= -2147483648.0f) return INT32_MIN;
  return static_cast<int32_t>(value);
}
