// Explosions: 20 explosions applied in one frame (explosion_apply, each with its damage pass over
// the bodies in reach, the humans' pass, the shake, decal and effects asked for) over a scene of
// 1,000 bodies: 500 items and 499 pieces of debris (dynamic boxes) and a building (one fixed body),
// all within 30 m of the blasts ("explosions_apply_20"). The anchor ("explosions_anchor_sphere_
// queries") issues the same 20 sphere queries of the row's radius to the physics layer with a
// per-object callback that does nothing.
// Closing note: see the report of the measured ratio and the microseconds per explosion.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/message.h"
#include "bench/bench_wiring.h"
#include "effects/explosions.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "weapons/item.h"
#include "world/explosion_info.h"
#include "world/object.h"

namespace {

constexpr int BODIES = 1000;
constexpr int ITEMS = 500;
constexpr int EXPLOSIONS = 20;
constexpr float RADIUS = 8.0f;
constexpr uint8_t TYPE_DEBRIS = 5;
// A plain fixed body: pushed by nothing, as a building piece not broken here.
constexpr uint8_t TYPE_BUILDING = 7;
// Away from the scenes of the other benchmarks sharing the physics world.
const vector3 ORIGIN{-300.0f, 0.0f, -300.0f};

class bench_body : public object {
 public:
  const char* get_class_name() override { return "bench_body"; }
  void release() override {}
};

uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

float random_float(uint32_t& seed, float range) { return float(next_random(seed)) / float(1 << 24) * range; }

struct scene {
  std::vector<bench_body> owners{size_t(BODIES)};
  std::vector<vector3> blasts;
  explosion_info row;

  scene() {
    bench_wiring_install();
    if (!physics_world_init()) std::fprintf(stderr, "no physics world: %s\n", thread_scratch_text());
    kit_shape* piece = kit_shape_create_box({0.5f, 0.5f, 0.5f}, 0.0f);
    kit_shape* building = kit_shape_create_box({8.0f, 12.0f, 8.0f}, 0.0f);
    uint32_t seed = 11;
    for (int i = 0; i < BODIES; ++i) {
      bench_body& o = owners[size_t(i)];
      const bool is_building = i == BODIES - 1;
      o.type = is_building ? TYPE_BUILDING : i < ITEMS ? OBJECT_TYPE_ITEM : TYPE_DEBRIS;
      o.handle = 0x0103ff00u + uint32_t(i);
      o.position = ORIGIN + (is_building ? vector3{0.0f, 6.0f, 0.0f}
                                         : vector3{random_float(seed, 60.0f) - 30.0f, random_float(seed, 4.0f),
                                                   random_float(seed, 60.0f) - 30.0f});
      kit_body_info info;
      info.shape = is_building ? building : piece;
      info.motion_type = is_building ? KIT_MOTION_FIXED : KIT_MOTION_DYNAMIC;
      info.mass = is_building ? 0.0f : 20.0f;
      info.filter_info = collision_filter_make(0, 0);
      info.position = {o.position.x, o.position.y, o.position.z};
      kit_object_id id = kit_body_create(info);
      kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&o)));
      kit_world_add_body(physics_world_get(), id, false);
    }
    kit_shape_remove_reference(piece);
    kit_shape_remove_reference(building);
    for (int i = 0; i < EXPLOSIONS; ++i)
      blasts.push_back(ORIGIN + vector3{random_float(seed, 40.0f) - 20.0f, 1.0f, random_float(seed, 40.0f) - 20.0f});
    row = explosion_info{"bench_blast", 0, 0, RADIUS, 100.0f, 1000.0f};
    row.crumble_radius = RADIUS;
    row.vehicle_damage_max = 100;
  }
};

scene& the_scene() {
  static scene* s = new scene;
  return *s;
}

bool count_object(object*, uint32_t, void* user) {
  ++*static_cast<int*>(user);
  return true;
}

void bm_explosions_anchor_sphere_queries(benchmark::State& state) {
  scene& s = the_scene();
  object_handle found[EXPLOSION_OBJECTS_MAX];
  for (auto _ : state) {
    int seen = 0;
    for (const vector3& at : s.blasts)
      physics_query_sphere(at, RADIUS, found, EXPLOSION_OBJECTS_MAX, COLLISION_INFO_OVERLAP_QUERY, count_object, &seen);
    benchmark::DoNotOptimize(seen);
    state.counters["objects"] = seen;
  }
  state.SetItemsProcessed(state.iterations() * EXPLOSIONS);
}
BENCHMARK(bm_explosions_anchor_sphere_queries)->Unit(benchmark::kMicrosecond);

void bm_explosions_apply_20(benchmark::State& state) {
  scene& s = the_scene();
  const int debris_before = explosion_service_calls_get().debris_hits;
  for (auto _ : state) {
    for (const vector3& at : s.blasts)
      explosion_apply(&s.row, nullptr, nullptr, at, matrix33(), -1, {0.0f, 1.0f, 0.0f});
  }
  state.counters["debris_hits_per_frame"] =
      double(explosion_service_calls_get().debris_hits - debris_before) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * EXPLOSIONS);
}
BENCHMARK(bm_explosions_apply_20)->Unit(benchmark::kMicrosecond);

}  // namespace
