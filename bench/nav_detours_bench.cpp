// The navigation obstacles' and detour groups' per-frame cost on the demo zone's foot mesh: 1,000
// registered obstacles (a car park of 100 vehicles, 300 crates and 600 standing characters), then
// a third of them moving. Each of 600 frames runs the real obstacle pass (at most 200 examined,
// stopping after 11 builds or 3 regrouping releases, resuming where it stopped) and the group
// pass; the figures are the mean and 99th percentile per frame against a budget of 0.25 ms. The
// anchor runs the same obstacle pass and then rebuilds every group from scratch each frame from
// the same footprints (cluster, trace and block all), for 600 frames as well.
//
// The obstacles are objects of the bench's own class, boxes of each kind's size registered as
// turrets: the game's pools hold neither 100 cars nor 600 characters, and a turret is the one
// obstacle kind whose checks read nothing but the object's box and position (it is never far,
// exempt or moving by speed, so a moved one gets a new footprint where it stands). The detour
// table holds 512 footprints: past that the pass's builds fail and the rest stay without one,
// as in the game; the counters say how many got one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "ai/navigation/nav_blocked_links.h"
#include "ai/navigation/nav_detour_footprints.h"
#include "ai/navigation/nav_detour_groups.h"
#include "ai/navigation/nav_obstacles.h"
#include "base/message.h"
#include "base/random.h"
#include "bench/bench_side_by_side.h"
#include "bench/nav_bench_scene.h"
#include "weapons/turret.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"

namespace {

using nav_bench::nav_scene;

constexpr int VEHICLES = 100, CRATES = 300, CHARACTERS = 600;
constexpr int OBSTACLES = VEHICLES + CRATES + CHARACTERS;
constexpr int FRAMES = 600;
constexpr double BUDGET_S = 0.25e-3;

constexpr float MOVE_AMPLITUDE = 1.0f;  // m either side of where a moving one stood
constexpr float MOVE_RATE = 0.15f;      // radians of its swing a frame: up to 0.15 m a frame

class bench_obstacle : public object {
 public:
  const char* get_class_name() override { return "bench_nav_obstacle"; }
  void release() override;
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = -half;
    *max = half + vector3{0.0f, 2.0f * half.y, 0.0f};
  }
  vector3 half{0.5f, 0.5f, 0.5f};  // y: half the height; the box stands on the position
};

object_class_pool<bench_obstacle, OBSTACLES>& obstacle_pool() {
  static object_class_pool<bench_obstacle, OBSTACLES> pool("bench nav obstacles");
  return pool;
}
void bench_obstacle::release() { obstacle_pool().give_back(this); }

uint32_t obstacle_class() {
  static const uint32_t id = [] {
    uint32_t out = 0;
    if (!object_type_registry_register(
            &out, "bench_nav_obstacle", [] { return static_cast<object*>(obstacle_pool().take()); },
            [](uint8_t* type, uint8_t* subtype) {
              *type = OBJECT_TYPE_TURRET;
              *subtype = OBJECT_SUBTYPE_NONE;
            },
            [] { return 0; }, [] { return "bench_nav_obstacle"; }, 0, OBSTACLES))
      std::fprintf(stderr, "nav detours bench: %s\n", thread_scratch_text());
    return out;
  }();
  return id;
}

struct placed {
  vector3 position;
  vector3 half;
};

struct detour_scene {
  std::vector<placed> things;
  std::vector<bench_obstacle*> objects;
  std::vector<vector3> swing;  // a moving one's direction of travel
  bool ok = false;

  explicit detour_scene(const nav_scene& s) {
    random_seed(1234);
    // The car park: rows of vehicles 3 m apart side by side, 6 m nose to tail, at the first point.
    const vector3 park = s.points[0];
    for (int k = 0; k < VEHICLES; ++k)
      things.push_back({park + vector3{3.0f * (k % 10), 0.0f, 6.0f * (k / 10)}, {1.0f, 0.8f, 2.25f}});
    // Crates in heaps of three and characters in groups of six around points of the mesh.
    for (int k = 0; k < CRATES; ++k) {
      const vector3 at =
          s.points[1 + k / 3] + vector3{random_float_range(-1.0f, 1.0f), 0.0f, random_float_range(-1.0f, 1.0f)};
      things.push_back({at, {0.5f, 0.5f, 0.5f}});
    }
    for (int k = 0; k < CHARACTERS; ++k) {
      const vector3 at =
          s.points[101 + k / 6] + vector3{random_float_range(-1.5f, 1.5f), 0.0f, random_float_range(-1.5f, 1.5f)};
      things.push_back({at, {0.25f, 0.95f, 0.25f}});
    }
    for (int k = 0; k < OBSTACLES; ++k) {
      const float heading = random_float_range(0.0f, 6.2832f);
      swing.push_back({std::sin(heading), 0.0f, std::cos(heading)});
    }
    ok = make_objects();
  }

  bool make_objects() {
    // The class first: the world sizes its type lists from the classes registered when it starts.
    const uint32_t id = obstacle_class();
    if (!world_module_init()) return false;
    world* w = &world_main();
    world_zone* zone = world_zone_add(w, "bench_05_05");
    if (!zone) return false;
    for (const placed& p : things) {
      prop_block block;
      const float xyz[3] = {p.position.x, p.position.y, p.position.z};
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      auto* o = static_cast<bench_obstacle*>(object_create(w, id, &block, zone, OBJECT_HANDLE_NONE));
      prop_block_free(&block);
      if (!o) return false;
      o->half = p.half;
      objects.push_back(o);
    }
    return true;
  }

  // Fresh tables with every obstacle registered where it first stood.
  bool register_all() {
    nav_detours_reset_all();
    for (int k = 0; k < OBSTACLES; ++k) {
      objects[k]->position = things[k].position;
      if (nav_obstacle_register(objects[k]->handle, -1) == NAV_OBSTACLE_NONE) return false;
    }
    return true;
  }

  // Every third obstacle swings back and forth along its own direction (the world's share of the
  // frame, outside the timing).
  void move(int frame) {
    const float offset = MOVE_AMPLITUDE * std::sin(MOVE_RATE * static_cast<float>(frame));
    for (int k = 0; k < OBSTACLES; k += 3) objects[k]->position = things[k].position + swing[k] * offset;
  }

  // The anchor's group share: every group freed and made again from the same footprints.
  static void rebuild_all() {
    while (nav_detour_group* g = nav_detour_groups_first()) nav_detour_group_free(g, nullptr);
    // A cluster whose outline cannot be traced stays ungrouped and comes first again: as many
    // attempts as there are footprints.
    for (int attempt = 0; attempt < NAV_DETOURS_MAX; ++attempt) {
      bool formed = false;
      nav_detour_group* g = nav_detour_cluster(nullptr, &formed);
      if (!formed) break;
      if (g) nav_detour_group_block_cells(g);
      if (!g && nav_detour_groups_in_use() == NAV_DETOUR_GROUPS) break;
    }
  }

  int with_detour() const {
    int n = 0;
    for (uint16_t i = nav_obstacles().used_head(); i != NAV_LIST_NONE;
         i = nav_obstacles().next_in(nav_obstacles().used_head(), i))
      n += nav_obstacles()[i].detour != NAV_LIST_NONE;
    return n;
  }
};

void nav_detour_passes_vs_rebuilding_every_group(benchmark::State& state) {
  nav_scene& s = nav_bench::nav_bench_scene(1000);
  if (!s.ok || static_cast<int>(s.points.size()) < 201) {
    state.SkipWithError("the demo zone's mesh did not load");
    return;
  }
  static detour_scene scene(s);
  if (!scene.ok) {
    state.SkipWithError(thread_scratch_text());
    return;
  }
  std::vector<double> ours, anchor;
  int groups = 0, detours = 0;
  for (auto _ : state) {
    ours.clear();
    anchor.clear();
    if (!scene.register_all()) {
      state.SkipWithError(thread_scratch_text());
      return;
    }
    // Settle: the passes give the resting scene its footprints and groups before anything moves.
    for (int f = 0; f < FRAMES; ++f) {
      nav_obstacles_update();
      nav_detour_groups_update();
    }
    for (int f = 0; f < FRAMES; ++f) {
      scene.move(f);
      const double t0 = bench_thread_seconds();
      nav_obstacles_update();
      nav_detour_groups_update();
      ours.push_back(bench_thread_seconds() - t0);
    }
    groups = nav_detour_groups_in_use();
    detours = scene.with_detour();
    for (int f = 0; f < FRAMES; ++f) {
      scene.move(FRAMES + f);
      const double t0 = bench_thread_seconds();
      nav_obstacles_update();
      detour_scene::rebuild_all();
      anchor.push_back(bench_thread_seconds() - t0);
    }
    state.SetIterationTime(bench_mean(ours) * FRAMES);
  }
  const double mean = bench_mean(ours), p99 = bench_percentile(ours, 0.99), rebuild = bench_mean(anchor);
  state.counters["obstacles"] = nav_obstacles().count(nav_obstacles().used_head());
  state.counters["with_footprint"] = detours;
  state.counters["groups"] = groups;
  state.counters["frame_mean_ms"] = mean * 1e3;
  state.counters["frame_p99_ms"] = p99 * 1e3;
  state.counters["budget_ms"] = BUDGET_S * 1e3;
  state.counters["rebuild_mean_ms"] = rebuild * 1e3;
  state.counters["rebuild_p99_ms"] = bench_percentile(anchor, 0.99) * 1e3;
  state.counters["rebuild_over_ours"] = mean > 0.0 ? rebuild / mean : 0.0;
  state.counters["cell_links"] = nav_detour_cell_links_in_use();
  state.counters["load"] = bench_load_average();
  nav_detours_reset_all();
}
BENCHMARK(nav_detour_passes_vs_rebuilding_every_group)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
