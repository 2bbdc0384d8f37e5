// The vehicles' passes before and after the physics step and the render synchronisation for the
// 28 streamed demo cars and the 4 tracked vehicles of vehicle_bench_fixture.h (parked, engines
// running, in view of a camera 20 m away; the tracks' segments placed every frame), 600 frames of
// 1/30 s with the physics world stepped between the passes (the step is not timed), against
// walking the world's vehicle list and copying each of the 32 bodies' transforms to its object
// (the anchor). Both are timed on the thread's CPU clock, side by side.
// Counters: ms per frame of each, and the passes' time / the anchor's, in all and per frame at the
// minimum and the median, with the load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "bench/bench_paired.h"
#include "bench/bench_side_by_side.h"
#include "bench/vehicle_bench_fixture.h"
#include "physics/collision_filter.h"
#include "physics/rigid_body.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_state.h"
#include "vehicles/vehicle_update.h"
#include "world/world_zone.h"

namespace {

using vehicle_bench::fixture;
using vehicle_bench::shared;

constexpr int FRAMES = 600;
constexpr float FRAME = 1.0f / 30.0f;
constexpr float CAMERA_DISTANCE = 20.0f;
constexpr float GROUND_SIZE = 200.0f;
constexpr int FIXTURE_ZONE_CELL = 8 * 16 + 8;  // the fixture's zone "bench_08_08"

// The cars streamed in with their engines running, in a loaded zone that covers every grid cell
// (the pass destroys a vehicle outside one), for one benchmark.
struct parked_cars {
  explicit parked_cars(fixture* f) : cars(f->cars) {
    cars.insert(cars.end(), f->tanks.begin(), f->tanks.end());
    world& w = world_main();
    zone = w.zone_table[FIXTURE_ZONE_CELL];
    if (zone) {
      saved_state = zone->state;
      zone->state = ZONE_STATE_OBJECTS_CREATED;
      for (world_zone*& cell : w.zone_table)
        if (!cell) {
          cell = zone;
          filled.push_back(&cell);
        }
    }
    // A fixed ground under the cars, whose top is at y = 0.
    physkit_body_create_info ground_info;
    physkit_body_init_defaults(&ground_info);
    ground_info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    ground_info.box_size = vector3{GROUND_SIZE, 1.0f, GROUND_SIZE};
    ground_info.position = vector3{0.0f, -0.5f, 0.0f};
    ground_info.motion_type = KIT_MOTION_FIXED;
    ground_info.filter_info = COLLISION_INFO_ZONE;
    ground = physkit_rigid_body_create(ground_info);
    saved_hooks = vehicle_update_hooks_get();
    vehicle_update_hooks_get().camera_distance = [](const vector3&) { return CAMERA_DISTANCE; };
    for (vehicle* v : cars) {
      v->stream_in_out(true);
      v->veh_flags |= VEH_F_ENGINE_RUNNING;
    }
    physics_entity_add_flush();
  }
  ~parked_cars() {
    for (vehicle* v : cars) v->stream_in_out(false);
    physkit_rigid_body_release(ground);
    physics_entity_remove_flush();
    vehicle_update_hooks_get() = saved_hooks;
    for (world_zone** cell : filled) *cell = nullptr;
    if (zone) zone->state = saved_state;
  }
  parked_cars(const parked_cars&) = delete;
  parked_cars& operator=(const parked_cars&) = delete;

  std::vector<vehicle*> cars;
  body_handle ground = BODY_NONE;
  world_zone* zone = nullptr;
  int saved_state = 0;
  std::vector<world_zone**> filled;
  vehicle_update_hooks saved_hooks{};
};

// The anchor: the world's vehicles walked, each body's transform copied to its object.
void copy_transforms() {
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i) {
    vehicle* v = vehicle_from_object(w.objects[i]);
    vector3 position;
    matrix33 orientation;
    if (v && v->body != BODY_NONE && physkit_body_get_transform(v->body, &position, &orientation))
      v->set_transform(position, orientation, false);
  }
}

void vehicle_passes_against_transform_copies(benchmark::State& state) {
  fixture* f = shared(state);
  if (!f) return;
  parked_cars parked(f);
  double passes = 0.0, anchor = 0.0;
  std::vector<double> passes_frames, anchor_frames;
  for (auto _ : state) {
    passes = anchor = 0.0;
    passes_frames.clear();
    anchor_frames.clear();
    for (int frame = 0; frame < FRAMES; ++frame) {
      double start = bench_thread_seconds();
      vehicles_pre_physics_pass(FRAME);
      double ours = bench_thread_seconds() - start;
      physics_world_step();
      start = bench_thread_seconds();
      vehicles_post_physics_pass(FRAME);
      for (vehicle* v : parked.cars) v->update_render();
      ours += bench_thread_seconds() - start;
      start = bench_thread_seconds();
      copy_transforms();
      const double peer = bench_thread_seconds() - start;
      passes += ours;
      anchor += peer;
      passes_frames.push_back(ours);
      anchor_frames.push_back(peer);
    }
    state.SetIterationTime(passes);
  }
  bench_report_ours_over_peer(state, passes_frames, anchor_frames, "passes", "anchor", "passes_over_anchor");
  state.counters["passes_ms_per_frame"] = passes * 1e3 / FRAMES;
  state.counters["anchor_ms_per_frame"] = anchor * 1e3 / FRAMES;
  state.counters["passes_over_anchor"] = anchor > 0.0 ? passes / anchor : 0.0;
  int streamed = 0;
  for (vehicle* v : parked.cars) streamed += v->model_present && v->body != BODY_NONE ? 1 : 0;
  state.counters["vehicles_streamed"] = streamed;
}
BENCHMARK(vehicle_passes_against_transform_copies)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

}  // namespace
