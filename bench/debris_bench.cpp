// The debris pass and the per-object updates of 500 debris objects (half kept, half short-lived;
// half of them visible; a quarter fading with no clock running, so every frame sees the same
// pieces) for 600 frames, against walking the same 500 kit bodies and copying their transforms
// (the anchor).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "base/message.h"
#include "bench/bench_wiring.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "world/level_objects/debris.h"
#include "world/object_classes.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

constexpr int PIECES = 500;
constexpr int FRAMES = 600;

struct debris_scene {
  std::vector<object_debris*> pieces;
  std::vector<kit_object_id> bodies;

  debris_scene() {
    // The steps run in this order and stop at the first failure. Both vectors then stay empty and
    // the benchmarks walk nothing.
    if (!bench_wiring_install() || !world_classes_register() || !world_module_init()) {
      fprintf(stderr, "debris: %s\n", thread_scratch_text());
      return;
    }
    world_zone* zone = world_zone_add(&world_main(), "bench_07_07");
    kit_shape* box = kit_shape_create_box({0.25f, 0.25f, 0.25f}, 0.0f);
    for (int i = 0; i < PIECES; ++i) {
      debris_create_info info;
      // A grid of 25 columns one unit apart, with z growing by 1/25 per piece: piece 37 lies at x
      // + 12, z + 1.48.
      info.position = zone_center_from_name(zone->name) + vector3{static_cast<float>(i % 25), 1.0f, i / 25.0f};
      info.mass = 5.0f;
      info.kept = i % 2 ? 1 : 0;
      object_debris* d = debris_create(info, zone);
      if (!d) break;
      // The flags repeat every four pieces: 0 and 1 are visible, 1 and 3 are kept, and 3 alone
      // fades. The 125 fading pieces are thus all kept and hidden.
      d->visible = (i / 2) % 2 == 0;
      if (i % 4 == 3) debris_set_lifetime(d, 0, 500, false);  // fading, the clock stands
      kit_body_info body;
      body.shape = box;
      body.position = {info.position.x, info.position.y, info.position.z};
      body.mass = info.mass;
      d->body = kit_body_create(body);
      bodies.push_back(d->body);
      pieces.push_back(d);
    }
    // Dropped only after the loop, since each body is created from this one shape.
    kit_shape_remove_reference(box);
  }
};

debris_scene& scene() {
  // Built on the first call, ahead of the timed loop, and shared by both benchmarks, so the world
  // is set up once per process.
  static debris_scene instance;
  return instance;
}

void bm_debris_pass_and_updates(benchmark::State& state) {
  debris_scene& s = scene();
  for (auto _ : state) {
    for (int frame = 0; frame < FRAMES; ++frame) {
      debris_update_pass();
      // The pointers are gathered once and never refreshed, so every piece has to outlive all
      // iterations. One iteration makes 600 x 500 = 300,000 updates when all pieces were created.
      for (object_debris* d : s.pieces) debris_update(d);
    }
    benchmark::DoNotOptimize(s.pieces.data());
  }
  state.counters["pieces"] = static_cast<double>(debris_count());
  state.SetItemsProcessed(state.iterations() * FRAMES * static_cast<int64_t>(s.pieces.size()));
}

void bm_body_transform_walk(benchmark::State& state) {
  debris_scene& s = scene();
  // Sized before the timing starts, so the walk itself allocates nothing here; each frame
  // overwrites the same copies.
  std::vector<kit_transform> copies(s.bodies.size());
  for (auto _ : state) {
    for (int frame = 0; frame < FRAMES; ++frame)
      for (size_t i = 0; i < s.bodies.size(); ++i) kit_body_get_transform(s.bodies[i], &copies[i]);
    benchmark::DoNotOptimize(copies.data());
  }
  state.SetItemsProcessed(state.iterations() * FRAMES * static_cast<int64_t>(s.bodies.size()));
}

}  // namespace

BENCHMARK(bm_debris_pass_and_updates)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_body_transform_walk)->Unit(benchmark::kMillisecond);
