// The riders of 32 streamed demo cars: each car carries a driver and a passenger of the demo
// guard's row, and each frame every occupant's state is updated and it is carried with its car
// (the seat's point velocity, the thrown-off test, the seat animation's settling) while the cars
// move; a further eight characters board (put in, then straight in) and leave again at once. 600
// frames, timed side by side with writing the same 64 characters' transforms straight from their
// seat waypoints (the anchor). The riders have no rig (no character containers here), so the
// occupants' states are updated as the interaction pass does for each vehicle, without the pass's
// release of characters that are not streamed in.
//
// Closing note: see the closing note of the boarding work for the figures.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/table_check.h"
#include "bench/bench_side_by_side.h"
#include "bench/boarding_bench_characters.h"
#include "bench/vehicle_bench_fixture.h"
#include "characters/human.h"
#include "physics/rigid_body.h"
#include "vehicles/interaction/boarding_common.h"
#include "vehicles/interaction/entering.h"
#include "vehicles/interaction/leaving.h"
#include "vehicles/interaction/occupant_dispatch.h"
#include "vehicles/interaction/riding.h"
#include "vehicles/vehicle.h"

namespace {

using vehicle_bench::CARS;
using vehicle_bench::fixture;
using vehicle_bench::shared;

constexpr int FRAMES = 600;
constexpr int BOARDERS = 8;

struct riders {
  std::vector<human*> seated;  // two a car
  std::vector<human*> boarders;
  bool ready = false;
};

// The cars take the demo car's interaction record (the shared fixture reads the rows only).
bool give_interaction(fixture* f) {
  if (!f->cars.empty() && vehicle_interaction_info_of(f->cars[0])) return true;
  if (!vehicle_bench::read_table("vehicle_interactions.xtbl", [](const xml_node* table) -> bool {
        table_problems problems;
        return vehicle_interactions_read(&vehicle_interactions(), table, -1, &problems);
      }))
    return false;
  const vehicle_interaction_info* info = vehicle_interaction_find("demo_car");
  if (!info) return false;
  for (vehicle* v : f->cars) {
    v->info->vehicle_interaction = info;
    vehicle_interaction_state_init(&v->interaction, v);
  }
  return true;
}

riders& board_riders(fixture* f) {
  static riders r;
  if (r.ready || !boarding_bench::load_character_rows() || !give_interaction(f)) return r;
  vehicle_occupant_tables_install();
  for (vehicle* v : f->cars) {
    v->stream_in_out(true);
    vehicle_interaction_resolve_parts(v);
    for (int seat = 0; seat < 2; ++seat) {
      human* h = boarding_bench::make_guard(v->position + vector3{1.0f, 0.0f, 1.0f}, v);
      const vehicle_enter_request request{seat, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
      if (!h || !human_enter_vehicle(h, v, &request)) return r;
      const int index = vehicle_get_seat_index(h, &v->interaction);
      if (index >= 0 && v->interaction.occupants[index].action == OCCUPANT_ACTION_PUT_IN)
        vehicle_occupant_update_action(&v->interaction, index);
      r.seated.push_back(h);
    }
  }
  for (int i = 0; i < BOARDERS; ++i) {
    human* h = boarding_bench::make_guard(f->cars[static_cast<size_t>(i)]->position + vector3{1.5f, 0.0f, 1.0f},
                                          f->cars[static_cast<size_t>(i)]);
    if (!h) return r;
    r.boarders.push_back(h);
  }
  r.ready = true;
  return r;
}

// One frame of the cars' motion: each car's body is given a velocity that turns slowly.
void move_cars(fixture* f, int frame) {
  for (size_t i = 0; i < f->cars.size(); ++i) {
    vehicle* v = f->cars[i];
    const float a = 0.01f * static_cast<float>(frame + static_cast<int>(i));
    const vector3 velocity{6.0f * std::sin(a), 0.0f, 6.0f * std::cos(a)};
    if (v->body != BODY_NONE) physkit_body_set_linear_velocity(v->body, velocity);
    v->set_transform(v->position + velocity * BOARDING_FRAME_SECONDS, v->orientation, false);
  }
}

// The shared cars with their riders, null (the benchmark skipped) when they could not board.
riders* ready_riders(benchmark::State& state, fixture** out) {
  *out = shared(state);
  if (!*out) return nullptr;
  riders& r = board_riders(*out);
  if (r.ready) return &r;
  state.SkipWithError("the riders could not board");
  return nullptr;
}

// Ours: 600 frames of the riders' states and carrying, with a boarder in and out each frame.
void riding_frames(fixture* f, riders& r) {
  for (int frame = 0; frame < FRAMES; ++frame) {
    move_cars(f, frame);
    // A boarder gets in at the frame's start and out again at its end.
    human* h = r.boarders[static_cast<size_t>(frame % BOARDERS)];
    vehicle* v = f->cars[static_cast<size_t>(frame % BOARDERS)];
    const vehicle_enter_request request{2, 0, -1, REQUEST_IMMEDIATE | REQUEST_FORCED};
    if (human_enter_vehicle(h, v, &request)) {
      const int index = vehicle_get_seat_index(h, &v->interaction);
      if (index >= 0) vehicle_occupant_update_action(&v->interaction, index);
    }
    for (vehicle* car : f->cars) {
      for (int i = 0; i < VEHICLE_OCCUPANTS_MAX; ++i)
        if (car->interaction.occupants[i].human != OBJECT_HANDLE_NONE)
          vehicle_occupant_update_state(&car->interaction, i);
      vehicle_occupants_place(car);
    }
    const uint32_t out = EXIT_IMMEDIATE;
    human_exit_vehicle(&out, h);
  }
}

// The anchor: the same cars moved, and the 64 riders' transforms written from their seat waypoints.
void seat_transforms(fixture* f, riders& r) {
  for (int frame = 0; frame < FRAMES; ++frame) {
    move_cars(f, frame);
    for (size_t i = 0; i < r.seated.size(); ++i) {
      vehicle* v = f->cars[i / 2];
      vector3 p;
      matrix33 o;
      interaction_waypoint_transform(vehicle_interaction_info_of(v), v,
                                     interaction_find_seat_waypoint(static_cast<int>(i % 2), v), &p, &o);
      r.seated[i]->set_transform(p, o, true);
    }
  }
}

void vehicle_riding_side_by_side(benchmark::State& state) {
  fixture* f = nullptr;
  riders* boarded = ready_riders(state, &f);
  if (!boarded) return;
  bench_side_by_side sides;
  for (auto _ : state)
    sides.round(
        state, [&] { riding_frames(f, *boarded); }, [&] { seat_transforms(f, *boarded); });
  sides.report(state);
  // The riders still seated after the rounds (two a car when none was thrown off).
  int seated = 0;
  for (vehicle* car : f->cars)
    for (const vehicle_occupant& o : car->interaction.occupants)
      if (o.human != OBJECT_HANDLE_NONE && o.role == OCCUPANT_SEATED) ++seated;
  state.counters["seated"] = seated;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * FRAMES);
}
BENCHMARK(vehicle_riding_side_by_side)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
