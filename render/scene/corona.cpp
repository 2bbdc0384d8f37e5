/*
 * Supplies coronas from a fixed pool and, when one is destroyed, hands its occlusion queries back
 * to the renderer, provided their handles still belong to the current query generation.
 */
#include "render/scene/corona.h"

#include "render/core/rl_renderer.h"
#include "render/resources/object_pool.h"

rl_object_pool& rl_corona_instance_pool() {
  static rl_object_pool pool("rl_corona_instance", RL_CORONA_TAG, sizeof(rl_corona_instance), RL_CORONA_POOL_SIZE,
                             true);
  return pool;
}

namespace {
// Constructs the pool during static initialisation, ahead of the first create().
[[maybe_unused]] const bool CORONA_POOL_DESCRIBED = (rl_corona_instance_pool(), true);
}  // namespace

rl_corona_instance* rl_corona_instance::create() { return rl_corona_instance_pool().make<rl_corona_instance>(); }

void rl_corona_instance::release() { rl_corona_instance_pool().give_back(this); }

rl_corona_instance::~rl_corona_instance() {
  rl_renderer* renderer = rl_renderer::instance();
  for (rl_query_handle& query : queries) {
    // A handle of an earlier generation names a query the reset already released.
    if (renderer != nullptr && query.index >= 0 && uint32_t(query.generation) == rl_query_generation()) {
      rl_query_free(renderer, query);
    }
    // Reset whether or not the query was freed, so no stale handle stays behind.
    query = rl_query_handle{};
  }
  tag = 0;
}
