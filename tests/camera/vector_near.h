#pragma once
// Vectors compared within a tolerance, with both shown on failure.

#include <gtest/gtest.h>

#include "base/vector.h"

inline ::testing::AssertionResult vector_near(const vector3& a, const vector3& b, float tolerance = 1e-5f) {
  if (vector3_distance_squared(a, b) <= tolerance * tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") is not (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}
