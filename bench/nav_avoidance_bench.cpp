// Local avoidance per frame: 100 walking non-player characters cross a 30 m square of the demo
// zone's foot mesh, half of them one way and half the other, between 60 resting crates, for 600
// frames of 1/30 s on the driven clock. Every frame each walker's avoidance (`human_avoid_obstacles`
// toward its goal: the look-ahead box query on its own re-query timer, the contact groups, the
// pushes) is timed; the walker then steps 1.5 m/s toward the corrected target. The figures are the
// mean and 99th percentile per frame against a budget of 0.3 ms.
//
// The anchor is DetourCrowd's velocity sampling (`dtObstacleAvoidanceQuery::sampleVelocityGrid`)
// for the same walkers in the same frame: each walker's neighbours within 6 m (the other walkers
// as moving circles, the crates as their four sides) gathered by a plain scan, then the grid of
// 33 x 33 velocities of DetourCrowd's own default parameters. It samples the same state; it does not
// move anybody.
//
// The walkers fill the npc pool (100). The crates are objects of the bench's own class, boxes of
// 1 m with a fixed body each, so the look-ahead query finds them as it finds any piece of debris.
// Measured (default preset, 15 cores at a load of 13): ours 0.286-0.305 ms a frame mean, 0.55 ms
// 99th percentile, 256 contacts a frame; the anchor 12.1-12.4 ms mean; anchor / ours 40.7-42.5.
// Before the walker kept its start cell as the hint off a path (each frame searched the mesh for
// it) and before the oriented-box test's sphere reject: 0.376 ms at a load of 25.
#include <DetourObstacleAvoidance.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/human_avoidance.h"
#include "base/clock.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_bench_scene.h"
#include "characters/npc.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "world/object_hierarchy.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"

namespace {

using nav_bench::nav_scene;

constexpr int WALKERS = HUMAN_NPC_POOL;
constexpr int CRATES = 60;
constexpr int FRAMES = 600;
constexpr int64_t FRAME_US = 33333;
constexpr float FRAME_S = 1.0f / 30.0f;
constexpr double BUDGET_S = 0.3e-3;
constexpr float SPEED = 1.5f;
constexpr float SQUARE = 30.0f;
constexpr float STRIP = 4.0f;  // the walkers start and end within this of two opposite sides
constexpr float ARRIVED = 0.5f;
constexpr float CRATE_HALF = 0.5f;
constexpr float WALKER_RADIUS = 0.5f;
constexpr float NEIGHBOUR_RANGE = 6.0f;

class bench_crate : public object {
 public:
  const char* get_class_name() override { return "bench_avoid_crate"; }
  void release() override;
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-CRATE_HALF, 0.0f, -CRATE_HALF};
    *max = {CRATE_HALF, 2.0f * CRATE_HALF, CRATE_HALF};
  }
};

object_class_pool<bench_crate, CRATES>& crate_pool() {
  static object_class_pool<bench_crate, CRATES> pool("bench avoidance crates");
  return pool;
}
void bench_crate::release() { crate_pool().give_back(this); }

uint32_t crate_class() {
  static const uint32_t id = [] {
    uint32_t out = 0;
    if (!object_type_registry_register(
            &out, "bench_avoid_crate", [] { return static_cast<object*>(crate_pool().take()); },
            [](uint8_t* type, uint8_t* subtype) {
              *type = OBJECT_TYPE_DEBRIS;
              *subtype = OBJECT_SUBTYPE_NONE;
            },
            [] { return 0; }, [] { return "bench_avoid_crate"; }, 0, CRATES))
      std::fprintf(stderr, "nav avoidance bench: %s\n", thread_scratch_text());
    return out;
  }();
  return id;
}

struct walker {
  npc* n = nullptr;
  vector3 from, to;
  vector3 velocity;
};

struct avoid_scene {
  bool ok = false;
  world* w = nullptr;
  world_zone* zone = nullptr;
  std::vector<walker> walkers;
  std::vector<bench_crate*> crates;
  std::vector<body_handle> bodies;
  std::vector<nav_cell*> cells;  // the foot cells whose centre lies in the square
  vector3 corner;                // the square's low corner
  alignas(16) uint8_t table_buffer[1 << 14];
  mempool table_pool{table_buffer, sizeof table_buffer, "avoidance bench", 8};

  // A random point of a cell in the square whose x lies between the two bounds (square-relative).
  bool point_between(float x0, float x1, vector3* out) {
    for (int tries = 0; tries < 1000; ++tries) {
      nav_cell* c = cells[random_uint() % cells.size()];
      vector3 p;
      if (!nav_cell_random_point(c, &p)) continue;
      const float x = p.x - corner.x, z = p.z - corner.z;
      if (x >= x0 && x <= x1 && z >= 0.0f && z <= SQUARE) {
        *out = p;
        return true;
      }
    }
    return false;
  }

  bool build(const nav_scene& s) {
    random_seed(77);
    const uint32_t id = crate_class();  // before the world starts: it sizes its lists by class
    if (!ai_bench_world_init(&table_pool)) return false;
    w = &world_main();
    vector3 origin;
    zone = ai_bench_zone(w, &origin);
    if (!zone) return false;
    // The square round the scene's first point, over the walkable cells found there.
    corner = s.points[0] - vector3{SQUARE * 0.5f, 0.0f, SQUARE * 0.5f};
    for (nav_cell& c : s.mesh->cells) {
      const vector3 centre =
          (s.mesh->vertices[c.vertices[0]] + s.mesh->vertices[c.vertices[1]] + s.mesh->vertices[c.vertices[2]]) *
          (1.0f / 3.0f);
      const bool inside = centre.x >= corner.x && centre.x <= corner.x + SQUARE && centre.z >= corner.z &&
                          centre.z <= corner.z + SQUARE;
      if (inside && !(c.flags & NAV_CELL_BLOCKED)) cells.push_back(&c);
    }
    if (cells.empty()) {
      msg_set("nav avoidance bench: no walkable cell in the square");
      return false;
    }
    for (int i = 0; i < CRATES; ++i) {
      vector3 at;
      if (!point_between(STRIP, SQUARE - STRIP, &at) || !add_crate(id, at)) return false;
    }
    for (int i = 0; i < WALKERS; ++i) {
      walker wk;
      // Even walkers go east, odd ones west: they meet in the middle.
      const bool east = i % 2 == 0;
      if (!point_between(east ? 0.0f : SQUARE - STRIP, east ? STRIP : SQUARE, &wk.from) ||
          !point_between(east ? SQUARE - STRIP : 0.0f, east ? SQUARE : STRIP, &wk.to))
        return false;
      wk.n = ai_bench_place_npc(w, zone, "viz", wk.from, east ? 1.5708f : -1.5708f);
      if (!wk.n || !wk.n->stream_in_out(true)) return false;
      wk.n->current_speed = wk.n->desired_speed = SPEED;
      walkers.push_back(wk);
    }
    physics_entity_add_flush();
    ok = true;
    return true;
  }

  bool add_crate(uint32_t id, const vector3& at) {
    prop_block block;
    const float xyz[3] = {at.x, at.y, at.z};
    prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
    auto* o = static_cast<bench_crate*>(object_create(w, id, &block, zone, OBJECT_HANDLE_NONE));
    prop_block_free(&block);
    if (!o) return false;
    physkit_body_create_info info;
    physkit_body_init_defaults(&info);
    info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
    info.box_size = {2.0f * CRATE_HALF, 2.0f * CRATE_HALF, 2.0f * CRATE_HALF};
    info.position = at + vector3{0.0f, CRATE_HALF, 0.0f};
    info.motion_type = KIT_MOTION_FIXED;
    info.filter_info = collision_filter_make(0, 0);
    info.owner = o;
    const body_handle b = physkit_rigid_body_create(info);
    if (b == BODY_NONE) return false;
    o->body = b;
    crates.push_back(o);
    bodies.push_back(b);
    return true;
  }

  void tear_down() {
    for (body_handle b : bodies) physkit_rigid_body_release(b);
    bodies.clear();
    physics_entity_remove_flush();
    world_release(w);
    character_tables_clear();
    walkers.clear();
    crates.clear();
    cells.clear();
    ok = false;
  }

  // The walker steps toward the corrected target; at its goal it turns back.
  void step(walker& wk, const vector3& target) {
    human* h = wk.n;
    vector3 d = target - h->position;
    d.y = 0.0f;
    const float length = vector3_length(d);
    const vector3 before = h->position;
    if (length > 1e-4f) {
      const vector3 moved = h->position + d * (std::fmin(length, SPEED * FRAME_S) / length);
      h->set_transform(moved, h->orientation, true);
    }
    wk.velocity = (h->position - before) * (1.0f / FRAME_S);
    vector3 left = wk.to - h->position;
    left.y = 0.0f;
    if (vector3_length(left) < ARRIVED) std::swap(wk.from, wk.to);
  }
};

// The anchor's share for one walker: its neighbours gathered, then the velocity grid.
void anchor_sample(dtObstacleAvoidanceQuery* q, const dtObstacleAvoidanceParams& params, const avoid_scene& s,
                   size_t self) {
  const walker& me = s.walkers[self];
  const vector3 p = me.n->position;
  q->reset();
  for (size_t j = 0; j < s.walkers.size(); ++j) {
    if (j == self) continue;
    const walker& other = s.walkers[j];
    const vector3 d = other.n->position - p;
    if (d.x * d.x + d.z * d.z > NEIGHBOUR_RANGE * NEIGHBOUR_RANGE) continue;
    vector3 desired = other.to - other.n->position;
    desired.y = 0.0f;
    const float l = vector3_length(desired);
    if (l > 0.0f) desired = desired * (SPEED / l);
    q->addCircle(&other.n->position.x, WALKER_RADIUS, &other.velocity.x, &desired.x);
  }
  for (const bench_crate* c : s.crates) {
    const vector3 d = c->position - p;
    if (d.x * d.x + d.z * d.z > NEIGHBOUR_RANGE * NEIGHBOUR_RANGE) continue;
    const float x0 = c->position.x - CRATE_HALF, x1 = c->position.x + CRATE_HALF;
    const float z0 = c->position.z - CRATE_HALF, z1 = c->position.z + CRATE_HALF, y = c->position.y;
    const float corners[4][3] = {{x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}};
    for (int e = 0; e < 4; ++e) q->addSegment(corners[e], corners[(e + 1) % 4]);
  }
  vector3 desired = me.to - p;
  desired.y = 0.0f;
  const float l = vector3_length(desired);
  if (l > 0.0f) desired = desired * (SPEED / l);
  float chosen[3];
  q->sampleVelocityGrid(&p.x, WALKER_RADIUS, SPEED, &me.velocity.x, &desired.x, chosen, &params, nullptr);
}

// DetourCrowd's default avoidance parameters (its "medium" quality).
dtObstacleAvoidanceParams anchor_params() {
  dtObstacleAvoidanceParams p;
  p.velBias = 0.4f;
  p.weightDesVel = 2.0f;
  p.weightCurVel = 0.75f;
  p.weightSide = 0.75f;
  p.weightToi = 2.5f;
  p.horizTime = 2.5f;
  p.gridSize = 33;
  p.adaptiveDivs = 7;
  p.adaptiveRings = 2;
  p.adaptiveDepth = 5;
  return p;
}

void nav_avoidance_vs_detour_crowd_sampling(benchmark::State& state) {
  nav_scene& ns = nav_bench::nav_bench_scene(1000);
  if (!ns.ok || ns.points.empty()) {
    state.SkipWithError("the demo zone's mesh did not load");
    return;
  }
  static avoid_scene scene;
  if (!scene.ok && !scene.build(ns)) {
    state.SkipWithError(thread_scratch_text());
    return;
  }
  dtObstacleAvoidanceQuery* query = dtAllocObstacleAvoidanceQuery();
  if (!query || !query->init(WALKERS, CRATES * 4)) {
    state.SkipWithError("DetourCrowd's avoidance query did not start");
    dtFreeObstacleAvoidanceQuery(query);
    return;
  }
  const dtObstacleAvoidanceParams params = anchor_params();
  std::vector<double> ours, anchor;
  int64_t contacts = 0, blocked = 0, arrivals = 0;
  for (auto _ : state) {
    ours.clear();
    anchor.clear();
    std::vector<vector3> targets(scene.walkers.size());
    for (int f = 0; f < FRAMES; ++f) {
      game_clock_advance(FRAME_US, FRAME_US);
      const double t0 = bench_thread_seconds();
      for (size_t i = 0; i < scene.walkers.size(); ++i) {
        int count = 0;
        nav_avoid_contact found[NAV_AVOID_CONTACTS_MAX];
        targets[i] = human_avoid_obstacles(scene.walkers[i].n, scene.walkers[i].to, true, &count, found);
        contacts += count;
        for (int k = 0; k < count; ++k) blocked += found[k].blocked ? 1 : 0;
      }
      ours.push_back(bench_thread_seconds() - t0);
      const double t1 = bench_thread_seconds();
      for (size_t i = 0; i < scene.walkers.size(); ++i) anchor_sample(query, params, scene, i);
      anchor.push_back(bench_thread_seconds() - t1);
      for (size_t i = 0; i < scene.walkers.size(); ++i) {
        const vector3 goal = scene.walkers[i].to;
        scene.step(scene.walkers[i], targets[i]);
        arrivals += scene.walkers[i].to.x != goal.x ? 1 : 0;
      }
    }
    state.SetIterationTime(bench_mean(ours) * FRAMES);
  }
  dtFreeObstacleAvoidanceQuery(query);
  const double mean = bench_mean(ours), peer = bench_mean(anchor);
  state.counters["walkers"] = static_cast<double>(scene.walkers.size());
  state.counters["crates"] = static_cast<double>(scene.crates.size());
  state.counters["frame_mean_ms"] = mean * 1e3;
  state.counters["frame_p99_ms"] = bench_percentile(ours, 0.99) * 1e3;
  state.counters["budget_ms"] = BUDGET_S * 1e3;
  state.counters["anchor_mean_ms"] = peer * 1e3;
  state.counters["anchor_p99_ms"] = bench_percentile(anchor, 0.99) * 1e3;
  state.counters["anchor_over_ours"] = mean > 0.0 ? peer / mean : 0.0;
  state.counters["contacts_per_frame"] = static_cast<double>(contacts) / (FRAMES * state.iterations());
  state.counters["blocked_per_frame"] = static_cast<double>(blocked) / (FRAMES * state.iterations());
  state.counters["arrivals"] = static_cast<double>(arrivals);
  state.counters["load"] = bench_load_average();
  scene.tear_down();
}
BENCHMARK(nav_avoidance_vs_detour_crowd_sampling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
