#pragma once
// `rl_corona_instance`: the glare sprite of one light with its two occlusion queries. The glare
// system fills the glare values; the renderer issues the queries. Coronas come from a pool of 300
// carved from the factory block. A query handle is good only for the renderer generation that
// issued it: after a device reset the handles are dropped, never returned to the query pool.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "render/core/rl_base_object.h"
#include "render/core/rl_query_pool.h"

constexpr uint32_t RL_CORONA_TAG = 0xC0902451u;
constexpr uint32_t RL_CORONA_POOL_SIZE = 300;
constexpr int32_t RL_CORONA_QUERIES = 2;

class rl_corona_instance final : public rl_base_object {
 public:
  // From the pool; null with a reason when all 300 are out.
  static rl_corona_instance* create();
  // Queued as render command 6 while render commands are deferred; otherwise destroyed in place
  // and put back on the free list.
  void release() override;
  // Returns each query of the current renderer generation to the query pool.
  ~rl_corona_instance() override;

  uint32_t tag = RL_CORONA_TAG;
  // Glare values, set by the glare system.
  vector3 position;
  matrix33 orientation;        // the light's
  matrix33 glare_orientation;  // the sprite's
  float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float glare_colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  float scale = 1.0f;
  float glare_scale = 1.0f;
  float weight = 1.0f;
  float visible_weight = 1.0f;
  float size = 4.0f;            // sprite radius at full visibility
  float fade_distance = 10.0f;  // distance over which the sprite fades in
  float max_distance = 100.0f;  // beyond it nothing is drawn
  float query_size = 0.1f;      // radius of the occlusion test's quad
  rl_query_handle queries[RL_CORONA_QUERIES];
};

class rl_object_pool;
rl_object_pool& rl_corona_instance_pool();
