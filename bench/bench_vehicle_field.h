#pragma once
// The vehicle benches' ground: a gently rolling height field of 65 x 65 samples 4 m apart,
// centred on the origin, in a kit world of its own, and the places of 50 cars on it in rows.

#include <cmath>
#include <vector>

#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

constexpr int BENCH_FIELD_SAMPLES = 65;
constexpr float BENCH_FIELD_SPACING = 4.0f;
constexpr float BENCH_FIELD_HALF = (BENCH_FIELD_SAMPLES - 1) * BENCH_FIELD_SPACING * 0.5f;

inline std::vector<float> bench_field_heights() {
  std::vector<float> h(size_t(BENCH_FIELD_SAMPLES) * BENCH_FIELD_SAMPLES);
  for (int j = 0; j < BENCH_FIELD_SAMPLES; ++j)
    for (int i = 0; i < BENCH_FIELD_SAMPLES; ++i)
      h[size_t(j) * BENCH_FIELD_SAMPLES + i] = 0.15f * std::sin(0.45f * i) * std::cos(0.35f * j);
  return h;
}

// Car i's start: ten to a row, 24 m apart.
inline kit_vec3 bench_field_car_start(int i, float height) {
  return {-110.0f + 24.0f * float(i % 10), height, -48.0f + 24.0f * float(i / 10)};
}

// A world with gravity g and the field (of `heights`, which must outlive it) fixed in it; the
// field's shape in *field (the caller drops its reference).
inline kit_world* bench_field_world(float gravity, const std::vector<float>& heights, kit_shape** field) {
  kit_world_info info;
  info.gravity = {0.0f, -gravity, 0.0f};
  kit_world_info_apply_solver_preset(&info, 5);
  kit_world* world = kit_world_create(info);
  kit_height_field_info hf;
  hf.width = hf.depth = BENCH_FIELD_SAMPLES;
  hf.heights = heights.data();
  hf.scale = {BENCH_FIELD_SPACING, 1.0f, BENCH_FIELD_SPACING};
  *field = kit_shape_create_height_field(hf);
  kit_body_info ground;
  ground.shape = *field;
  ground.position = {-BENCH_FIELD_HALF, 0.0f, -BENCH_FIELD_HALF};
  ground.motion_type = KIT_MOTION_FIXED;
  ground.friction = 1.0f;
  kit_object_id g = kit_body_create(ground);
  kit_world_add_body(world, g, true);
  kit_object_remove_reference(g);
  return world;
}
