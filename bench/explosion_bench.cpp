// Explosions: 20 explosions applied in one frame over a scene of 1,000 bodies within 30 m of the
// blasts: 500 items (of a plain test row), 499 pieces of debris (dynamic boxes) and a building
// (one fixed box of 16 x 12 x 16 m).
//  - explosions_apply_20: explosion_apply 20 times (the damage pass over the bodies in reach with
//    its pushes and debris hits, the humans' pass, the shake, the decal and the effects).
//  - explosions_create_and_process_20: the same 20 queued by explosion_create and applied by the
//    frame pass explosion_process_requests (one source and owner: applied together).
//  - the anchor explosions_anchor_sphere_queries: the same 20 sphere queries of the blast's reach
//    issued to the physics layer with a per-object callback that does nothing.
// Each blast finds about 53 bodies. Closing note: measured on a busy 8-core machine (load 12), the
// 20 explosions take 1.8-2.0 times the anchor (190-380 us against 95-190 us a frame), 10-17 us per
// explosion; the queue and frame pass add nothing measurable. The building here is a plain fixed
// body, not a destroyable one: its breaking is measured in demo_level_bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/clock.h"
#include "base/message.h"
#include "bench/bench_wiring.h"
#include "destruction/explosion_requests.h"
#include "effects/explosions.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/queries.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_types.h"
#include "tests/weapons/item_rows.h"
#include "weapons/item.h"
#include "world/explosion_info.h"
#include "world/object.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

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

// Debris and the building: plain world objects of their own classes, each with one box body.
template <uint8_t TYPE>
class bench_body : public object {
 public:
  const char* get_class_name() override { return TYPE == TYPE_DEBRIS ? "bench_debris" : "bench_building"; }
  void release() override;
};

template <uint8_t TYPE>
object_class_pool<bench_body<TYPE>, BODIES>& bench_pool() {
  static object_class_pool<bench_body<TYPE>, BODIES> pool("bench bodies");
  return pool;
}

template <uint8_t TYPE>
void bench_body<TYPE>::release() {
  bench_pool<TYPE>().give_back(this);
}

template <uint8_t TYPE>
uint32_t bench_class() {
  static const uint32_t id = [] {
    uint32_t out = 0;
    const bool ok = object_type_registry_register(
        &out, TYPE == TYPE_DEBRIS ? "bench_debris" : "bench_building",
        [] { return static_cast<object*>(bench_pool<TYPE>().take()); },
        [](uint8_t* type, uint8_t* subtype) {
          *type = TYPE;
          *subtype = 0xff;
        },
        [] { return 0; }, [] { return TYPE == TYPE_DEBRIS ? "bench_debris" : "bench_building"; }, 0, BODIES);
    if (!ok) std::fprintf(stderr, "bench class: %s\n", thread_scratch_text());
    return out;
  }();
  return id;
}

uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

float random_float(uint32_t& seed, float range) { return float(next_random(seed)) / float(1 << 24) * range; }

// A box body of the object at its place.
body_handle box_body(object* owner, const vector3& size, float mass, bool fixed, collision_filter_info filter) {
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = size;
  info.position = owner->position;
  info.mass = mass;
  info.owner = owner;
  info.filter_info = filter;
  if (fixed) info.motion_type = KIT_MOTION_FIXED;
  return physkit_rigid_body_create(info);
}

struct scene {
  std::vector<vector3> blasts;
  explosion_info row;
  int made = 0;

  scene() {
    bench_wiring_install();
    if (!physics_world_init()) std::fprintf(stderr, "no physics world: %s\n", thread_scratch_text());
    if (!world_module_init()) std::fprintf(stderr, "no world: %s\n", thread_scratch_text());
    world& w = world_main();
    world_zone* zone = world_zone_add(&w, "bench_07_07");
    if (!zone) std::fprintf(stderr, "no zone: %s\n", thread_scratch_text());
    if (!item_info_find(TEST_ITEM_ROW)) item_rows_load({TEST_ITEM_ROW});
    uint32_t seed = 11;
    for (int i = 0; i < BODIES; ++i) {
      const bool is_building = i == BODIES - 1;
      const vector3 at = ORIGIN + (is_building ? vector3{0.0f, 6.0f, 0.0f}
                                               : vector3{random_float(seed, 60.0f) - 30.0f, random_float(seed, 4.0f),
                                                         random_float(seed, 60.0f) - 30.0f});
      prop_block block;
      object* o = nullptr;
      if (i < ITEMS) {
        item_block(&block, TEST_ITEM_ROW, at);
        o = object_create(&w, object_type_id("item"), &block, zone, OBJECT_HANDLE_NONE);
      } else {
        float xyz[3] = {at.x, at.y, at.z};
        prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
        o = object_create(&w, is_building ? bench_class<TYPE_BUILDING>() : bench_class<TYPE_DEBRIS>(), &block, zone,
                          OBJECT_HANDLE_NONE);
      }
      if (!o) {
        std::fprintf(stderr, "object %d: %s\n", i, thread_scratch_text());
        continue;
      }
      // The box the queries test: the body's (the test items have no mesh to give one).
      const vector3 half = is_building ? vector3{8.0f, 6.0f, 8.0f} : vector3{0.25f, 0.25f, 0.25f};
      o->world_box.min = at - half;
      o->world_box.max = at + half;
      if (o->body == BODY_NONE)
        o->body = is_building ? box_body(o, {16.0f, 12.0f, 16.0f}, 1.0f, true, COLLISION_INFO_BUILDING_MOVER)
                              : box_body(o, {0.5f, 0.5f, 0.5f}, 20.0f, false, COLLISION_INFO_ITEM);
      if (o->body == BODY_NONE) {
        std::fprintf(stderr, "body %d: %s\n", i, thread_scratch_text());
        continue;
      }
      ++made;
    }
    physics_entity_add_flush();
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

bool accept_any(object*, uint32_t, void*) { return true; }

void bm_explosions_anchor_sphere_queries(benchmark::State& state) {
  scene& s = the_scene();
  object_handle found[EXPLOSION_OBJECTS_MAX];
  for (auto _ : state) {
    int seen = 0;
    for (const vector3& at : s.blasts)
      seen += physics_query_sphere(at, RADIUS, found, EXPLOSION_OBJECTS_MAX, COLLISION_INFO_OVERLAP_QUERY, accept_any,
                                   nullptr);
    benchmark::DoNotOptimize(seen);
    state.counters["objects"] = seen;
  }
  state.SetItemsProcessed(state.iterations() * EXPLOSIONS);
}
BENCHMARK(bm_explosions_anchor_sphere_queries)->Unit(benchmark::kMicrosecond);

void bm_explosions_apply_20(benchmark::State& state) {
  scene& s = the_scene();
  if (s.made != BODIES) return state.SkipWithError("the scene is incomplete");
  const int debris_before = explosion_service_calls_get().debris_hits;
  for (auto _ : state) {
    for (const vector3& at : s.blasts)
      explosion_apply(&s.row, nullptr, nullptr, at, matrix33(), -1, {0.0f, 1.0f, 0.0f});
  }
  state.counters["items_left"] = world_main().type_lists[OBJECT_TYPE_ITEM].count;
  state.counters["waiting"] = explosion_requests_waiting();
  state.counters["debris_hits_per_frame"] =
      double(explosion_service_calls_get().debris_hits - debris_before) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * EXPLOSIONS);
}
BENCHMARK(bm_explosions_apply_20)->Unit(benchmark::kMicrosecond);

// The same 20 through the game's frame pass: queued by explosion_create (the pool holds 20), then
// applied together by explosion_process_requests (one source and owner: no spacing between them).
void bm_explosions_create_and_process_20(benchmark::State& state) {
  scene& s = the_scene();
  if (s.made != BODIES) return state.SkipWithError("the scene is incomplete");
  const int before = explosion_applied_count();
  for (auto _ : state) {
    // Past the spacing the last applied explosion set (untimed).
    state.PauseTiming();
    game_clock_advance(int64_t{EXPLOSION_SPACING_MAX_MS + 1} * 1000, int64_t{EXPLOSION_SPACING_MAX_MS + 1} * 1000);
    state.ResumeTiming();
    for (const vector3& at : s.blasts)
      if (!explosion_create(&s.row, nullptr, nullptr, at, nullptr, -1, false, matrix33()))
        return state.SkipWithError("the request pool refused");
    explosion_process_requests();
  }
  state.counters["applied_per_frame"] = double(explosion_applied_count() - before) / double(state.iterations());
  state.SetItemsProcessed(state.iterations() * EXPLOSIONS);
}
BENCHMARK(bm_explosions_create_and_process_20)->Unit(benchmark::kMicrosecond);

}  // namespace
