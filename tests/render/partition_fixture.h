#pragma once
// Scene entities for partition tests and a fixture that builds the quadtree sector and kd-tree
// pools from their own memory, with a renderer whose metrics count exhausted pools.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/mempool.h"
#include "base/message.h"
#include "render/core/rl_render_command.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_renderer_metrics.h"
#include "render/scene/kdtree.h"
#include "render/scene/quadtree.h"

namespace render_test {

struct plain_entity final : rl_scene_entity {
  void release() override {}
};

// An entity at `position` whose box reaches `half` on each axis around it.
inline void place(rl_scene_entity& e, const vector3& position, const vector3& half) {
  bounding_volume local;
  local.centre = vector3{};
  local.half_extents = half;
  local.radius = vector3_length(half);
  e.set_local_bounds(local);
  e.set_position(position);
}

struct partition_fixture : testing::Test {
  rl_renderer renderer;
  static_mempool memory{8u << 20, "rl factory"};
  std::vector<std::unique_ptr<plain_entity>> entities;

  void SetUp() override {
    renderer.metrics = rl_renderer_metrics::create();
    ASSERT_TRUE(rl_quadtree_sector_pool().init(&memory)) << thread_scratch_text();
    ASSERT_TRUE(rl_fp_kdtree_pool().init(&memory)) << thread_scratch_text();
  }
  void TearDown() override {
    rl_run_render_commands();
    release_partitions();
    rl_quadtree_sector_pool().reset();
    rl_fp_kdtree_pool().reset();
  }
  // Partitions made by the test are released here, before the entities they hold.
  virtual void release_partitions() {}

  plain_entity* entity(const vector3& position, float half, uint16_t type = RL_LIST_INSTANCES) {
    entities.push_back(std::make_unique<plain_entity>());
    plain_entity* e = entities.back().get();
    place(*e, position, vector3{half, half, half});
    e->visibility_list = type;
    e->note_change();
    return e;
  }
  uint32_t exhausted() const { return renderer.metrics->exhausted_pools; }
};

inline rl_quadtree_sector* sector_of(const rl_scene_entity* e) {
  return static_cast<rl_quadtree_sector*>(e->partition_link.sector);
}

// Whether any bucket's pack at or below the sector is out of date.
inline bool any_bucket_stale(const rl_quadtree_sector* s) {
  if (s == nullptr) return false;
  if (s->bucket == s && !s->pack_valid) return true;
  for (const rl_quadtree_sector* child : s->children)
    if (any_bucket_stale(child)) return true;
  return false;
}

// The record array of every sector holding entities (the arrays their change notices write into;
// packing a bucket moves them all), in walk order.
inline void record_arrays(const rl_quadtree_sector* s, std::vector<const rl_partition_item*>& out) {
  if (s == nullptr) return;
  if (s->entity_count > 0) out.push_back(s->items);
  for (const rl_quadtree_sector* child : s->children) record_arrays(child, out);
}

}  // namespace render_test
