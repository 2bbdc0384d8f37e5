// (a) The game layer's closest-hit ray cast (query lock, filter state, clamping into the world box,
// the game's collector and the conversion into the game's hit record) against the kit's bare
// closest-hit ray (the anchor) on the same scene of 10,000 fixed boxes owned by world objects:
// 1,000,000 rays per iteration on each side.
// (b) One frame of the object spatial index with 10,000 moving objects (every box moved, then the
// flush: the sweep update and the group work of the pairs it reports) against a brute-force pair
// test over the same boxes (the anchor).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "base/message.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_query.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/object.h"
#include "world/spatial_index.h"

namespace {

// 100 x 100 boxes make the 10,000 of the scene, with centres from 0 to 297 on x and z.
constexpr int SIDE = 100;
constexpr int RAYS = 1000000;
// The boxes are 2 m wide, so 1 m gaps remain through which a ray can miss.
constexpr float SPACING = 3.0f;
constexpr int MOVERS = 10000;

class bench_owner : public object {
 public:
  const char* get_class_name() override { return "bench"; }
  void release() override {}
};

struct bench_ray {
  vector3 from, to;
};

// Advances the caller's seed, wrapping modulo 2^32, and returns its upper 24 bits: the low bits of
// such a generator repeat with short periods, and 24 bits fit a float exactly.
uint32_t next_random(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return seed >> 8;
}

// Scales the 24-bit draw to run from 0 up to range: a draw of 8388608 is half of 2^24, so range 6
// gives 3.
float random_float(uint32_t& seed, float range) { return float(next_random(seed)) / float(1 << 24) * range; }

struct ray_scene {
  // Must keep its size once the bodies exist, since each body stores the address of its owner
  // here.
  std::vector<bench_owner> owners{size_t(SIDE * SIDE)};
  std::vector<bench_ray> rays;

  ray_scene() {
    if (!physics_world_init()) std::fprintf(stderr, "no physics world: %s\n", thread_scratch_text());
    kit_shape* box = kit_shape_create_box({1.0f, 1.0f, 1.0f}, 0.0f);
    for (int i = 0; i < SIDE * SIDE; ++i) {
      kit_body_info info;
      info.shape = box;
      info.motion_type = KIT_MOTION_FIXED;
      info.filter_info = collision_filter_make(0, 0);
      // Box 205 lands at x = 5 * 3 = 15, y = 205 % 3 = 1, z = 2 * 3 = 6. The three heights put the
      // tops at 1, 2 and 3.
      info.position = {float(i % SIDE) * SPACING, float(i % 3), float(i / SIDE) * SPACING};
      kit_object_id id = kit_body_create(info);
      owners[size_t(i)].handle = 0x0102ff00u + uint32_t(i);
      kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, uint64_t(uintptr_t(&owners[size_t(i)])));
      kit_world_add_body(physics_world_get(), id, false);
    }
    // Drops the creator's reference only after the last body has been made from the shape.
    kit_shape_remove_reference(box);
    uint32_t seed = 7;
    for (int i = 0; i < RAYS; ++i) {
      float x = random_float(seed, SIDE * SPACING), z = random_float(seed, SIDE * SPACING);
      // Rays start above the highest top and end below the lowest bottom, slanting up to 3 m on
      // each axis. Braced lists are evaluated left to right, so the order of the random draws, and
      // with it the ray list, is fixed.
      rays.push_back(
          {{x, 20.0f, z}, {x + random_float(seed, 6.0f) - 3.0f, -5.0f, z + random_float(seed, 6.0f) - 3.0f}});
    }
  }
};

ray_scene& the_ray_scene() {
  // Built on first use, before the caller's timed loop, and shared by both ray benchmarks so that
  // they cast the same rays at the same bodies. It is never deleted, which keeps the owners'
  // addresses valid for as long as the bodies refer to them.
  static ray_scene* s = new ray_scene;
  return *s;
}

void bm_anchor_kit_closest_ray(benchmark::State& state) {
  ray_scene& s = the_ray_scene();
  kit_world* world = physics_world_get();
  for (auto _ : state) {
    int hits = 0;
    for (const bench_ray& r : s.rays) {
      kit_ray_input input;
      input.from = {r.from.x, r.from.y, r.from.z};
      input.to = {r.to.x, r.to.y, r.to.z};
      input.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
      // A new collector for each ray, so that an earlier ray's hit can't count for this one.
      kit_closest_ray_collector collector;
      kit_world_ray_cast(world, input, &collector);
      hits += collector.has_hit() ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["hits"] = hits;
  }
  state.SetItemsProcessed(state.iterations() * RAYS);
}
BENCHMARK(bm_anchor_kit_closest_ray)->Unit(benchmark::kMillisecond);

void bm_physics_ray_cast_closest(benchmark::State& state) {
  ray_scene& s = the_ray_scene();
  // One list serves all rays; only the call's return value is counted, not what the list holds.
  physics_hit_list hits;
  for (auto _ : state) {
    int found = 0;
    for (const bench_ray& r : s.rays) {
      physics_ray_request request;
      request.from = r.from;
      request.to = r.to;
      request.filter_info = COLLISION_INFO_TERRAIN_HEIGHT_RAY;
      request.hit_mode = PHYSICS_HIT_CLOSEST;
      found += physics_ray_cast(&request, &hits) ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
    state.counters["hits"] = found;
  }
  state.SetItemsProcessed(state.iterations() * RAYS);
}
BENCHMARK(bm_physics_ray_cast_closest)->Unit(benchmark::kMillisecond);

// ---- (b) ----

struct mover_boxes {
  // Corners of box i, at the same index as its entry in the spatial index. The anchor leaves
  // entries empty.
  std::vector<vector3> min, max;
  std::vector<spatial_entry*> entries;
  int frame = 0;

  // The fixed seed gives both benchmarks the same boxes: centres within 1000 m of the origin on x
  // and z, half sizes from 0.5 to 2 m across and 0.5 to 1.5 m in height.
  mover_boxes() {
    uint32_t seed = 11;
    for (int i = 0; i < MOVERS; ++i) {
      vector3 c{random_float(seed, 2000.0f) - 1000.0f, random_float(seed, 20.0f),
                random_float(seed, 2000.0f) - 1000.0f};
      vector3 h{0.5f + random_float(seed, 1.5f), 0.5f + random_float(seed, 1.0f), 0.5f + random_float(seed, 1.5f)};
      min.push_back(c - h);
      max.push_back(c + h);
    }
  }
  // Every box drifts a little each frame, back and forth.
  void move() {
    // The sign flips every frame, so a box is back in place after two, rounding aside, and the
    // scene stays alike however many iterations run.
    const float step = (frame++ & 1) ? 0.3f : -0.3f;
    for (int i = 0; i < MOVERS; ++i) {
      // The two low bits of i pick one of four diagonals, so boxes move relative to each other and
      // overlaps can change. In the first frame step is -0.3, and box 1 moves by -0.3 on x and 0.3
      // on z.
      const vector3 d{(i & 1) ? step : -step, 0.0f, (i & 2) ? step : -step};
      min[size_t(i)] += d;
      max[size_t(i)] += d;
    }
  }
};

void bm_anchor_brute_force_pairs(benchmark::State& state) {
  mover_boxes boxes;
  for (auto _ : state) {
    boxes.move();
    int pairs = 0;
    for (int i = 0; i < MOVERS; ++i) {
      const vector3 &a0 = boxes.min[size_t(i)], &a1 = boxes.max[size_t(i)];
      // Starting at i + 1 tests each pair once: 10,000 * 9,999 / 2 = 49,995,000 tests a frame.
      for (int j = i + 1; j < MOVERS; ++j) {
        const vector3 &b0 = boxes.min[size_t(j)], &b1 = boxes.max[size_t(j)];
        // Boxes overlap when their ranges meet on all three axes; with <=, touching faces count
        // too.
        pairs += (a0.x <= b1.x && b0.x <= a1.x && a0.y <= b1.y && b0.y <= a1.y && a0.z <= b1.z && b0.z <= a1.z) ? 1 : 0;
      }
    }
    benchmark::DoNotOptimize(pairs);
  }
}
BENCHMARK(bm_anchor_brute_force_pairs)->Unit(benchmark::kMillisecond);

void bm_spatial_index_flush_moving(benchmark::State& state) {
  // One partition large enough for every mover and its pending updates.
  spatial_index_init(14000, 1000, 1000, 2264);
  spatial_index_level_start();
  mover_boxes boxes;
  for (int i = 0; i < MOVERS; ++i)
    boxes.entries.push_back(spatial_index_insert(SPATIAL_DYNAMIC, nullptr, boxes.min[size_t(i)], boxes.max[size_t(i)],
                                                 SPATIAL_FLAG_CHAINS | SPATIAL_FLAG_ROOT));
  // Works off the inserts before the timed loop, whose flushes then have only moves to handle.
  spatial_index_flush_all();
  for (auto _ : state) {
    boxes.move();
    for (int i = 0; i < MOVERS; ++i)
      spatial_index_move(boxes.entries[size_t(i)], boxes.min[size_t(i)], boxes.max[size_t(i)]);
    // One flush after all the moves, so an iteration is a whole frame rather than 10,000 separate
    // updates.
    spatial_index_flush_all();
  }
  // Read before the level ends, so it shows the groups left by the last timed frame.
  state.counters["groups"] = spatial_index_group_count();
  spatial_index_level_end();
}
BENCHMARK(bm_spatial_index_flush_moving)->Unit(benchmark::kMillisecond);

}  // namespace
