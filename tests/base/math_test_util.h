/*
 * Wraps the library's tolerance comparisons so that a failed check prints the values, not just
 * "false".
 */
#pragma once
// Comparisons for the math tests, with readable failure messages.

#include <gtest/gtest.h>

#include "base/matrix.h"

inline ::testing::AssertionResult vec_near(const vector3& a, const vector3& b, float tolerance = 1e-5f) {
  if (vector3_nearly_equal(a, b, tolerance)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

inline ::testing::AssertionResult mat_near(const matrix33& a, const matrix33& b, float tolerance = 1e-5f) {
  if (matrix33_nearly_equal(a, b, tolerance)) return ::testing::AssertionSuccess();
  // A row that matches contributes an empty message, so text appears just for the rows that
  // differ. A tolerance of 0 serves tests that expect exact values.
  return ::testing::AssertionFailure() << "rows differ: " << vec_near(a.right, b.right, tolerance).message() << " | "
                                       << vec_near(a.up, b.up, tolerance).message() << " | "
                                       << vec_near(a.forward, b.forward, tolerance).message();
}
