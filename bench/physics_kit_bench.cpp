// The physics kit's step against bare Bullet (the anchor): 1,000 and 5,000 boxes falling onto a
// ground box, 600 steps of 1/60 s (the boxes in layers of 10 x 10 and 25 x 25). The kit runs with a game-like filter,
// hooks and property lists installed; Bullet gets the same shapes, materials and solver settings. Both run under the
// kit's counting allocator and material combine rule, which the kit installs for the whole process.
// The kit's counters "positions" (a digest of every box's final position) and "events" (a digest
// of the hook calls) stay the same when a change to the kit leaves its results alone.
// Ratios below are Bullet's / the kit's (above 1: the kit is faster), CPU time, `taskset` to one
// core, 8 shared cores whose speed swings by a fifth from run to run even when quiet: compare
// medians of many rounds.
// Earlier rounds (the contact pass reading only the manifolds noted during detection, early bounce
// per manifold, held pairs spared the filter) took callgrind's estimate of cycles inside the step
// from 0.932 to 0.966 at 5,000 boxes and from 0.957 to 0.973 at 1,000, but the timed ratio at 5,000
// boxes stayed near 0.87 quiet and 0.92 with both sides at once. What the count missed was layout:
// each body's kit record, Bullet body, broad-phase proxy and tree nodes were made one after another,
// so every walk over the bodies and proxies spread over several times the memory of Bullet's own run.
// Kit records and Bullet bodies now come from pools, 32 side by side; the step's per-body work rides
// on Bullet's gravity and activation passes; noted manifolds and proxies are fetched ahead.
// Before (the kit without these) and after, results identical (same "positions" and "events"):
//   5,000 boxes, one process per run, bullet then kit, before and after alternating, 11 rounds at
//   load 1-4: before min 0.74 / median 0.90, after 0.83 / 1.04 (8 more at load 1-10: before
//   0.84 / 0.93, after 0.82 / 0.97); Bullet and the kit at once on two cores, 10 rounds at load 1-2:
//   before 0.92 / 0.95, after 0.95 / 0.96.
//   1,000 boxes (alike within the noise): one process per run, 6 rounds at load 1: before 0.80 /
//   0.89, after 0.82 / 0.97; at once on two cores, 30 rounds: before 0.78 / 1.00, after 0.72 / 0.97;
//   callgrind as above: before 0.979, after 0.976.
// Stepped side by side (`bm_falling_boxes_side_by_side`: both scenes in one run, steps in turn,
// each timed on the thread's CPU clock), which repeats to a per cent where separate runs swing by a
// fifth; load about 1, `taskset -c 4`, five rounds of each build alternating, min / median:
//   5,000 boxes: before 0.915 / 0.919, after 0.954 / 0.968; 1,000 boxes: before 0.966 / 0.972,
//   after 0.977 / 0.987. Digests the same in every run.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/bench_paired.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"

namespace {

constexpr int STEPS = 600;
constexpr float STEP = 1.0f / 60.0f;
constexpr float HALF = 0.5f;
constexpr float RADIUS = 0.04f;  // Bullet's own default margin, so both see the same boxes

int layer_side(int boxes) { return boxes > 1000 ? 25 : 10; }

btVector3 box_position(int i, int side) {
  const float offset = float(side) * 0.75f - 0.5f;
  return btVector3(float(i % side) * 1.5f - offset, 2.0f + float(i / (side * side)) * 1.6f,
                   float((i / side) % side) * 1.5f - offset);
}

btQuaternion box_rotation(int i) { return btQuaternion(btVector3(0, 1, 0), float(i % 7) * 0.2f); }

// How far the scene settled, so that the two runs can be seen to simulate alike, and a digest of
// every box's final position, so that a change to the kit can be seen to leave its results alone.
struct scene_summary {
  int asleep = 0;
  uint64_t digest = 14695981039346656037ull;

  void add_position(float x, float y, float z) {
    for (float v : {x, y, z}) {
      uint32_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      digest = (digest ^ bits) * 1099511628211ull;
    }
  }
  // The digest's low 48 bits, which a counter (a double) holds exactly.
  void report(benchmark::State& state) const {
    state.counters["asleep"] = asleep;
    state.counters["positions"] = double(digest & ((1ull << 48) - 1));
  }
};

// What the game's filter does per pair: a layer matrix and the ignore-object property.
class bench_filter : public kit_filter {
 public:
  uint64_t matrix[64] = {};
  bench_filter() {
    for (uint64_t& row : matrix) row = ~0ull;
  }
  bool pair(uint32_t a, uint32_t b) const {
    if ((a >> 16) && (a >> 16) == (b >> 16)) return false;
    return (matrix[a & 63] >> (b & 63)) & 1;
  }
  bool ignores(const kit_collidable& a, const kit_collidable& b) const {
    uint64_t handle, owner;
    return kit_collidable_find_property(a, 2, &handle) && kit_collidable_find_property(b, 0, &owner) && handle == owner;
  }
  bool collidable_pair(const kit_collidable& a, const kit_collidable& b) override {
    return pair(a.filter_info, b.filter_info) && !ignores(a, b) && !ignores(b, a);
  }
  bool child_against_collidable(const kit_collidable& a, const kit_collidable&, uint32_t, uint32_t info) override {
    return pair(a.filter_info, info);
  }
  bool child_pair(const kit_collidable&, uint32_t, uint32_t a, const kit_collidable&, uint32_t, uint32_t b) override {
    return pair(a, b);
  }
  bool ray_against_collidable(uint32_t ray, const kit_collidable& c) override { return pair(ray, c.filter_info); }
  bool ray_against_child(uint32_t ray, const kit_collidable&, uint32_t, uint32_t info) override {
    return pair(ray, info);
  }
};

// What the game's listeners do cheaply per event: find the owners and count.
class bench_listener : public kit_world_listener {
 public:
  uint64_t seen = 0;
  void contact_point_added(kit_contact_point_added_event& e) override {
    seen += kit_object_get_property(e.body[0], 0) + kit_object_get_property(e.body[1], 0);
  }
  void contact_point_removed(const kit_contact_point_removed_event&) override { ++seen; }
  void contact_pair_started(kit_world*, kit_object_id, kit_object_id) override { ++seen; }
  void contact_pair_ended(kit_world*, kit_object_id, kit_object_id) override { ++seen; }
  void post_collide(kit_world*, float) override { ++seen; }
  void post_simulation(kit_world*) override { ++seen; }
};

kit_body_info box_info(kit_shape* shape, const btVector3& p, const btQuaternion& q) {
  kit_body_info info;
  info.shape = shape;
  info.position = {p.x(), p.y(), p.z()};
  info.rotation = {q.x(), q.y(), q.z(), q.w()};
  info.filter_info = 22;
  float moment = 1.0f / 6.0f;  // a unit box of mass 1, as Bullet computes it for the anchor
  info.inertia.column[0] = {moment, 0.0f, 0.0f};
  info.inertia.column[1] = {0.0f, moment, 0.0f};
  info.inertia.column[2] = {0.0f, 0.0f, moment};
  info.friction = 0.5f;
  info.restitution = 0.05f;
  info.linear_damping = 0.0f;
  info.angular_damping = 0.0f;
  info.solver_deactivation = KIT_DEACTIVATION_MEDIUM;  // Bullet's own sleeping thresholds
  return info;
}

// The boxes on the kit, with the game-like filter, hook listener and properties.
struct kit_scene {
  bench_filter filter;
  bench_listener listener;
  kit_world* world = nullptr;
  kit_shape* floor = nullptr;
  kit_shape* crate = nullptr;
  std::vector<kit_object_id> ids;
  uint64_t seen_before = 0;

  explicit kit_scene(int boxes) {
    const int side = layer_side(boxes);
    kit_world_info info;
    kit_world_info_apply_solver_preset(&info, 5);
    info.collision_tolerance = 0.02f;  // close to Bullet's own threshold for these boxes
    info.contact_resting_velocity = 0.2f;
    info.filter = &filter;
    world = kit_world_create(info);
    kit_world_add_listener(world, &listener);
    floor = kit_shape_create_box({50.0f, 0.5f, 50.0f}, RADIUS);
    crate = kit_shape_create_box({HALF - RADIUS, HALF - RADIUS, HALF - RADIUS}, RADIUS);
    kit_body_info ground = box_info(floor, btVector3(0, -0.5f - RADIUS, 0), btQuaternion::getIdentity());
    ground.motion_type = KIT_MOTION_FIXED;
    kit_object_id g = kit_body_create(ground);
    kit_world_add_body(world, g, true);
    kit_object_remove_reference(g);
    for (int i = 0; i < boxes; ++i) {
      kit_object_id b = kit_body_create(box_info(crate, box_position(i, side), box_rotation(i)));
      kit_object_add_property(b, 0, uint64_t(i) + 1);
      kit_object_add_property(b, 3, 1);
      kit_object_add_property(b, 4, 2);
      kit_world_add_body(world, b, true);
      kit_object_remove_reference(b);
      ids.push_back(b);
    }
    seen_before = listener.seen;
  }
  kit_scene(const kit_scene&) = delete;
  kit_scene& operator=(const kit_scene&) = delete;
  ~kit_scene() {
    kit_world_destroy(world);
    kit_shape_remove_reference(floor);
    kit_shape_remove_reference(crate);
  }

  void step() { kit_world_step(world, STEP); }

  // A digest of the hooks' calls (the points added, by their bodies' owners, removed, pairs) and
  // of the final positions.
  void report(benchmark::State& state) const {
    state.counters["events"] = double(listener.seen - seen_before);
    scene_summary summary;
    for (int i = 0; i < kit_world_island_count(world, false); ++i) {
      kit_island_info island;
      kit_world_get_island(world, false, i, &island);
      summary.asleep += island.entity_count;
    }
    for (kit_object_id b : ids) {
      kit_vec3 p = kit_body_position(b);
      summary.add_position(p.x, p.y, p.z);
    }
    summary.report(state);
  }
};

// The same boxes on bare Bullet.
struct bullet_scene {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  btBoxShape floor{btVector3(50.0f + RADIUS, 0.5f + RADIUS, 50.0f + RADIUS)};
  btBoxShape crate{btVector3(HALF, HALF, HALF)};
  std::vector<btRigidBody*> bodies;

  explicit bullet_scene(int boxes) {
    const int side = layer_side(boxes);
    world.setGravity(btVector3(0, -9.81f, 0));
    world.getSolverInfo().m_numIterations = 4;
    btRigidBody::btRigidBodyConstructionInfo ground(0.0f, nullptr, &floor);
    ground.m_startWorldTransform.setOrigin(btVector3(0, -0.5f - RADIUS, 0));
    ground.m_friction = 0.5f;
    ground.m_restitution = 0.05f;
    bodies.push_back(new btRigidBody(ground));
    btVector3 inertia;
    crate.calculateLocalInertia(1.0f, inertia);
    for (int i = 0; i < boxes; ++i) {
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &crate, inertia);
      info.m_startWorldTransform = btTransform(box_rotation(i), box_position(i, side));
      info.m_friction = 0.5f;
      info.m_restitution = 0.05f;
      bodies.push_back(new btRigidBody(info));
    }
    for (btRigidBody* b : bodies) world.addRigidBody(b);
  }
  bullet_scene(const bullet_scene&) = delete;
  bullet_scene& operator=(const bullet_scene&) = delete;
  ~bullet_scene() {
    for (btRigidBody* b : bodies) {
      world.removeRigidBody(b);
      delete b;
    }
  }

  void step() { world.stepSimulation(STEP, 0, STEP); }

  void report(benchmark::State& state) const {
    scene_summary summary;
    for (btRigidBody* b : bodies) {
      summary.asleep += b->getActivationState() == ISLAND_SLEEPING && b->getInvMass() > 0;
      const btVector3& p = b->getWorldTransform().getOrigin();
      if (b->getInvMass() > 0) summary.add_position(p.x(), p.y(), p.z());
    }
    summary.report(state);
  }
};

// One scene's 600 steps, timed as a whole.
template <class SCENE>
void falling_boxes(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  for (auto _ : state) {
    state.PauseTiming();
    {
      SCENE scene(int(state.range(0)));
      state.ResumeTiming();
      for (int s = 0; s < STEPS; ++s) scene.step();
      state.PauseTiming();
      scene.report(state);
    }
    state.ResumeTiming();
  }
  kit_system_shutdown();
}

void bm_kit_falling_boxes(benchmark::State& state) { falling_boxes<kit_scene>(state); }
void bm_bullet_falling_boxes(benchmark::State& state) { falling_boxes<bullet_scene>(state); }

// Both scenes in one run, stepped in turn (which goes first alternates), each step timed on the
// thread's CPU clock: the machine's speed, which drifts by a fifth over tens of seconds here, meets
// both sides alike, so their ratio ("bullet_over_kit", the goal's figure) repeats where two
// separate runs' times do not. Reported time is the kit's.
void bm_falling_boxes_side_by_side(benchmark::State& state) {
  kit_system_init(kit_system_info{});
  double bullet_total = 0.0, kit_total = 0.0;
  for (auto _ : state) {
    bullet_scene bullet(int(state.range(0)));
    kit_scene kit(int(state.range(0)));
    bullet_total = kit_total = 0.0;
    bench_paired_steps(kit, bullet, STEPS, &kit_total, &bullet_total, [] {});
    state.SetIterationTime(kit_total);
    kit.report(state);
  }
  state.counters["bullet_ms"] = bullet_total * 1e3;
  state.counters["kit_ms"] = kit_total * 1e3;
  state.counters["bullet_over_kit"] = kit_total > 0.0 ? bullet_total / kit_total : 0.0;
  kit_system_shutdown();
}

}  // namespace

BENCHMARK(bm_bullet_falling_boxes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_kit_falling_boxes)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_falling_boxes_side_by_side)
    ->Arg(1000)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();
