#pragma once
// `rl_light`: the renderer's light, a scene entity in the scene's light partition from
// construction to destruction. `apply` uploads its colour, range, cone and position to the light
// registers of the calling thread's device. The scene's sun light is one of them.

#include <cstdint>

#include "render/resources/scene_entity.h"

constexpr int32_t RL_LIGHT_DIRECTIONAL = 0, RL_LIGHT_POINT = 1, RL_LIGHT_SPOT = 2;
constexpr uint32_t RL_LIGHT_POOL_SIZE = 100;
// The smallest falloff range: a light whose far distance equals its near one divides by this.
constexpr double RL_LIGHT_MIN_RANGE = 0.001;
// Cos outer = cos inner - this when the cone's outer angle is not wider than its inner one.
constexpr double RL_LIGHT_CONE_EPSILON = 0.00001;

class rl_light : public rl_scene_entity {
 public:
  // From the pool of 100 (null when it is empty); joins the current scene's lights.
  static rl_light* create();
  // Leaves its scene's lights (when filed) and goes back to the pool.
  void release() override;
  // Writes pixel register 5 (colour), vertex 5 and 6 (direction, or position relative to the
  // camera and spot axis), vertex and pixel 13 (range terms), boolean 1 (spot) and pixel 6 (cone).
  virtual void apply();

  int32_t light_type = RL_LIGHT_POINT;
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float near_range = 0.0f;
  float far_range = 0.0f;
  float outer_angle = 0.0f;
  float inner_angle = 0.0f;
  float direction[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  rl_light();
  ~rl_light() override;
};
int32_t rl_light_live_count();
// The lights' pool (built by the factory at start-up).
class rl_object_pool;
rl_object_pool& rl_light_pool();

// The scene's sun light: directional, colour (0, 0, 0, 1), near 10000, far 10001, a box of
// half-size 10001 at the origin.
rl_scene_entity* rl_light_create_sun();
