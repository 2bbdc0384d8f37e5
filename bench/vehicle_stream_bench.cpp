// Streaming the model layer of 32 demo cars in and out (parts, chassis body with its filtered list
// shape, light records, render instances on the null device, then everything given back), against
// creating and releasing 32 bare kit bodies with the same list shape (the anchor).
//
// Closing note (default preset, medians of three repetitions on the shared 8-core machine under
// load): the 32 cars stream in and out in 1.75 ms (55 us a car) against 81 us for the 32 bare
// bodies (about 22 times). Most of a car's time is its render instances (the vehicle's own and
// the four wheels') with their kd-trees, then the list shape's wrappers and the filter collection.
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
