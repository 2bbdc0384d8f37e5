// Making, adding and removing 10,000 box bodies through the physics layer (the creation record,
// the pending lists and the release) against the same bodies made with the kit's own calls (the
// anchor). Both use the program's physics world; the ratio is game / anchor.
#include <benchmark/benchmark.h>

#include <vector>

#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

namespace {

// Each iteration takes the same grid of boxes through creation, adding, removal and release, so
// both sides time a whole life cycle. The anchor hands the world its array of bodies in one call,
// while the layer queues deferred bodies and flushes adds and removals as two batches.
constexpr int BODIES = 10000;

// A wall of 100 columns by 100 rows at 3-unit spacing, so the 1-unit boxes never overlap: i = 250
// is column 50, row 2, giving {0, 56, 20}.
vector3 place(int i) { return {float(i % 100) * 3.0f - 150.0f, 50.0f + float(i / 100) * 3.0f, 20.0f}; }

// On null the state is already marked as skipped, so callers just return before their loop.
kit_world* world_or_skip(benchmark::State& state) {
  kit_world* world = physics_world_init();
  if (!world) state.SkipWithError("no physics world");
  return world;
}

void bm_bodies_kit_anchor(benchmark::State& state) {
  kit_world* world = world_or_skip(state);
  if (!world) return;
  std::vector<kit_object_id> bodies(BODIES);
  for (auto _ : state) {
    for (int i = 0; i < BODIES; ++i) {
      kit_body_info info;
      // Half extents, matching the full box_size of 1 on the layer side.
      info.shape = kit_shape_create_box({0.5f, 0.5f, 0.5f}, 0.01f);
      vector3 p = place(i);
      info.position = {p.x, p.y, p.z};
      info.filter_info = 22 | 6u << 16;
      bodies[size_t(i)] = kit_body_create(info);
      // Drops the creator's reference; keeping it would leak one shape per body.
      kit_shape_remove_reference(info.shape);
    }
    int added = kit_world_add_bodies(world, bodies.data(), BODIES, true);
    kit_world_remove_bodies(world, bodies.data(), BODIES);
    for (kit_object_id b : bodies) kit_object_remove_reference(b);
    if (added != BODIES) state.SkipWithError("the kit refused bodies");
  }
  state.SetItemsProcessed(state.iterations() * BODIES);
}

void bm_bodies_physics_layer(benchmark::State& state) {
  if (!world_or_skip(state)) return;
  std::vector<body_handle> bodies(BODIES);
  for (auto _ : state) {
    for (int i = 0; i < BODIES; ++i) {
      physkit_body_create_info info;
      physkit_body_init_defaults(&info);
      info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
      info.box_size = {1.0f, 1.0f, 1.0f};
      info.position = place(i);
      info.flags |= PHYSKIT_BODY_DEFERRED;
      bodies[size_t(i)] = physkit_rigid_body_create(info);
    }
    physics_entity_add_flush();
    for (body_handle b : bodies) physics_entity_remove(b, true);
    physics_entity_remove_flush();
    for (body_handle b : bodies) physkit_rigid_body_release(b);
    // Counts the whole world, so a body left there by other code also trips this.
    if (kit_world_body_count(physics_world_get()) != 0) state.SkipWithError("bodies left in the world");
  }
  state.SetItemsProcessed(state.iterations() * BODIES);
}

BENCHMARK(bm_bodies_kit_anchor)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_bodies_physics_layer)->Unit(benchmark::kMillisecond);

}  // namespace
