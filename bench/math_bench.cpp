// Throughput of transform concatenation and point transforms, ours against the same arithmetic
// written with GLM (column vectors: GLM's rotation * p is our p * rotation).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <glm/glm.hpp>
#include <vector>

#include "base/matrix.h"
#include "base/random.h"

namespace {

constexpr int COUNT = 1024;

struct glm_transform {
  glm::mat3 rotation;
  glm::vec3 position;
};

// Stretches a unit draw u to 2u - 1, so 0.25 becomes -0.5; callers scale the result to the range
// they want.
float jitter(mt_random_generator& g) { return g.unit_float() * 2.0f - 1.0f; }

std::vector<matrix43> make_transforms() {
  // A fixed seed: every call returns the same list, so all the concatenation runs work on equal
  // input.
  mt_random_generator g(7);
  std::vector<matrix43> out(COUNT);
  for (matrix43& m : out)
    matrix43_set(m, {jitter(g) * 100, jitter(g) * 100, jitter(g) * 100},
                 matrix33_make_euler(jitter(g) * 3, jitter(g) * 3, jitter(g) * 3));
  return out;
}

glm_transform to_glm(const matrix43& m) {
  // Our rows are the images of the axes: GLM's columns.
  glm_transform t;
  t.rotation[0] = {m.orientation.right.x, m.orientation.right.y, m.orientation.right.z};
  t.rotation[1] = {m.orientation.up.x, m.orientation.up.y, m.orientation.up.z};
  t.rotation[2] = {m.orientation.forward.x, m.orientation.forward.y, m.orientation.forward.z};
  t.position = {m.position.x, m.position.y, m.position.z};
  return t;
}

glm::mat4 to_glm4(const matrix43& m) {
  glm_transform t = to_glm(m);
  // Widening a mat3 fills the added row and column from the identity, so only the translation
  // column is left to set, with 1 in its last place.
  glm::mat4 r(t.rotation);
  r[3] = glm::vec4(t.position, 1.0f);
  return r;
}

void matrix43_multiply_ours(benchmark::State& state) {
  std::vector<matrix43> a = make_transforms(), b = make_transforms();
  // Both lists come out equal, so without this shift each transform would be multiplied by itself.
  // Now element i meets element i + 1 of the same list, and the last one meets the first.
  std::rotate(b.begin(), b.begin() + 1, b.end());
  // Arrays allocated here, as in the GLM runs, so the compiler sees the same aliasing.
  std::vector<matrix43> local(COUNT), parent(COUNT), out(COUNT);
  std::copy(a.begin(), a.end(), local.begin());
  std::copy(b.begin(), b.end(), parent.begin());
  for (auto _ : state) {
    for (int i = 0; i < COUNT; ++i) transform_concat(out[i], local[i], parent[i]);
    // Each pass writes the same results again. Handing out the pointer and then clobbering memory
    // makes the compiler treat the stores as observed, so it can't drop them or keep just the last
    // pass.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  // One item is one concatenation, so the reported rate compares directly across the three runs.
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(matrix43_multiply_ours);

void matrix43_multiply_glm_mat3(benchmark::State& state) {
  std::vector<matrix43> a = make_transforms(), b = make_transforms();
  std::rotate(b.begin(), b.begin() + 1, b.end());
  std::vector<glm_transform> local(COUNT), parent(COUNT), out(COUNT);
  // Conversion to GLM types happens outside the timed loop, so just the arithmetic is measured.
  for (int i = 0; i < COUNT; ++i) {
    local[i] = to_glm(a[i]);
    parent[i] = to_glm(b[i]);
  }
  for (auto _ : state) {
    for (int i = 0; i < COUNT; ++i) {
      // With column vectors the parent stands on the left: P * (L * x + l) + p = (P * L) * x + (P
      // * l + p). The position therefore goes through the parent's rotation before the parent's
      // position is added.
      out[i].position = parent[i].rotation * local[i].position + parent[i].position;
      out[i].rotation = parent[i].rotation * local[i].rotation;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(matrix43_multiply_glm_mat3);

void matrix43_multiply_glm_mat4(benchmark::State& state) {
  std::vector<matrix43> a = make_transforms(), b = make_transforms();
  std::rotate(b.begin(), b.begin() + 1, b.end());
  std::vector<glm::mat4> local(COUNT), parent(COUNT), out(COUNT);
  for (int i = 0; i < COUNT; ++i) {
    local[i] = to_glm4(a[i]);
    parent[i] = to_glm4(b[i]);
  }
  for (auto _ : state) {
    // One 4x4 product covers rotation and translation together, but it also computes the bottom
    // row, which stays 0, 0, 0, 1 for these inputs.
    for (int i = 0; i < COUNT; ++i) out[i] = parent[i] * local[i];
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(matrix43_multiply_glm_mat4);

std::vector<vector3> make_points() {
  // Seeded apart from the transforms but just as fixed, so the three point runs share the same
  // points, each coordinate scaled by 50.
  mt_random_generator g(11);
  std::vector<vector3> out(COUNT);
  for (vector3& p : out) p = {jitter(g) * 50, jitter(g) * 50, jitter(g) * 50};
  return out;
}

void vector3_transform_ours(benchmark::State& state) {
  // Just the first transform is used: one matrix is applied to all 1024 points, unlike the
  // concatenation runs, where both operands change with each item.
  matrix43 m = make_transforms()[0];
  std::vector<vector3> source = make_points(), points(COUNT), out(COUNT);
  std::copy(source.begin(), source.end(), points.begin());
  for (auto _ : state) {
    for (int i = 0; i < COUNT; ++i) out[i] = vector3_to_world(points[i], m);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(vector3_transform_ours);

void vector3_transform_glm_mat3(benchmark::State& state) {
  glm_transform t = to_glm(make_transforms()[0]);
  std::vector<vector3> ours = make_points();
  std::vector<glm::vec3> points(COUNT), out(COUNT);
  for (int i = 0; i < COUNT; ++i) points[i] = {ours[i].x, ours[i].y, ours[i].z};
  for (auto _ : state) {
    for (int i = 0; i < COUNT; ++i) out[i] = t.rotation * points[i] + t.position;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(vector3_transform_glm_mat3);

void vector3_transform_glm_mat4(benchmark::State& state) {
  glm::mat4 m = to_glm4(make_transforms()[0]);
  std::vector<vector3> ours = make_points();
  std::vector<glm::vec3> points(COUNT), out(COUNT);
  for (int i = 0; i < COUNT; ++i) points[i] = {ours[i].x, ours[i].y, ours[i].z};
  for (auto _ : state) {
    // The w of 1 brings in the translation column; with 0 the point would just be rotated. The
    // result's w is 1 again, so cutting it off needs no divide.
    for (int i = 0; i < COUNT; ++i) out[i] = glm::vec3(m * glm::vec4(points[i], 1.0f));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * COUNT);
}
BENCHMARK(vector3_transform_glm_mat4);

}  // namespace
