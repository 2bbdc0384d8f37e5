// Projectiles in flight: 128 rockets (the pool's capacity), each propelled and homing on a vehicle
// far ahead, with open space around them.
//  - projectiles_pass_and_step: the projectile pass (one fixed step of propulsion and homing, the
//    speed limit, the flight-path alignment) and the physics step of their 128 bodies.
//  - the anchor projectiles_step_only: the physics step of the same 128 bodies without the pass.
// Every 200 iterations the rockets go back to their start (untimed), so they never reach the target.
// Closing note: measured on the sanitizer build (the default preset did not build then) of a busy
// 8-core machine (load 18-22): the pass and step take 689 us of CPU against the anchor's 430 us, so
// the pass costs about 2 us per projectile a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/message.h"
#include "bench/bench_target.h"
#include "bench/bench_wiring.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/projectile.h"
#include "weapons/projectile_flight.h"
#include "world/object.h"
#include "world/object_pool.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

constexpr int ROCKETS = PROJECTILE_POOL_SIZE;
constexpr int RESET_EVERY = 200;
// Away from the scenes of the other benchmarks sharing the physics world.
const vector3 ORIGIN{-200.0f, 60.0f, -200.0f};

vector3 start_of(int i) {
  return ORIGIN + vector3{static_cast<float>(i % 16) * 3.0f, static_cast<float>(i / 16) * 3.0f, 0.0f};
}

struct scene {
  std::vector<projectile*> rockets;

  scene() {
    bench_wiring_install();
    if (!physics_world_init()) std::fprintf(stderr, "no physics world: %s\n", thread_scratch_text());
    if (!world_module_init()) std::fprintf(stderr, "no world: %s\n", thread_scratch_text());
    const std::string rows = weapon_record(
        "bench_rocket", 2,
        "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>test_item"
        "</Model><Start_Speed>20</Start_Speed><Max_Speed>40</Max_Speed><Acceleration>20</Acceleration><Gravity>0"
        "</Gravity><Projectile_Flags><Flag>align orient to flightpath</Flag></Projectile_Flags></Projectile_Info>");
    if (!weapon_rows_load(rows)) std::fprintf(stderr, "no rows: %s\n", thread_scratch_text());
    world& w = world_main();
    world_zone* zone = world_zone_add(&w, "bench_06_06");
    prop_block block;
    float xyz[3] = {ORIGIN.x, ORIGIN.y, ORIGIN.z + 3000.0f};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    object* target = object_create(&w, bench_target_class(), &block, zone, OBJECT_HANDLE_NONE);
    const weapon_info* row = weapon_info_find("bench_rocket");
    for (int i = 0; i < ROCKETS && row; ++i) {
      projectile* p = projectile_create(OBJECT_HANDLE_NONE, row, matrix33(), start_of(i), {0.0f, 0.0f, 20.0f}, {},
                                        0xffffffffu, zone);
      if (!p || p->body == BODY_NONE) {
        std::fprintf(stderr, "rocket %d: %s\n", i, thread_scratch_text());
        continue;
      }
      p->homing_target = target ? target->handle : OBJECT_HANDLE_NONE;
      rockets.push_back(p);
    }
  }

  void reset() {
    for (size_t i = 0; i < rockets.size(); ++i) {
      physkit_body_set_transform(rockets[i]->body, start_of(static_cast<int>(i)), matrix33());
      physkit_body_set_linear_velocity(rockets[i]->body, {0.0f, 0.0f, 20.0f});
    }
  }
};

scene& the_scene() {
  static scene s;
  return s;
}

void run(benchmark::State& state, bool pass) {
  scene& s = the_scene();
  s.reset();
  int n = 0;
  for (auto _ : state) {
    if (++n % RESET_EVERY == 0) {
      state.PauseTiming();
      s.reset();
      state.ResumeTiming();
    }
    if (pass) projectiles_update_pass(PROJECTILE_STEP);
    physics_world_step();
  }
  state.counters["rockets"] = static_cast<double>(s.rockets.size());
}

void projectiles_pass_and_step(benchmark::State& state) { run(state, true); }
void projectiles_step_only(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(projectiles_pass_and_step)->Unit(benchmark::kMicrosecond);
BENCHMARK(projectiles_step_only)->Unit(benchmark::kMicrosecond);
