// Eight demo flyers flown for 600 physics steps of 1/60 s: four under gotos that arrive, four
// under moves, with wind gusts and idle drift, each step running the flight model in the kit's
// step and the flyers' update after it; against the same eight bodies whose velocities are set
// straight toward the same goals each step, with the same kit steps (the anchor).
//
// Closing note: see the closing note of the branch that added it for the figures.
#include <benchmark/benchmark.h>

#include "bench/bench_side_by_side.h"
#include "bench/vehicle_bench_fixture.h"
#include "effects/weather.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/physics/kit_world.h"
#include "vehicles/flyer/flight_model.h"
#include "vehicles/flyer/flyer.h"
#include "vehicles/vehicle_tweaks.h"

namespace {

constexpr int FLYERS = 8;
constexpr int STEPS = 600;
constexpr float STEP = 1.0f / 60.0f;

struct flyer_fleet {
  std::vector<uint8_t> cpu, gpu;
  flyer* flyers[FLYERS] = {};
  vector3 starts[FLYERS];
  bool ready = false;

  explicit flyer_fleet(benchmark::State& state) {
    if (!vehicle_bench::shared(state)) return;
    const std::string data = build_paths::build_dir() + "/data/";
    if (!read_whole_file((data + "demo_flyer.ccar_pc").c_str(), cpu) ||
        !read_whole_file((data + "demo_flyer.gcar_pc").c_str(), gpu) ||
        !vehicle_mesh_on_load("demo_flyer", nullptr, cpu.data(), static_cast<uint32_t>(cpu.size()), gpu.data(),
                              static_cast<uint32_t>(gpu.size())))
      return;
    const int row = vehicle_info_index_by_name("demo_flyer");
    if (row < 0) return;
    static uint8_t container;
    vehicle_table_records()[row].stream_container = reinterpret_cast<stream2_container*>(&container);
    world* w = &world_main();
    // The fixture's zone "bench_08_08" holds the flyers too.
    world_zone* zone = w->zone_table[8 * 16 + 8];
    g_vehicle_tweaks.flyer_default_urgency = 1.0f;
    g_vehicle_tweaks.flyer_default_max_vel_mag = 30.0f;
    g_vehicle_tweaks.flyer_min_lookat_vel_sq = 1.0f;
    g_vehicle_tweaks.flyer_wind_force_scalar = 1.0f;
    g_vehicle_tweaks.flyer_hover_noise_length = 2.0f;
    for (int i = 0; i < FLYERS; ++i) {
      prop_block block;
      starts[i] = {static_cast<float>(i) * 12.0f, 200.0f, 40.0f};
      float xyz[3] = {starts[i].x, starts[i].y, starts[i].z};
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      prop_block_add_string("demo_flyer", &block, pk_vehicle_type);
      flyers[i] = flyer_from_object(object_create(w, object_type_id("flyer"), &block, zone, OBJECT_HANDLE_NONE));
      if (!flyers[i]) return;
      if (!flyers[i]->stream_in_out(true)) return;
      flyers[i]->lift_factor = 1.0f;
      flyers[i]->spool_time = timestamp{};
    }
    wind_record().wind_speed = 12.0f;
    wind_record().wind_direction = 45.0f;
    ready = true;
  }

  // Back to the start, still, with the flight model's commands given again.
  void reset() {
    for (int i = 0; i < FLYERS; ++i) {
      flyer* f = flyers[i];
      physkit_body_set_transform(f->body, starts[i], matrix33{});
      physkit_body_set_linear_velocity(f->body, vector3{});
      physkit_body_set_angular_velocity(f->body, vector3{});
      if (i < FLYERS / 2)
        flyer_set_goto(f, starts[i] + vector3{20.0f, 5.0f, 30.0f}, true);
      else
        flyer_set_move(f, vector3{1.0f, 0.0f, static_cast<float>(i % 2)});
    }
  }

  vector3 goal_velocity(int i) const {
    const flyer* f = flyers[i];
    if (f->move_active) return f->move_direction * f->max_speed;
    const vector3 d = f->goto_target - f->centre_of_mass;
    const float length = vector3_length(d);
    return length > 0.1f ? d * (std::fmin(length, f->max_speed) / length) : vector3{};
  }
};

void flyer_flight_steps(benchmark::State& state) {
  static flyer_fleet fleet(state);
  if (!fleet.ready) {
    state.SkipWithError((std::string("the demo flyers did not build: ") + thread_scratch_text()).c_str());
    return;
  }
  kit_world* world = physics_world_get();
  bench_side_by_side timing;
  for (auto _ : state) {
    timing.round(
        state,
        [&] {
          for (flyer* f : fleet.flyers) flyer_control_action_add(f);
          fleet.reset();
          for (int s = 0; s < STEPS; ++s) {
            kit_world_step(world, STEP);
            for (flyer* f : fleet.flyers) flyer_update(f, STEP);
          }
          for (flyer* f : fleet.flyers) flyer_control_action_remove(f);
        },
        [&] {
          fleet.reset();
          for (int s = 0; s < STEPS; ++s) {
            for (int i = 0; i < FLYERS; ++i)
              physkit_body_set_linear_velocity(fleet.flyers[i]->body, fleet.goal_velocity(i));
            kit_world_step(world, STEP);
          }
        });
  }
  timing.report(state);
  state.counters["us_per_flyer_step"] =
      timing.ours.empty() ? 0.0 : bench_side_by_side::median(timing.ours) * 1e6 / (FLYERS * STEPS);
}
BENCHMARK(flyer_flight_steps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
