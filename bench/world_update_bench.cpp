// world_update with 5,000 objects in 500 groups (a root and nine children each) along a 5 km line,
// the stream position sweeping along it 5 m a frame and one zone changing state a frame, against
// the anchor: a brute-force walk over the same objects testing the fine-radius sphere each frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "app/stream2.h"
#include "base/clock.h"
#include "base/message.h"
#include "bench/bench_wiring.h"
#include "world/camera_position.h"
#include "world/object_hierarchy.h"
#include "world/object_type_registry.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_hooks.h"
#include "world/world_module.h"
#include "world/world_update.h"

namespace {

constexpr int GROUPS = 500;
constexpr int PER_GROUP = 10;
constexpr float LINE_HALF = 2500.0f;
constexpr float STEP = 5.0f;

bool request(stream2_container* c) {
  ++c->ref_count;
  c->state = STREAM2_LOADING;
  return true;
}
void release(stream2_container* c) {
  if (c->ref_count > 0 && --c->ref_count == 0) c->state = STREAM2_NOT_LOADED;
}
int container_state(const stream2_container* c) { return c ? static_cast<int>(c->state) : 0; }
bool not_busy() { return false; }
// The zones of the line never leave the coarse box.
float radius(int layer) { return layer == 0 ? WORLD_FINE_RADIUS_DEFAULT : 20000.0f; }

struct line_world {
  std::vector<object*> objects;
  world_zone* toggled = nullptr;
  stream2_container container{};
  bool ok = false;

  line_world() {
    timer_init();
    if (!bench_wiring_install() || !world_module_init()) {
      fprintf(stderr, "world: %s\n", thread_scratch_text());
      return;
    }
    world_hooks& hooks = world_hooks_get();
    hooks.container_request = request;
    hooks.container_release = release;
    hooks.container_state = container_state;
    hooks.stream_busy = not_busy;
    hooks.streamer_radius = radius;
    object_hierarchy_init();
    world* w = &world_main();
    char name[32];
    for (int column = 3; column <= 12; ++column) {
      snprintf(name, sizeof name, "bench_%02d_08", column);
      world_zone_add(w, name)->state = ZONE_STATE_OBJECTS_CREATED;
    }
    toggled = world_zone_add(w, "bench_07_09");
    toggled->container = &container;
    w->defer_stream = 1;
    for (int g = 0; g < GROUPS; ++g) {
      const float x = -LINE_HALF + (2 * LINE_HALF) * g / GROUPS;
      object_handle root = OBJECT_HANDLE_NONE;
      for (int i = 0; i < PER_GROUP; ++i) {
        prop_block block;
        float xyz[3] = {x + 0.2f * i, 1.0f, 0.0f};
        prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
        object* obj = object_create(w, object_type_id("cover_node"), &block, nullptr, root);
        if (!obj) {
          fprintf(stderr, "object %d: %s\n", g * PER_GROUP + i, thread_scratch_text());
          return;
        }
        if (i == 0) root = obj->handle;
        objects.push_back(obj);
      }
    }
    w->defer_stream = 0;
    ok = true;
  }
};

line_world& line() {
  static line_world instance;
  return instance;
}

// The stream position of frame n: back and forth along the line.
vector3 position_at(int64_t frame) {
  const int64_t steps = static_cast<int64_t>(2 * LINE_HALF / STEP);
  int64_t at = frame % (2 * steps);
  if (at > steps) at = 2 * steps - at;
  return {-LINE_HALF + STEP * static_cast<float>(at), 1.0f, 0.0f};
}

void bm_world_update(benchmark::State& state) {
  line_world& l = line();
  if (!l.ok) {
    state.SkipWithError("no world");
    return;
  }
  world* w = &world_main();
  int64_t frame = 0;
  for (auto _ : state) {
    camera_set_world_position(position_at(frame++));
    benchmark::DoNotOptimize(world_update(w, false));
    // One zone change a frame: the zone in range requests its container again next frame.
    release(&l.container);
    l.toggled->state = ZONE_STATE_NOT_LOADED;
  }
  int streamed_in = 0;
  for (object* obj : l.objects) streamed_in += obj->is_streamed_in();
  state.counters["objects"] = static_cast<double>(l.objects.size());
  state.counters["streamed_in"] = streamed_in;
}

void bm_brute_force_sphere_walk(benchmark::State& state) {
  line_world& l = line();
  if (!l.ok) {
    state.SkipWithError("no world");
    return;
  }
  int64_t frame = 0;
  for (auto _ : state) {
    const vector3 centre = position_at(frame++);
    int inside = 0;
    for (object* obj : l.objects) {
      bbox box;
      obj->get_world_bbox(&box.min, &box.max);
      inside += bbox_intersects_sphere(box.min, box.max, centre, WORLD_FINE_RADIUS_DEFAULT);
    }
    benchmark::DoNotOptimize(inside);
  }
  state.counters["objects"] = static_cast<double>(l.objects.size());
}

}  // namespace

BENCHMARK(bm_brute_force_sphere_walk);
BENCHMARK(bm_world_update);
