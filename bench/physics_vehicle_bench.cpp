// The kit's raycast vehicle against Bullet's own btRaycastVehicle (the anchor): 50 cars driving
// circles on a gently rolling height field, 600 steps of 1/60 s after 90 steps of settling. Both
// get the same chassis box and mass, wheel places and radius, spring (free length, stiffness and
// damping per unit of chassis mass), tyre friction (1.5) and height field. The kit runs its
// default stages (engine curve, gears, brakes, aerodynamics, spin damper, friction solver);
// Bullet's vehicle has none of these, so it gets a constant drive force per rear wheel close to
// what the kit's engine gives at a quarter throttle in first gear, and the kit's steering rule
// (the main angle falls with the square of the speed above the full-angle speed).
// Counters: "distance" (metres a car covers, mean), "rest_y" (chassis height after settling,
// mean), and in the side-by-side run both of each, the times and Bullet's / the kit's time.
// Side by side, `taskset` to one core of 8 shared ones at load 20, three runs: Bullet 324 / 401 /
// 423 ms, the kit 290 / 355 / 375 ms, ratio 1.12 / 1.13 / 1.13 (the kit a little faster: its wheel
// rays pass their own chassis, which Bullet's vehicle raycaster tests and then finds nothing in).
// Behaviour: both rest at 0.749 (the static length puts the chassis at 0.75); the kit's cars cover
// 92.2 m, Bullet's 80.2 m. The kit's engine gives more torque as it revs and shifts up, less its
// drag, where Bullet's force stays constant. Other differences by design: Bullet's wheel ray ends
// at the spring's free length (the kit's at its full travel); Bullet pushes at the contact point
// (the kit at the hardpoint), solves side friction against the chassis's true inertia with a roll
// influence (the kit against its unit inertias with per-axis torque factors), limits grip by a
// skid factor (the kit by a friction circle per wheel), and runs after the integration of its step
// (the kit before the solver).
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_bullet_vehicles.h"
#include "bench/bench_paired.h"
#include "bench/bench_vehicle_field.h"
#include "platform/physics/kit_action.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_vehicle.h"
#include "platform/physics/kit_world.h"

namespace {

constexpr int CARS = 50;
constexpr int SETTLE_STEPS = 90;
constexpr int STEPS = 600;
constexpr float STEP = 1.0f / 60.0f;
constexpr float GRAVITY = 9.81f;
// The field (bench_vehicle_field.h).
constexpr int SAMPLES = BENCH_FIELD_SAMPLES;
constexpr float SPACING = BENCH_FIELD_SPACING;
// The car.
constexpr float HALF_X = 0.9f, HALF_Y = 0.35f, HALF_Z = 2.0f;
constexpr float MARGIN = 0.04f;
constexpr float MASS = 1200.0f;
constexpr float RADIUS = 0.35f;
constexpr float TRAVEL = 0.3f;
constexpr float STATIC_LENGTH = 0.2f;
constexpr float STIFFNESS = 50.0f;
constexpr float DAMPING = 5.0f;
constexpr float FRICTION = 1.5f;
constexpr float HARDPOINT_Y = -0.2f;
constexpr float START_Y = 1.2f;  // above the field's highest point under the chassis
constexpr float THROTTLE = 0.25f;
constexpr float STEER = 0.5f;
constexpr float MAX_ANGLE = 0.6f;
constexpr float FULL_ANGLE_SPEED = 10.0f;
constexpr float DRIVE_FORCE = 1150.0f;  // N per rear wheel: the kit's engine at THROTTLE, first gear

const btVector3 HARDPOINTS[4] = {
    {0.8f, HARDPOINT_Y, 1.4f}, {-0.8f, HARDPOINT_Y, 1.4f}, {0.8f, HARDPOINT_Y, -1.4f}, {-0.8f, HARDPOINT_Y, -1.4f}};

std::vector<float> field_heights() { return bench_field_heights(); }

btVector3 car_start(int i) {
  const kit_vec3 at = bench_field_car_start(i, START_Y);
  return btVector3(at.x, at.y, at.z);
}

// The chassis height after settling and the distance covered, summed over the cars.
struct run_summary {
  double rest_y = 0.0;
  double distance = 0.0;
  std::vector<btVector3> last;

  void rest(const std::vector<btVector3>& positions) {
    rest_y = 0.0;
    for (const btVector3& p : positions) rest_y += p.y();
    rest_y /= double(positions.size());
    last = positions;
  }
  void moved(const std::vector<btVector3>& positions) {
    for (size_t i = 0; i < positions.size(); ++i) distance += (positions[i] - last[i]).length();
    last = positions;
  }
  double mean_distance() const { return last.empty() ? 0.0 : distance / double(last.size()); }
};

struct kit_cars {
  kit_world* world = nullptr;
  kit_shape* field = nullptr;
  kit_shape* chassis_box = nullptr;
  std::vector<float> heights = field_heights();
  std::vector<std::unique_ptr<kit_vehicle_instance>> cars;
  run_summary summary;

  kit_cars() {
    world = bench_field_world(GRAVITY, heights, &field);
    chassis_box = kit_shape_create_box({HALF_X - MARGIN, HALF_Y - MARGIN, HALF_Z - MARGIN}, MARGIN);
    for (int i = 0; i < CARS; ++i) add_car(car_start(i));
  }
  kit_cars(const kit_cars&) = delete;
  kit_cars& operator=(const kit_cars&) = delete;
  ~kit_cars() {
    cars.clear();
    kit_world_destroy(world);
    kit_shape_remove_reference(field);
    kit_shape_remove_reference(chassis_box);
  }

  void add_car(const btVector3& at) {
    kit_body_info info;
    info.shape = chassis_box;
    info.position = {at.x(), at.y(), at.z()};
    info.mass = MASS;
    info.inertia.column[0] = {MASS / 3.0f * (HALF_Y * HALF_Y + HALF_Z * HALF_Z), 0.0f, 0.0f};
    info.inertia.column[1] = {0.0f, MASS / 3.0f * (HALF_X * HALF_X + HALF_Z * HALF_Z), 0.0f};
    info.inertia.column[2] = {0.0f, 0.0f, MASS / 3.0f * (HALF_X * HALF_X + HALF_Y * HALF_Y)};
    info.angular_damping = 0.0f;
    info.solver_deactivation = KIT_DEACTIVATION_OFF;
    kit_object_id chassis = kit_body_create(info);
    kit_world_add_body(world, chassis, true);
    kit_object_remove_reference(chassis);
    auto v = std::make_unique<kit_vehicle_instance>(chassis);
    kit_vehicle_data& d = v->data();
    d.gravity = {0.0f, -GRAVITY, 0.0f};
    d.wheel_count = 4;
    d.axle_count = 2;
    auto* suspension = static_cast<kit_vehicle_default_suspension*>(v->suspension());
    auto* steering = static_cast<kit_vehicle_default_steering*>(v->steering());
    auto* transmission = static_cast<kit_vehicle_default_transmission*>(v->transmission());
    steering->max_steering_angle = MAX_ANGLE;
    steering->full_angle_speed = FULL_ANGLE_SPEED;
    for (int w = 0; w < 4; ++w) {
      const bool front = w < 2;
      d.wheels[w].radius = RADIUS;
      d.wheels[w].friction = FRICTION;
      d.wheels[w].axle = front ? 0 : 1;
      suspension->lines[w].hardpoint = {HARDPOINTS[w].x(), HARDPOINTS[w].y(), HARDPOINTS[w].z()};
      suspension->lines[w].length = TRAVEL;
      suspension->springs[w].strength = STIFFNESS;
      suspension->springs[w].static_length = STATIC_LENGTH;
      suspension->springs[w].damping_compression = DAMPING;
      suspension->springs[w].damping_relaxation = DAMPING;
      steering->wheel_steers[w] = front;
      transmission->wheel_torque_ratio[w] = front ? 0.0f : 0.5f;
    }
    v->init();
    kit_world_add_action(world, v.get());
    cars.push_back(std::move(v));
  }

  std::vector<btVector3> positions() const {
    std::vector<btVector3> out;
    for (const auto& v : cars) {
      const kit_vec3 p = kit_body_position(v->chassis());
      out.emplace_back(p.x, p.y, p.z);
    }
    return out;
  }
  void settle() {
    for (int s = 0; s < SETTLE_STEPS; ++s) kit_world_step(world, STEP);
    summary.rest(positions());
    for (auto& v : cars) {
      v->device_status().y = THROTTLE;
      v->device_status().x = STEER;
    }
  }
  void step() { kit_world_step(world, STEP); }
};

bullet_vehicle_spec bullet_spec() {
  bullet_vehicle_spec spec;
  spec.half_x = HALF_X;
  spec.half_y = HALF_Y;
  spec.half_z = HALF_Z;
  spec.mass = MASS;
  spec.radius = RADIUS;
  for (int w = 0; w < 4; ++w) spec.hardpoints[w] = HARDPOINTS[w];
  spec.stiffness = STIFFNESS;
  spec.damping = DAMPING;
  // Bullet's rest length is the spring's free length; the kit rests at its static length.
  spec.free_length = STATIC_LENGTH + GRAVITY / (4.0f * STIFFNESS);
  spec.friction = FRICTION;
  spec.roll = 0.3f;  // the kit's roll torque factor
  spec.gravity = GRAVITY;
  return spec;
}

struct bullet_cars {
  std::vector<float> heights = field_heights();
  std::unique_ptr<btHeightfieldTerrainShape> field;  // outlives the fleet's ground body
  bullet_vehicles fleet{bullet_spec()};
  run_summary summary;

  bullet_cars() {
    float lo = heights[0], hi = heights[0];
    for (float h : heights) lo = std::fmin(lo, h), hi = std::fmax(hi, h);
    field = std::make_unique<btHeightfieldTerrainShape>(SAMPLES, SAMPLES, heights.data(), lo, hi, 1, false);
    field->setLocalScaling(btVector3(SPACING, 1.0f, SPACING));
    // Bullet centres its field on the box of its samples; the kit's starts at its first sample.
    fleet.add_ground(field.get(), btVector3(0.0f, (lo + hi) * 0.5f, 0.0f));
    for (int i = 0; i < CARS; ++i) fleet.add_car(car_start(i));
  }

  std::vector<btVector3> positions() const { return fleet.positions(); }
  void settle() {
    for (int s = 0; s < SETTLE_STEPS; ++s) fleet.world.stepSimulation(STEP, 0, STEP);
    summary.rest(positions());
  }
  void step() {
    for (size_t k = 0; k < fleet.cars.size(); ++k) fleet.drive(k, STEER, MAX_ANGLE, FULL_ANGLE_SPEED, DRIVE_FORCE);
    fleet.world.stepSimulation(STEP, 0, STEP);
  }
};

void report(benchmark::State& state, const run_summary& s, const char* suffix) {
  state.counters[std::string("distance") + suffix] = s.mean_distance();
  state.counters[std::string("rest_y") + suffix] = s.rest_y;
}

template <class CARS_T>
void circles(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  for (auto _ : state) {
    state.PauseTiming();
    {
      CARS_T scene;
      scene.settle();
      for (int s = 0; s < STEPS; ++s) {
        state.ResumeTiming();
        scene.step();
        state.PauseTiming();
        scene.summary.moved(scene.positions());
      }
      report(state, scene.summary, "");
    }
    state.ResumeTiming();
  }
  kit_system_shutdown();
}

void bm_kit_vehicle_circles(benchmark::State& state) { circles<kit_cars>(state); }
void bm_bullet_vehicle_circles(benchmark::State& state) { circles<bullet_cars>(state); }

// Both scenes in one run, their steps in turn, each timed on the thread's CPU clock.
void bm_vehicle_circles_side_by_side(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  double bullet_total = 0.0, kit_total = 0.0;
  for (auto _ : state) {
    bullet_cars bullet;
    kit_cars kit;
    bullet.settle();
    kit.settle();
    bullet_total = kit_total = 0.0;
    bench_paired_steps(kit, bullet, STEPS, &kit_total, &bullet_total, [&] {
      kit.summary.moved(kit.positions());
      bullet.summary.moved(bullet.positions());
    });
    state.SetIterationTime(kit_total);
    report(state, kit.summary, "_kit");
    report(state, bullet.summary, "_bullet");
  }
  state.counters["bullet_ms"] = bullet_total * 1e3;
  state.counters["kit_ms"] = kit_total * 1e3;
  state.counters["bullet_over_kit"] = kit_total > 0.0 ? bullet_total / kit_total : 0.0;
  kit_system_shutdown();
}

}  // namespace

BENCHMARK(bm_bullet_vehicle_circles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_kit_vehicle_circles)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_vehicle_circles_side_by_side)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();
