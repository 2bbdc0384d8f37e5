// The grenade throw solver over a table of twelve scenes in lanes 9 m apart on a walkable mesh of
// 4 m squares (120 x 120 m) over a flat ground box: a VIZ soldier standing at the lane's start,
// holding a grenade of 3 s fuse, 15 m/s start speed and a blast of 4.5 + 1.5 m, and a Korid target
// 12 to 24 m ahead that he has an enemy-location entry for. Four scenes a mode: at the target in the
// open with a wall 2 to 5 m behind it; at its last known position behind a low wall with a
// stand-over cover node on it (the thrower's line blocked, the aim moved over the cover); at the
// car it sits in (an object of vehicle type without a body, so the rays pass it). Each round solves
// every scene of the mode SOLVES times through grenade_throw_solve (scatter on), then the anchor
// makes the same number of the same ray casts (physics_ray_cast, projectile filter, closest hit)
// and navigation probes (nearest cell, border point, nearest navpoint, clamp, the move probe fan)
// that the solver's cached tests made for that scene, straight, without the context, the
// friendly scan, the cover search or the kinds' arithmetic. The scene's call list is taken once
// from the solver's own steps; "plan_changed" counts later solves whose tests differ from it (the
// kinds' random draws can change which tests a kind asks for).
// Measured once on the default build (-O2) on the shared 8-core machine at a load of 14: at the
// target 468,000 solves a second against 710,000 for the anchor (1.52 on the medians, 1.49 on the
// minima), every solve a bounce; at the last known position 380,000 against 606,000 (1.60 and
// 1.57), 125 of 200 solves a direct throw over the cover, the rest refused (the farther lanes lie
// beyond what the slower speeds drawn reach, and the lob needs more than 15 m/s there); at the car
// 467,000 against 706,000 (1.51 and 1.49), every solve a bounce.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/combat/grenade_solver.h"
#include "ai/navigation/nav_cell_geometry.h"
#include "ai/navigation/nav_point_queries.h"
#include "ai/navigation/nav_route_queries.h"
#include "ai/navigation/nav_walks.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "base/random.h"
#include "bench/ai_bench_nav_zone.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "physics/casts.h"
#include "physics/collision_filter.h"
#include "physics/vehicle_contact.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_world.h"
#include "tests/ai/combat/cover_scene.h"
#include "tests/ai/nav_grid.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/weapon.h"
#include "weapons/weapon_table.h"
#include "world/explosion_info.h"
#include "world/object_hierarchy.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"

namespace {

constexpr int SCENES_PER_MODE = 4;
constexpr int SCENES = SCENES_PER_MODE * THROW_MODE_COUNT;
constexpr int SOLVES = 50;  // per scene and round
constexpr float HALF_SPAN = 60.0f;
constexpr float LANE_SPACING = 9.0f;
constexpr float LANE_START = -30.0f;  // the throwers' z from the centre
constexpr float PI = 3.14159265f;

// A car as the solver reads it: a type, a local box of 2 x 1.5 x 4 m, no chassis.
class bench_car : public object {
 public:
  const char* get_class_name() override { return "bench_grenade_car"; }
  void release() override;
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-1.0f, -0.75f, -2.0f};
    *max = {1.0f, 0.75f, 2.0f};
  }
};
object_class_pool<bench_car, SCENES_PER_MODE>& car_pool() {
  static object_class_pool<bench_car, SCENES_PER_MODE> pool("bench grenade cars");
  return pool;
}
void bench_car::release() { car_pool().give_back(this); }
uint32_t car_class() {
  static uint32_t id = 0;
  static const bool registered = object_type_registry_register(
      &id, "bench_grenade_car", [] { return static_cast<object*>(car_pool().take()); },
      [](uint8_t* type, uint8_t* subtype) {
        *type = OBJECT_TYPE_VEHICLE;
        *subtype = VEHICLE_SUBTYPE_AUTOMOBILE;
      },
      [] { return 0; }, [] { return "bench_grenade_car"; }, 0, SCENES_PER_MODE);
  return registered ? id : 0;
}

// The calls the solver's tests made for a scene, as the anchor repeats them.
struct anchor_ray {
  vector3 from, to;
  bool if_clear_before = false;  // cast only when the ray before it hit nothing (the arc's second leg)
};
struct throw_scene {
  npc* thrower = nullptr;
  human* target = nullptr;
  int mode = 0;
  std::vector<anchor_ray> rays;
  bool landing = false;  // the landing probes at `landing_at`
  vector3 landing_at;
  bool half_path = false;  // the move probe fan half-way back towards the release point
  vector3 release_point;
  uint8_t tests = 0;  // the tests computed when the call list was taken
};

struct grenade_bench_scene {
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
  ai_bench_nav_zone mesh;
  explosion_info blast;
  weapon_info row;
  object* grenade = nullptr;
  throw_scene scenes[SCENES];
  bool ready = false;
};

// The solve through the solver's open steps, as grenade_throw_solve runs them; the context is
// kept. The line test's first ray of a throw moved onto cover is reported in `first_line_to`.
bool solve_steps(grenade_bench_scene& s, const throw_scene& t, throw_context* c, bool* moved, vector3* first_line_to) {
  *moved = false;
  if (!throw_context_build(c, t.thrower, s.grenade, t.target, t.mode, false) || throw_friendly_in_blast(c))
    return false;
  if (c->aim_at_last_known) {
    const bool clear = throw_test_holds(c, THROW_TEST_LINE_CLEAR);
    *first_line_to = c->aim_point + vector3{0.0f, THROW_LINE_RAISE, 0.0f};
    if (!throw_aim_at_cover(c)) return false;
    *moved = !clear;
  }
  int kind = -1;
  return throw_try_kinds(c, &kind);
}

// The scene's call list from the tests its solve computed.
void take_call_list(grenade_bench_scene& s, throw_scene& t) {
  throw_context c;
  bool moved = false;
  vector3 first_line_to;
  solve_steps(s, t, &c, &moved, &first_line_to);
  t.tests = c.tests_computed;
  t.release_point = c.release_point;
  const float raise = c.node ? 0.0f : THROW_LINE_RAISE;
  const vector3 aim_raised = c.aim_point + vector3{0.0f, raise, 0.0f};
  if (moved) t.rays.push_back({c.release_point, first_line_to});
  if (c.tests_computed & THROW_TEST_LINE_CLEAR) t.rays.push_back({c.release_point, aim_raised});
  if ((c.tests_computed & THROW_TEST_LOB_ARC_CLEAR) && c.fuse_time > 0.0f) {
    const vector3 flat{c.aim_point.x - c.release_point.x, 0.0f, c.aim_point.z - c.release_point.z};
    const float h = vector3_length(flat);
    const vector3 d = h > 0.0f ? flat * (1.0f / h) : vector3{1.0f, 0.0f, 0.0f};
    const float vh = h / c.fuse_time;
    const float vy = (c.aim_point.y - c.release_point.y) / c.fuse_time + THROW_GRAVITY * 0.5f * c.fuse_time;
    if (std::sqrt(vh * vh + vy * vy) <= c.start_speed) {
      const float ta = vy / THROW_GRAVITY;
      const vector3 apex = c.release_point + d * (vh * ta) + vector3{0.0f, vy * vy / (2.0f * THROW_GRAVITY), 0.0f};
      t.rays.push_back({c.release_point, apex});
      t.rays.push_back({apex, c.aim_point, true});
    }
  }
  // A throw over cover takes the backstop as holding without a ray.
  if ((c.tests_computed & THROW_TEST_BACKSTOP) && c.cover_kind != 1) {
    const vector3 flat{c.aim_point.x - c.release_point.x, 0.0f, c.aim_point.z - c.release_point.z};
    const float h = vector3_length(flat);
    const vector3 d = h > 0.0f ? flat * (1.0f / h) : vector3{1.0f, 0.0f, 0.0f};
    t.rays.push_back({aim_raised, aim_raised + d * THROW_BACKSTOP_DISTANCE});
  }
  t.landing = (c.tests_computed & THROW_TEST_LANDING_ON_MESH) != 0;
  t.landing_at = c.aim_point;
  t.half_path = (c.tests_computed & THROW_TEST_HALF_PATH_CLEAR) != 0;
}

bool add_scene(grenade_bench_scene& s, int index) {
  throw_scene& t = s.scenes[index];
  t.mode = index / SCENES_PER_MODE;
  const int k = index % SCENES_PER_MODE;
  const vector3 start = s.origin + vector3{-HALF_SPAN + 8.0f + LANE_SPACING * index, 0.0f, LANE_START};
  const float ahead = 12.0f + 4.0f * k;
  const vector3 at = start + vector3{0.0f, 0.0f, ahead};
  t.thrower = ai_bench_place_npc(s.w, s.zone, "viz", start, 0.0f);
  t.target = ai_bench_place_npc(s.w, s.zone, "korid", at, PI);
  if (!t.thrower || !t.thrower->ai_info || !t.target) return false;
  switch (t.mode) {
    case THROW_MODE_TARGET: ai_bench_fixed_box(at + vector3{0.0f, 1.5f, 2.5f + k}, {3.0f, 1.5f, 0.5f}); break;
    case THROW_MODE_LAST_KNOWN: {
      ai_bench_fixed_box(at + vector3{0.0f, 0.6f, -1.5f}, {3.0f, 0.6f, 0.5f});
      cover_node* node = cover_scene_place(s.w, s.zone, at, PI, 0, COVER_FIRE_STANDING);
      if (!node) return false;
      node->def_left = node->def_right = 90;
      node->off_left = node->off_right = 90;
      break;
    }
    case THROW_MODE_VEHICLE: {
      prop_block block;
      const float xyz[3] = {at.x, at.y + 0.75f, at.z};
      prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
      object* car = object_create(s.w, car_class(), &block, s.zone, OBJECT_HANDLE_NONE);
      prop_block_free(&block);
      if (!car) return false;
      t.target->vehicle_handle = car->handle;
      break;
    }
    default: return false;
  }
  return ai_awareness_new_entry(&t.thrower->ai_info->awareness, t.target->handle, AI_AW_ENEMY_LOCATION,
                                OBJECT_TYPE_HUMAN, t.target->position, 1.0f, 0) != nullptr;
}

grenade_bench_scene& scene() {
  static grenade_bench_scene s;
  if (s.ready) return s;
  alignas(16) static uint8_t table_buffer[1 << 16];
  static mempool tables{table_buffer, sizeof table_buffer, "grenade bench tables", 8};
  if (!ai_bench_world_init(&tables) || !weapon_rows_load(weapon_record("grenade", 2))) {
    std::fprintf(stderr, "grenade bench: %s\n", thread_scratch_text());
    return s;
  }
  s.w = &world_main();
  s.zone = ai_bench_zone(s.w, &s.origin);
  if (!s.zone) return s;
  const nav_grid grid{
      s.origin.x - HALF_SPAN, s.origin.z - HALF_SPAN, s.origin.x + HALF_SPAN, s.origin.z + HALF_SPAN, 4.0f, s.origin.y};
  if (!s.mesh.load(nav_grid_section(grid, 1), "grenade bench")) return s;
  ai_bench_fixed_box(s.origin + vector3{0.0f, -0.5f, 0.0f}, {HALF_SPAN, 0.5f, HALF_SPAN});
  s.blast.knockdown_radius = 4.5f;
  s.blast.crumble_radius = 8.0f;
  s.row.weapon_class = WEAPON_CLASS_THROWN_GRENADE;
  s.row.ammo_type = AMMO_THROWN;
  s.row.fuse_time = 3000;
  s.row.start_speed = 15.0f;
  s.row.fuse_distance = 45.0f;
  s.row.explosion = &s.blast;
  prop_block block;
  if (weapon_create_props_init(&block, s.origin, matrix33(), weapon_info_find("grenade")))
    s.grenade = object_create(s.w, object_type_id("weapon"), &block, s.zone, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  weapon* w = weapon_from_object(s.grenade);
  if (!w) return s;
  w->winfo = &s.row;
  for (int i = 0; i < SCENES; ++i)
    if (!add_scene(s, i)) {
      std::fprintf(stderr, "grenade bench: scene %d not made: %s\n", i, thread_scratch_text());
      return s;
    }
  random_seed(17);
  for (throw_scene& t : s.scenes) take_call_list(s, t);
  s.ready = true;
  return s;
}

bool anchor_cast(const anchor_ray& r) {
  physics_ray_request q;
  q.from = r.from;
  q.to = r.to;
  q.filter_info = COLLISION_INFO_PROJECTILE;
  q.hit_mode = PHYSICS_HIT_CLOSEST;
  physics_hit_list hits;
  return physics_ray_cast(&q, &hits) && hits.count() > 0;
}

// The scene's casts and probes, made straight; the number that hit or found something.
int anchor_calls(const throw_scene& t) {
  int found = 0;
  bool hit = false;
  for (const anchor_ray& r : t.rays) {
    if (r.if_clear_before && hit) continue;
    hit = anchor_cast(r);
    found += hit ? 1 : 0;
  }
  if (!t.landing) return found;
  vector3 p = t.landing_at;
  nav_cell* cell = nav_find_nearest_cell(p, NAV_MESH_FOOT, nullptr, false, NAV_AVOID_BLOCKED, nullptr);
  if (!cell && !nav_find_nearest_border_point(t.landing_at, NAV_MESH_FOOT, &p, &cell)) return found;
  if (!cell) return found;
  float navpoint_d2 = 0.0f;
  found += navpoint_find_nearest(t.landing_at, &navpoint_d2) ? 1 : 0;
  const vector3 landing = nav_cell_clamp_point(cell, p);
  ++found;
  if (!t.half_path) return found;
  nav_move_request r;
  r.start = landing;
  r.start_cell = cell;
  r.dx = (t.release_point.x - landing.x) * 0.5f;
  r.dz = (t.release_point.z - landing.z) * 0.5f;
  nav_move_result m;
  nav_move_probe_fan(&m, r);
  return found + (m.kind == NAV_MOVE_REACHED ? 1 : 0);
}

void grenade_solver_mode(benchmark::State& state) {
  grenade_bench_scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("no scene");
    return;
  }
  const int mode = static_cast<int>(state.range(0));
  const throw_scene* first = &s.scenes[mode * SCENES_PER_MODE];
  random_seed(23);
  std::vector<double> ours, peer;
  int accepted = 0, kinds[THROW_KIND_COUNT] = {}, anchor_found = 0;
  for (auto _ : state) {
    accepted = anchor_found = 0;
    for (int& k : kinds) k = 0;
    const double a = bench_thread_seconds();
    for (int i = 0; i < SCENES_PER_MODE; ++i)
      for (int n = 0; n < SOLVES; ++n) {
        vector3 v;
        int kind = -1;
        if (!grenade_throw_solve(first[i].thrower, s.grenade, first[i].target, mode, false, &v, &kind)) continue;
        ++accepted;
        if (kind >= 0 && kind < THROW_KIND_COUNT) ++kinds[kind];
      }
    const double b = bench_thread_seconds();
    for (int i = 0; i < SCENES_PER_MODE; ++i)
      for (int n = 0; n < SOLVES; ++n) anchor_found += anchor_calls(first[i]);
    const double c = bench_thread_seconds();
    ours.push_back(b - a);
    peer.push_back(c - b);
    benchmark::DoNotOptimize(anchor_found);
  }
  // How often the tests a solve computes differ from the scene's call list.
  int changed = 0, rays = 0;
  for (int i = 0; i < SCENES_PER_MODE; ++i) {
    rays += static_cast<int>(first[i].rays.size());
    for (int n = 0; n < SOLVES; ++n) {
      throw_context c;
      bool moved = false;
      vector3 line_to;
      solve_steps(s, first[i], &c, &moved, &line_to);
      changed += c.tests_computed != first[i].tests ? 1 : 0;
    }
  }
  const double per_round = SCENES_PER_MODE * SOLVES;
  bench_report_ours_over_peer(state, ours, peer, "solves", "anchor", "solve_over_anchor");
  state.counters["solves_per_s"] = per_round / bench_median(ours);
  state.counters["anchor_per_s"] = per_round / bench_median(peer);
  state.counters["accepted"] = accepted;
  state.counters["lob"] = kinds[THROW_KIND_LOB];
  state.counters["direct"] = kinds[THROW_KIND_DIRECT];
  state.counters["bounce"] = kinds[THROW_KIND_BOUNCE];
  state.counters["rays_per_scene"] = static_cast<double>(rays) / SCENES_PER_MODE;
  state.counters["plan_changed"] = changed;
}
BENCHMARK(grenade_solver_mode)
    ->ArgName("mode")
    ->Arg(THROW_MODE_TARGET)
    ->Arg(THROW_MODE_LAST_KNOWN)
    ->Arg(THROW_MODE_VEHICLE)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200);

}  // namespace
