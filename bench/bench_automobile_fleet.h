#pragma once
// The automobile benchmarks' fleets: 50 cars of the demo car's chassis box, mass, wheel places and
// radius, springs, tyre friction, engine curve, gears and brakes on the kit vehicle bench's gently
// rolling height field or on the demo territory's ground, 600 steps of 1/60 s after 90 steps of
// settling, with a quarter throttle and half steering. A fleet runs the game's drive-train parts or
// the kit's defaults of the same roles, on the kit's wheels or the game's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/message.h"
#include "base/whole_file.h"
#include "bench/bench_paired.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_vehicle_field.h"
#include "bench/bench_wiring.h"
#include "physics/shape_registry.h"
#include "platform/physics/kit_action.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_vehicle.h"
#include "platform/physics/kit_world.h"
#include "tests/build_paths.h"
#include "vehicles/automobile/drive_train.h"
#include "vehicles/automobile/wheels.h"
#include "vehicles/vehicle_tweaks.h"
#include "world/level/terrain.h"

namespace automobile_fleet {

constexpr int CARS = 50;
constexpr int SETTLE_STEPS = 90;
constexpr int STEPS = 600;
constexpr float STEP = 1.0f / 60.0f;
constexpr float GRAVITY = 9.8f;
// The demo car (content/vehicles/demo_car.txt and its rows).
constexpr float HALF_X = 0.9f, HALF_Y = 0.325f, HALF_Z = 2.1f;
constexpr float BOX_Y = 0.625f;  // the hull's centre above the chassis origin
constexpr float MARGIN = 0.04f;
constexpr float MASS = 1400.0f;
constexpr float RADIUS = 0.35f;
constexpr float WHEEL_X = 0.78f, WHEEL_Y = 0.35f, WHEEL_Z = 1.35f;
constexpr float COMPRESSION = 0.2f, EXTENSION = 0.15f;
constexpr float STRENGTH = 40.0f, DAMPING = 3.0f;
constexpr float FRICTION = 2.4f;
constexpr float START_Y = 1.0f;
constexpr float THROTTLE = 0.25f;
constexpr float STEER = 0.5f;
constexpr float MAX_ANGLE = 0.61f;
constexpr float FULL_ANGLE_SPEED = 22.35f;
constexpr float GEARS[4] = {3.2f, 2.1f, 1.4f, 1.0f};
constexpr float DOWN_RPMS[3] = {2000.0f, 2500.0f, 3000.0f};
constexpr float UP_RPMS[3] = {5000.0f, 5200.0f, 5400.0f};

// The parts' values shared by both fleets (the game's parts derive from the kit's).
inline void set_engine(kit_vehicle_default_engine* e) {
  e->min_rpm = 900.0f;
  e->opt_rpm = 4500.0f;
  e->max_rpm = 6000.0f;
  e->max_torque = 450.0f;
  e->torque_factor_at_min_rpm = 0.6f;
  e->torque_factor_at_max_rpm = 0.8f;
  e->resistance_at_min_rpm = 0.05f;
  e->resistance_at_opt_rpm = 0.1f;
  e->resistance_at_max_rpm = 0.3f;
  e->clutch_slip_rpm = 1500.0f;
}

inline void set_transmission(kit_vehicle_default_transmission* t) {
  t->primary_ratio = 3.5f;
  t->clutch_delay_time = 0.2f;
  t->reverse_ratio = 2.8f;
  t->gear_count = 4;
  for (int g = 0; g < 4; ++g) t->gear_ratios[g] = GEARS[g];
  for (int w = 0; w < 4; ++w) t->wheel_torque_ratio[w] = w < 2 ? 0.0f : 0.5f;
}

inline void set_brakes(kit_vehicle_default_brakes* b) {
  b->min_time_to_block = 0.5f;
  for (int w = 0; w < 4; ++w) b->wheels[w] = {1500.0f, 0.8f, w >= 2};
}

inline void set_steering(kit_vehicle_default_steering* s) {
  s->max_steering_angle = MAX_ANGLE;
  s->full_angle_speed = FULL_ANGLE_SPEED;
  for (int w = 0; w < 4; ++w) s->wheel_steers[w] = w < 2;
}

// The game's parts as the automobile's assembly makes them from the demo rows.
inline void game_parts(hk_custom_vehicle_instance* v) {
  v->set_driver_input(new hk_custom_vehicle_driver_input());
  auto* steering = new hk_custom_vehicle_steering();
  set_steering(steering);
  steering->wheel_max_speed = 180.0f;
  steering->wheel_max_return_speed = 240.0f;
  steering->wheel_damp_angle = steering->wheel_return_damp_angle = 10.0f;
  steering->countersteer_min_speed = 4.47f;
  steering->countersteer_max_speed = 22.35f;
  v->set_steering(steering);
  auto* engine = new hk_custom_vehicle_engine();
  set_engine(engine);
  v->set_engine(engine);
  auto* transmission = new hk_custom_vehicle_transmission();
  set_transmission(transmission);
  transmission->down_shift_rpm = transmission->up_shift_rpm = 0.0f;
  for (int g = 0; g < 3; ++g) {
    transmission->downshift_rpms[g] = DOWN_RPMS[g];
    transmission->upshift_rpms[g] = UP_RPMS[g];
  }
  transmission->clutch_delay_pre_shift = 0.1f;
  v->set_transmission(transmission);
  auto* brakes = new hk_custom_vehicle_brakes();
  set_brakes(brakes);
  v->set_brakes(brakes);
  v->control_flags |= AUTOMOBILE_ENGINE_RUNNING;
  v->max_speed = 56.0f;
  v->max_reverse_speed = 20.0f;
  v->reverse_torque_multiplier = 0.6f;
}

inline void kit_parts(kit_vehicle_instance* v) {
  set_steering(static_cast<kit_vehicle_default_steering*>(v->steering()));
  set_engine(static_cast<kit_vehicle_default_engine*>(v->engine()));
  auto* transmission = static_cast<kit_vehicle_default_transmission*>(v->transmission());
  set_transmission(transmission);
  transmission->down_shift_rpm = DOWN_RPMS[0];
  transmission->up_shift_rpm = UP_RPMS[0];
  set_brakes(static_cast<kit_vehicle_default_brakes*>(v->brakes()));
  auto* input = static_cast<kit_vehicle_default_analog_driver_input*>(v->driver_input());
  input->slope_change_point = input->initial_slope = 1.0f;
}

// ---- the demo territory's ground ----
// The zone "demo_08_08" (the demo car's) read by the game's terrain loader from the data folder:
// its ground and collision shapes from the shape registry, fixed and unturned at the terrain's
// origin as the zone object's terrain bodies are. The cars stand in the zone's middle, each
// dropped onto the ground below its place.
constexpr const char* DEMO_ZONE = "demo_08_08";
constexpr float DEMO_CENTRE_X = 250.0f, DEMO_CENTRE_Z = -250.0f;

struct demo_ground {
  bool ok = false;
  kit_shape* shapes[2] = {nullptr, nullptr};  // ground, collision (either may be missing)
  kit_vec3 origin;
};

inline const demo_ground& demo_ground_get() {
  static std::vector<uint8_t> cpu, gpu;  // the terrain keeps pointing into its images
  static const demo_ground ground = [] {
    demo_ground g;
    bench_wiring_install();
    const std::string base = build_paths::data_dir() + "/" + DEMO_ZONE;
    const std::string name = std::string(DEMO_ZONE) + ".cterrain_pc";
    if (!read_whole_file((base + ".cterrain_pc").c_str(), cpu) ||
        !read_whole_file((base + ".gterrain_pc").c_str(), gpu) ||
        !terrain_load_terrain(name.c_str(), cpu.data(), cpu.size(), gpu.data(), gpu.size())) {
      std::fprintf(stderr, "automobile fleet: demo terrain: %s\n", thread_scratch_text());
      return g;
    }
    const zvk_terrain* terrain = terrain_find(name.c_str());
    if (!terrain || !terrain->record) return g;
    const terrain_record* r = terrain->record;
    g.shapes[0] = shape_registry_get(r->ground_shape);
    g.shapes[1] = shape_registry_get(r->first_collision_model);
    g.origin = {r->origin.x, r->origin.y, r->origin.z};
    g.ok = g.shapes[0] || g.shapes[1];
    return g;
  }();
  return ground;
}

// A world with gravity g and the demo ground fixed in it (null when the terrain did not load).
inline kit_world* demo_ground_world(float gravity) {
  const demo_ground& ground = demo_ground_get();
  if (!ground.ok) return nullptr;
  kit_world_info info;
  info.gravity = {0.0f, -gravity, 0.0f};
  kit_world_info_apply_solver_preset(&info, 5);
  kit_world* world = kit_world_create(info);
  for (kit_shape* shape : ground.shapes) {
    if (!shape) continue;
    kit_body_info body;
    body.shape = shape;
    body.position = ground.origin;
    body.motion_type = KIT_MOTION_FIXED;
    body.friction = 1.0f;
    kit_object_id id = kit_body_create(body);
    kit_world_add_body(world, id, true);
    kit_object_remove_reference(id);
  }
  return world;
}

// Car i's place on the demo ground: the field's rows moved to the zone's middle, `height` above
// the ground below it.
inline kit_vec3 demo_ground_car_start(kit_world* world, int i, float height) {
  const kit_vec3 row = bench_field_car_start(i, 0.0f);
  kit_vec3 at{DEMO_CENTRE_X + row.x, 0.0f, DEMO_CENTRE_Z + row.z};
  kit_ray_input ray;
  ray.from = {at.x, 500.0f, at.z};
  ray.to = {at.x, -500.0f, at.z};
  kit_closest_ray_collector hit;
  at.y = kit_world_ray_cast(world, ray, &hit) && hit.has_hit() ? 500.0f - 1000.0f * hit.hit.fraction : 0.0f;
  at.y += height;
  return at;
}

// The wheels a fleet stands on: the kit's ray collision and spring suspension, or the game's wheel
// collision (rays, as for AI handling, or sphere casts, as for the player's) and its sub-stepped
// suspension. The game's wheels need the game's parts.
enum wheel_kind { KIT_WHEELS, GAME_RAY_WHEELS, GAME_SPHERE_WHEELS };

enum ground_kind { FIELD_GROUND, DEMO_GROUND };

template <bool GAME, wheel_kind WHEELS = KIT_WHEELS, ground_kind GROUND = FIELD_GROUND>
struct fleet {
  static_assert(GAME || WHEELS == KIT_WHEELS, "the game's wheels run on the game's parts");
  kit_world* world = nullptr;
  kit_shape* field = nullptr;
  kit_shape* hull = nullptr;
  std::vector<float> heights = bench_field_heights();
  std::vector<std::unique_ptr<kit_vehicle_instance>> cars;
  std::vector<kit_vec3> last;
  double distance = 0.0;

  fleet() {
    world = GROUND == DEMO_GROUND ? demo_ground_world(GRAVITY) : bench_field_world(GRAVITY, heights, &field);
    if (!world) {
      std::fprintf(stderr, "automobile fleet: no ground\n");
      std::abort();
    }
    kit_shape* box = kit_shape_create_box({HALF_X - MARGIN, HALF_Y - MARGIN, HALF_Z - MARGIN}, MARGIN);
    kit_transform place;
    place.translation = {0.0f, BOX_Y, 0.0f};
    hull = kit_shape_create_transform(box, place);
    kit_shape_remove_reference(box);
    for (int i = 0; i < CARS; ++i)
      add_car(GROUND == DEMO_GROUND ? demo_ground_car_start(world, i, START_Y) : bench_field_car_start(i, START_Y));
  }
  fleet(const fleet&) = delete;
  fleet& operator=(const fleet&) = delete;
  ~fleet() {
    cars.clear();
    kit_world_destroy(world);
    if (field) kit_shape_remove_reference(field);
    kit_shape_remove_reference(hull);
  }

  void add_car(const kit_vec3& at) {
    kit_body_info info;
    info.shape = hull;
    info.position = at;
    info.mass = MASS;
    info.center_of_mass = {0.0f, BOX_Y - 0.2f, 0.0f};
    info.inertia.column[0] = {MASS / 3.0f * (HALF_Y * HALF_Y + HALF_Z * HALF_Z), 0.0f, 0.0f};
    info.inertia.column[1] = {0.0f, MASS / 3.0f * (HALF_X * HALF_X + HALF_Z * HALF_Z), 0.0f};
    info.inertia.column[2] = {0.0f, 0.0f, MASS / 3.0f * (HALF_X * HALF_X + HALF_Y * HALF_Y)};
    info.solver_deactivation = KIT_DEACTIVATION_OFF;
    kit_object_id chassis = kit_body_create(info);
    kit_world_add_body(world, chassis, true);
    kit_object_remove_reference(chassis);
    std::unique_ptr<kit_vehicle_instance> v;
    if constexpr (GAME) {
      auto* custom = new hk_custom_vehicle_instance(chassis, nullptr);
      if constexpr (WHEELS != KIT_WHEELS) {
        custom->set_wheel_collide(new hk_custom_vehicle_raycast_wheel_collide());
        custom->set_suspension(new hk_custom_vehicle_suspension());
      }
      game_parts(custom);
      v.reset(custom);
    } else {
      v = std::make_unique<kit_vehicle_instance>(chassis);
      kit_parts(v.get());
    }
    kit_vehicle_data& d = v->data();
    d.wheel_count = 4;
    d.axle_count = 2;
    d.torque_roll_factor = d.torque_pitch_factor = 0.3f;
    d.torque_yaw_factor = 0.5f;
    const float static_compression = GRAVITY / 4.0f / STRENGTH;
    for (int w = 0; w < 4; ++w) {
      const bool front = w < 2;
      d.wheels[w].radius = RADIUS;
      d.wheels[w].mass = 20.0f;
      d.wheels[w].friction = FRICTION;
      d.wheels[w].axle = front ? 0 : 1;
      kit_vehicle_suspension::wheel_line& line = v->suspension()->lines[w];
      line.hardpoint = {w % 2 ? -WHEEL_X : WHEEL_X, WHEEL_Y + COMPRESSION, front ? WHEEL_Z : -WHEEL_Z};
      line.length = std::fmin(COMPRESSION + EXTENSION, COMPRESSION + static_compression);
      if constexpr (WHEELS == KIT_WHEELS) {
        auto* suspension = static_cast<kit_vehicle_default_suspension*>(v->suspension());
        suspension->springs[w].strength = STRENGTH;
        suspension->springs[w].static_length = COMPRESSION;
        suspension->springs[w].damping_compression = suspension->springs[w].damping_relaxation = DAMPING;
      } else {
        auto* suspension = static_cast<hk_custom_vehicle_suspension*>(v->suspension());
        suspension->springs[w] = {STRENGTH, DAMPING, DAMPING};
        suspension->static_length[w] = automobile_suspension_static_length(COMPRESSION, 4, STRENGTH);
        suspension->spring_power[w] = 1.0f;
      }
    }
    v->init();
    if constexpr (GAME) static_cast<hk_custom_vehicle_instance*>(v.get())->initialise();
    if constexpr (WHEELS == GAME_RAY_WHEELS)
      static_cast<hk_custom_vehicle_raycast_wheel_collide*>(v->wheel_collide())->use_rays = 1;
    kit_world_add_action(world, v.get());
    cars.push_back(std::move(v));
  }

  std::vector<kit_vec3> positions() const {
    std::vector<kit_vec3> out;
    for (const auto& v : cars) out.push_back(kit_body_position(v->chassis()));
    return out;
  }
  void settle() {
    for (int s = 0; s < SETTLE_STEPS; ++s) kit_world_step(world, STEP);
    last = positions();
    for (auto& v : cars) {
      if constexpr (GAME) {
        auto* custom = static_cast<hk_custom_vehicle_instance*>(v.get());
        custom->throttle = THROTTLE;
        custom->steering = STEER;
        custom->handbrake = 0;
      } else {
        v->device_status().y = THROTTLE;
        v->device_status().x = STEER;
      }
    }
  }
  void step() { kit_world_step(world, STEP); }
  void moved() {
    const std::vector<kit_vec3> now = positions();
    for (size_t i = 0; i < now.size(); ++i) {
      const float dx = now[i].x - last[i].x, dy = now[i].y - last[i].y, dz = now[i].z - last[i].z;
      distance += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    last = now;
  }
  double mean_distance() const { return distance / double(CARS); }
};

// Two settled fleets stepped in turn, each timed on the thread's CPU clock; the game fleet's time is
// the iteration time. `settled` (game, kit) runs once both have settled, before the timed steps.
// Leaves both totals and the game's / the kit's ratio as counters.
template <class Game, class Kit, class Settled>
void side_by_side(benchmark::State& state, double* game_seconds, double* kit_seconds, Settled&& settled) {
  kit_system_init(kit_system_info{});
  g_vehicle_tweaks.automobile_max_forward_slip_no_shift = 3.0f;
  double game_total = 0.0, kit_total = 0.0, game_before = 0.0, kit_before = 0.0;
  std::vector<double> game_steps, kit_steps;
  for (auto _ : state) {
    Game game;
    Kit kit;
    game.settle();
    kit.settle();
    settled(game, kit);
    game_total = kit_total = 0.0;
    game_steps.clear();
    kit_steps.clear();
    bench_paired_steps(game, kit, STEPS, &game_total, &kit_total, [&] {
      // Each fleet's share of this pair of steps, for the per-step minimum and median.
      game_steps.push_back(game_total - game_before);
      kit_steps.push_back(kit_total - kit_before);
      game_before = game_total;
      kit_before = kit_total;
      game.moved();
      kit.moved();
    });
    game_before = kit_before = 0.0;
    state.SetIterationTime(game_total);
    state.counters["distance_game"] = game.mean_distance();
    state.counters["distance_kit"] = kit.mean_distance();
  }
  state.counters["game_ms"] = game_total * 1e3;
  state.counters["kit_ms"] = kit_total * 1e3;
  state.counters["game_over_kit"] = kit_total > 0.0 ? game_total / kit_total : 0.0;
  bench_report_ours_over_peer(state, game_steps, kit_steps, "game_step", "kit_step", "game_over_kit");
  kit_system_shutdown();
  *game_seconds = game_total;
  *kit_seconds = kit_total;
}

}  // namespace automobile_fleet
