// Streaming the model layer of 32 demo cars in and out (parts, chassis body with its filtered list
// shape, light records, render instances on the null device, then everything given back), against
// creating and releasing 32 bare kit bodies with the same list shape (the anchor).
//
// Closing note (default preset, side by side on the thread's CPU clock, five runs at a load of 24
// to 28): ours 0.89-1.28 ms at best (median 1.1-2.2 ms) against 35-59 us for the bare bodies, 15 to
// 28 times. A profile of the stream-in and out: the chassis body is a third of it (the list shape
// built over the chassis and part shapes, its compound inserting each child into its box tree, and
// the physics memory behind it; the filtered collection over it), the automobile's own physics
// vehicle and the render instances a few per cent each, the release a tenth. The anchor reuses one
// finished shape; each vehicle's own filtered list shape is the model layer's work, so it stays.
#include <benchmark/benchmark.h>

#include "bench/bench_side_by_side.h"
#include "bench/vehicle_bench_fixture.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_shape.h"

namespace {

using vehicle_bench::CARS;
using vehicle_bench::fixture;
using vehicle_bench::shared;

// The cars' model layer in and out.
void stream_cars(fixture* f) {
  for (vehicle* v : f->cars) v->stream_in_out(true);
  for (vehicle* v : f->cars) v->stream_in_out(false);
  physics_entity_remove_flush();
}

// The anchor's shape: the first car's chassis shape, kept past its stream-out (null when none).
kit_shape* chassis_shape(benchmark::State& state, fixture* f) {
  vehicle* first = f->cars[0];
  first->stream_in_out(true);
  kit_shape* shape = physkit_body_get_shape(first->body);
  if (shape) kit_shape_add_reference(shape);
  first->stream_in_out(false);
  physics_entity_remove_flush();
  if (!shape) state.SkipWithError("the car has no chassis shape");
  return shape;
}

// The anchor: 32 bodies over that shape, made and released.
void bare_bodies(fixture* f, kit_shape* shape) {
  body_handle bodies[CARS];
  for (int i = 0; i < CARS; ++i) {
    physkit_body_create_info ci;
    physkit_body_init_defaults(&ci);
    ci.shape_kind = PHYSKIT_SHAPE_KIND_GIVEN;
    ci.shape = shape;
    ci.position = f->cars[static_cast<size_t>(i)]->position;
    ci.mass = 1400.0f;
    ci.motion_type = KIT_MOTION_BOX_INERTIA;
    bodies[i] = physkit_rigid_body_create(ci);
  }
  for (body_handle b : bodies) physkit_rigid_body_release(b);
  physics_entity_remove_flush();
}

void vehicle_stream_in_out(benchmark::State& state) {
  fixture* f = shared(state);
  if (!f) return;
  for (auto _ : state) stream_cars(f);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CARS);
}
BENCHMARK(vehicle_stream_in_out)->Unit(benchmark::kMicrosecond);

void vehicle_bare_bodies(benchmark::State& state) {
  fixture* f = shared(state);
  kit_shape* shape = f ? chassis_shape(state, f) : nullptr;
  if (!shape) return;
  for (auto _ : state) bare_bodies(f, shape);
  kit_shape_remove_reference(shape);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * CARS);
}
BENCHMARK(vehicle_bare_bodies)->Unit(benchmark::kMicrosecond);

// Both in one round: the cars' model layer in and out, then the 32 bare bodies.
void vehicle_stream_side_by_side(benchmark::State& state) {
  fixture* f = shared(state);
  kit_shape* shape = f ? chassis_shape(state, f) : nullptr;
  if (!shape) return;
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { stream_cars(f); }, [&] { bare_bodies(f, shape); });
  kit_shape_remove_reference(shape);
  sides.report(state);
}
BENCHMARK(vehicle_stream_side_by_side)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
