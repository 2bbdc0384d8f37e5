// A combat frame: 500 rockets in flight (propelled, a quarter homing on a vehicle far ahead, in open
// air: the demo territory is not loaded here) and 2,000 live particles (900 simulated with tails, 1,100 parametric, in
// 64 effect instances), 300 frames after a warm-up of 30. Main-thread time a frame: the projectile pass, the physics
// step of the rockets' bodies, the particle advance and the render preparation with its hand-off; render-thread time:
// drawing every filed particle batch on the null device.
//  - combat_frame_500: the game's projectile pool holds 128, so the rockets are of a class of the
//    benchmark's own, registered with a capacity of 512 through the registry's capacity argument
//    (which the game never does) and moved by the projectile pass's own step.
//  - combat_frame_128: 128 rockets of the game's class through the game's projectile pass.
//  - anchors: Bullet alone stepping 500 bodies of the rocket's box ("combat_bullet_500_anchor") and
//    the plain struct-of-arrays particle loop over the 900 simulated particles
//    ("combat_particles_soa_anchor").
// Each rocket case makes its scene once a process and refuses when the other's is there: run them
// one at a time (--benchmark_filter=combat_frame_500, then combat_frame_128, then the anchors).
// Budget (one core): main thread within 4 ms a frame (mean; 99th percentile within 6 ms), render
// thread within 2 ms. The counters give the mean and 99th percentile of each, and the parts; the
// main thread's also as its own CPU time ("main_cpu_*"), which the load's preemptions leave out.
// Measured (default preset, 8 cores at a load of 28 to 35): 500 rockets, main thread 1.32 to 1.66 ms
// mean (projectile pass 0.22 to 0.28, physics step 0.99 to 1.28, particle advance 0.06, preparation
// 0.04), 99th percentile 5.7 to 9.5 ms (the load's preemptions); render thread 0.18 to 0.19 ms mean.
// 128 rockets: main 0.41 to 0.43 ms (step 0.24 to 0.25), render 0.15 to 0.21 ms. Anchors: Bullet
// steps the 500 bodies in 0.43 ms (the game's step 2.3 to 2.9 times it), the plain loop moves the
// 900 simulated particles in 9.6 us (the engine's advance of all 2,000 about 6 times it).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "base/message.h"
#include "bench/bench_target.h"
#include "bench/bench_wiring.h"
#include "bench/particle_soa.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/effect_template.h"
#include "effects/vfx/emitters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/render_preparation.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "platform/gfx/gfx_null_device.h"
#include "render/core/rl_context.h"
#include "render/core/rl_renderer.h"
#include "render/core/rl_state_tables.h"
#include "render/device/rl_gfx_device.h"
#include "render/scene/particle_passes.h"
#include "render/scene/particle_renderer.h"
#include "tests/weapons/weapon_rows.h"
#include "tools/effect_writer.h"
#include "weapons/item.h"
#include "weapons/projectile.h"
#include "weapons/projectile_flight.h"
#include "world/object.h"
#include "world/object_classes.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

constexpr float FRAME = 1.0f / 30.0f;
constexpr int FRAMES = 300, WARM_UP = 30, RESET_EVERY = 100;
constexpr int ROCKETS = 500, ROCKET_CAPACITY = 512;
constexpr int INSTANCES = 64, SIMULATED = 900, PARAMETRIC = 1100;
constexpr float START_SPEED = 20.0f;
// In open air, in a zone of the benchmark's own outside the cells of a level (no level is loaded:
// nothing streams the rockets' zone in).
const vector3 ORIGIN{-200.0f, 60.0f, -200.0f};

// ---- the rockets ----

vector3 start_of(int i) {
  return ORIGIN + vector3{static_cast<float>(i % 25) * 3.0f, static_cast<float>(i / 25) * 3.0f, 0.0f};
}

// The benchmark's projectile class: the game's projectile record from a pool of 512.
object_class_pool<projectile, ROCKET_CAPACITY> g_rocket_pool("bench rockets");

const world_class_row* projectile_row() {
  for (int i = 0; i < WORLD_CLASS_COUNT; ++i)
    if (std::string(world_class_rows()[i].name) == "projectile") return &world_class_rows()[i];
  return nullptr;
}

object* rocket_alloc() {
  projectile* p = g_rocket_pool.take();
  if (p) p->bind_class(projectile_row(), [](object* obj) { g_rocket_pool.give_back(obj); });
  return p;
}

// Registered before the world's classes, so the world sizes its projectile lists for 512.
uint32_t rocket_class() {
  static const uint32_t id = [] {
    uint32_t out = 0;
    if (!object_type_registry_register(
            &out, "bench_rocket", rocket_alloc,
            [](uint8_t* type, uint8_t* subtype) {
              *type = OBJECT_TYPE_ITEM;
              *subtype = OBJECT_SUBTYPE_PROJECTILE;
            },
            [] { return static_cast<int>(projectile_row() ? projectile_row()->partition : 0); },
            [] { return "bench_rocket"; }, object_class_pool<projectile, ROCKET_CAPACITY>::BYTES, ROCKET_CAPACITY))
      std::fprintf(stderr, "bench rocket class: %s\n", thread_scratch_text());
    return out;
  }();
  return id;
}

bool load_rocket_row() {
  const std::string rows = weapon_record(
      "bench_rocket", 2,
      "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>test_item"
      "</Model><Start_Speed>20</Start_Speed><Max_Speed>40</Max_Speed><Acceleration>20</Acceleration><Gravity>0"
      "</Gravity><Projectile_Flags><Flag>align orient to flightpath</Flag></Projectile_Flags></Projectile_Info>");
  if (weapon_rows_load(rows)) return true;
  std::fprintf(stderr, "no rows: %s\n", thread_scratch_text());
  return false;
}

// The rockets in flight: `own_class` takes them from the benchmark's class (up to 512), else from
// the game's (128).
struct rocket_scene {
  std::vector<projectile*> rockets;
  bool own_class = false;

  rocket_scene(int count, bool own) : own_class(own) {
    if (own) rocket_class();
    bench_wiring_install();
    if (!physics_world_init()) std::fprintf(stderr, "no physics world: %s\n", thread_scratch_text());
    if (!world_module_init()) std::fprintf(stderr, "no world: %s\n", thread_scratch_text());
    if (!load_rocket_row()) return;
    world& w = world_main();
    world_zone* zone = world_zone_add(&w, "bench_06_06");
    prop_block block;
    float xyz[3] = {ORIGIN.x, ORIGIN.y, ORIGIN.z + 3000.0f};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    object* target = object_create(&w, bench_target_class(), &block, zone, OBJECT_HANDLE_NONE);
    const weapon_info* row = weapon_info_find("bench_rocket");
    for (int i = 0; i < count && row; ++i) {
      projectile* p = launch(row, i, zone);
      if (!p || p->body == BODY_NONE) {
        std::fprintf(stderr, "rocket %d: %s (%s)\n", i, p ? "no body" : "not created", thread_scratch_text());
        continue;
      }
      if (i % 4 == 0 && target) p->homing_target = target->handle;
      rockets.push_back(p);
    }
  }

  projectile* launch(const weapon_info* row, int i, world_zone* zone) {
    const vector3 velocity{0.0f, 0.0f, START_SPEED};
    if (!own_class)
      return projectile_create(OBJECT_HANDLE_NONE, row, matrix33(), start_of(i), velocity, {}, 0xffffffffu, zone);
    prop_block block;
    if (!projectile_make_props(&block, OBJECT_HANDLE_NONE, row->projectile_model, row, matrix33(), start_of(i),
                               velocity, {}, 0xffffffffu))
      return nullptr;
    return projectile_from_object(object_create(&world_main(), rocket_class(), &block, zone, OBJECT_HANDLE_NONE));
  }

  void reset() {
    for (size_t i = 0; i < rockets.size(); ++i) {
      physkit_body_set_transform(rockets[i]->body, start_of(static_cast<int>(i)), matrix33());
      physkit_body_set_linear_velocity(rockets[i]->body, {0.0f, 0.0f, START_SPEED});
    }
  }

  // The game's pass walks the game's pool; the benchmark's rockets take the pass's own step.
  void pass() {
    if (!own_class) {
      projectiles_update_pass(FRAME);
      return;
    }
    const int steps = projectile_steps_take(FRAME);
    for (projectile* p : rockets)
      if (p->winfo && !p->is_being_destroyed()) projectile_process(p, steps);
  }
};

rocket_scene* g_scene = nullptr;

rocket_scene* scene_for(int count, bool own) {
  if (!g_scene) g_scene = new rocket_scene(count, own);
  return g_scene->own_class == own ? g_scene : nullptr;
}

// ---- the particles ----

rl_device* make_null_device() {
  auto* device = new rl_gfx_device(new gfx_null_device(gfx_null_d3d10_profile()));
  rl_display_settings settings;
  settings.flags = DISPLAY_FLAG_SAVED_OPTIONS;
  device->init(settings);
  return device;
}

// One instance's share: a simulated emitter with three tail points a particle and a parametric one.
effect_desc particle_desc() {
  effect_desc d;
  d.duration = 1000.0f;
  effect_desc_emitter s;
  effect_emitter_set(&s, "lifetime", {1000});
  effect_emitter_set(&s, "max_particles", {(SIMULATED + INSTANCES - 1) / INSTANCES});
  effect_emitter_set(&s, "tail_length", {3});
  effect_emitter_set(&s, "spread", {0.8, 0.8});
  effect_emitter_set(&s, "weight_birth", {1});
  effect_emitter_set(&s, "weight_death", {1});
  s.curves[VFX_CURVE_EMISSION_RATE].values = {0, 100000};
  s.curves[VFX_CURVE_SPEED].values = {0, 2};
  d.emitters.push_back(s);
  effect_desc_emitter p;
  effect_emitter_set(&p, "simulated", {0});
  effect_emitter_set(&p, "lifetime", {1000});
  effect_emitter_set(&p, "max_particles", {(PARAMETRIC + INSTANCES - 1) / INSTANCES});
  p.curves[VFX_CURVE_EMISSION_RATE].values = {0, 100000};
  d.emitters.push_back(p);
  effect_desc_filter gravity;
  gravity.class_id = 0x197aec63;
  gravity.properties = {{{0, 9.8f}}};
  gravity.emitters = {0};
  d.filters.push_back(gravity);
  return d;
}

struct particle_scene {
  rl_renderer renderer;
  vfx_effect_template* effect = nullptr;
  std::vector<effect_instance*> instances;
  bool ready = false;

  particle_scene() {
    renderer.device_creators[0] = make_null_device;
    if (!rl_bind_thread_context(&renderer)) return;
    rl_state_tables_create(&renderer.tables, renderer.main_device);
    rl_renderer_create_vertex_formats(&renderer);
    vfx_manager_set_limits(PARTICLE_SYSTEM_LIMITS);
    vfx_system_init();
    vfx_random_seed(3);
    const std::vector<uint8_t> file = effect_file_write(particle_desc());
    effect = effect_template_load("combat.cefct_pc", file.data(), file.size(), nullptr, 0);
    for (int k = 0; effect && k < INSTANCES; ++k)
      if (effect_instance* i = effect_instance_create(effect)) instances.push_back(i);
    ready = !instances.empty();
  }
  ~particle_scene() {
    for (effect_instance* i : instances) effect_instance_destroy(i);
    if (effect) effect_template_release(effect);
    rl_particle_renderer_shutdown();
    rl_release_thread_context(&renderer);
    rl_renderer_destroy(&renderer);
  }

  void advance() {
    for (effect_instance* i : instances) {
      i->time += FRAME;
      effect_instance_advance(i, FRAME);
      i->visible = true;
    }
  }
  void prepare() {
    rl_particle_renderer_reset_frame_pools();
    for (effect_instance* i : instances) effect_instance_prepare_render(i);
    vfx_render_handoff();
  }
  int32_t draw() {
    int32_t vertices = 0;
    for (const particle_draw_list& list : rl_particle_renderer::get()->lists)
      for (int32_t n = 0; n < list.count; ++n) vertices += rl_particle_draw_system(list.items[n], nullptr, 0);
    return vertices;
  }
  int live() const {
    int n = 0;
    for (const effect_instance* i : instances) n += i->live_particles;
    return n;
  }
};

// ---- the frame ----

using clock_type = std::chrono::steady_clock;
double us_between(clock_type::time_point a, clock_type::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// The CPU time this thread has run, in microseconds: unlike the wall clock it leaves out the time
// other processes held the core, which on a loaded machine decides the wall clock's 99th percentile.
double thread_cpu_us() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

double mean_of(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}
double percentile_99(std::vector<double> v) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * 0.99))];
}

void combat_frame(benchmark::State& state, int count, bool own) {
  particle_scene particles;
  if (!particles.ready) {
    state.SkipWithError("no null device or particle effect");
    return;
  }
  rocket_scene* rockets = scene_for(count, own);
  if (!rockets) {
    state.SkipWithError("the other rocket case ran in this process: run the cases one at a time");
    return;
  }
  if (static_cast<int>(rockets->rockets.size()) != count) {
    state.SkipWithError("not every rocket was launched");
    return;
  }
  rockets->reset();
  double projectile_us = 0, step_us = 0, advance_us = 0, prepare_us = 0;
  std::vector<double> main_us, render_us, main_cpu_us;
  int frame = 0, live = 0;
  for (auto _ : state) {
    main_us.clear();
    render_us.clear();
    main_cpu_us.clear();
    for (int f = 0; f < WARM_UP + FRAMES; ++f, ++frame) {
      if (frame % RESET_EVERY == 0) rockets->reset();
      const double cpu_start = thread_cpu_us();
      const auto start = clock_type::now();
      rockets->pass();
      const auto passed = clock_type::now();
      physics_world_step();
      const auto stepped = clock_type::now();
      particles.advance();
      const auto advanced = clock_type::now();
      particles.prepare();
      const auto prepared = clock_type::now();
      const double cpu_prepared = thread_cpu_us();
      benchmark::DoNotOptimize(particles.draw());
      const auto drawn = clock_type::now();
      if (f < WARM_UP) continue;
      projectile_us += us_between(start, passed);
      step_us += us_between(passed, stepped);
      advance_us += us_between(stepped, advanced);
      prepare_us += us_between(advanced, prepared);
      main_us.push_back(us_between(start, prepared));
      main_cpu_us.push_back(cpu_prepared - cpu_start);
      render_us.push_back(us_between(prepared, drawn));
    }
    live = particles.live();
  }
  const double frames = static_cast<double>(state.iterations()) * FRAMES;
  state.counters["rockets"] = static_cast<double>(rockets->rockets.size());
  state.counters["particles"] = live;
  state.counters["main_mean_us"] = mean_of(main_us);
  state.counters["main_p99_us"] = percentile_99(main_us);
  state.counters["main_cpu_mean_us"] = mean_of(main_cpu_us);
  state.counters["main_cpu_p99_us"] = percentile_99(main_cpu_us);
  state.counters["render_mean_us"] = mean_of(render_us);
  state.counters["render_p99_us"] = percentile_99(render_us);
  state.counters["projectiles_us"] = projectile_us / frames;
  state.counters["step_us"] = step_us / frames;
  state.counters["advance_us"] = advance_us / frames;
  state.counters["prepare_us"] = prepare_us / frames;
}

void combat_frame_500(benchmark::State& state) { combat_frame(state, ROCKETS, true); }
void combat_frame_128(benchmark::State& state) { combat_frame(state, PROJECTILE_POOL_SIZE, false); }

// ---- the anchors ----

void combat_bullet_500_anchor(benchmark::State& state) {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher(&configuration);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &configuration);
  world.setGravity(btVector3(0, -9.8f, 0));
  // The rockets' item box (the test item's 0.5 m cube).
  btBoxShape shape(btVector3(0.25f, 0.25f, 0.25f));
  btVector3 inertia;
  shape.calculateLocalInertia(1.0f, inertia);
  std::vector<btRigidBody*> bodies;
  for (int i = 0; i < ROCKETS; ++i) {
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &shape, inertia);
    const vector3 p = start_of(i);
    info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
    auto* body = new btRigidBody(info);
    body->setGravity(btVector3(0, 0, 0));
    body->setActivationState(DISABLE_DEACTIVATION);
    bodies.push_back(body);
    world.addRigidBody(body);
  }
  auto reset = [&] {
    for (int i = 0; i < ROCKETS; ++i) {
      const vector3 p = start_of(i);
      bodies[i]->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
      bodies[i]->setLinearVelocity(btVector3(0, 0, START_SPEED));
    }
  };
  reset();
  int frame = 0;
  for (auto _ : state) {
    if (++frame % RESET_EVERY == 0) {
      state.PauseTiming();
      reset();
      state.ResumeTiming();
    }
    world.stepSimulation(FRAME, 0, FRAME);
  }
  for (btRigidBody* b : bodies) {
    world.removeRigidBody(b);
    delete b;
  }
}

void combat_particles_soa_anchor(benchmark::State& state) {
  particle_soa particles(SIMULATED);
  for (auto _ : state) {
    particles.step(FRAME);
    benchmark::DoNotOptimize(particles.px.data());
  }
}

}  // namespace

BENCHMARK(combat_frame_500)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(combat_frame_128)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(combat_bullet_500_anchor)->Unit(benchmark::kMicrosecond);
BENCHMARK(combat_particles_soa_anchor)->Unit(benchmark::kMicrosecond);
