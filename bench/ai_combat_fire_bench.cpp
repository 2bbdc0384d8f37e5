// The firing decisions of armed non-player characters. "ai_combat_fire": 100 riflemen (50 VIZ, 50
// Korid, each targeting one of the other side it has made contact with) among 60 crates on open
// ground, each taking its whole fire decision once a round (the target record filled, the range
// fraction, the line-of-fire ray, the burst drawn), against the same number of bare
// physics_ray_cast calls from each rifleman's eyes to its target's posture point (the anchor).
// "ai_query_objects_in_sphere": the sphere query of 15 m about each of the 100 characters against
// the spatial index's sphere query alone for the same spheres. The world's pool holds at most 100
// non-player characters, so the query's walk of the world's character list is the only path that
// can run; a case of 1,000 characters cannot be placed.
// Measured once on the sanitizer build (Debug -O1 with ASan/UBSan), shared 8-core machine at a load
// of 28 to 38: 100 fire decisions take 1.03 ms median (0.50 ms min) against 0.79 ms (0.38 ms) for
// the 100 bare rays, a ratio of 1.30 (1.33 on the minima); 51 of the 100 started a burst, 49 rays
// were blocked by crates. The sphere query walks 100 characters for each of 100 spheres in 0.38 ms
// median (1,312 found); the index's query alone takes 4.5 us but finds none of the characters, so
// that ratio (85) compares unlike work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "ai/combat/combat_fire.h"
#include "ai/combat/combat_probes.h"
#include "ai/combat/combat_target.h"
#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "base/random.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "characters/human_equipment.h"
#include "characters/human_queries.h"
#include "game/equipment_wiring.h"
#include "game/look_wiring.h"
#include "physics/casts.h"
#include "physics/queries.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_world.h"
#include "tests/weapons/weapon_rows.h"
#include "weapons/weapon.h"
#include "world/inventory_items.h"
#include "world/spatial_index.h"

namespace {

constexpr int RIFLEMEN = 100;
constexpr int CRATES = 60;
constexpr float HALF_SPAN = 40.0f;
constexpr float QUERY_RADIUS = 15.0f;
constexpr int QUERY_MAX = 100;

struct fire_scene {
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
  std::vector<npc*> riflemen;
  std::vector<npc*> targets;
  inventory_entry entries[RIFLEMEN];
  bool ready = false;
};

// A rifle of the row in the character's hand, its only inventory entry.
bool arm(fire_scene& s, npc* n, inventory_entry& e) {
  prop_block block;
  if (!weapon_create_props_init(&block, n->position, matrix33(), weapon_info_find("rifle"))) return false;
  weapon* w = weapon_from_object(object_create(s.w, object_type_id("weapon"), &block, s.zone, OBJECT_HANDLE_NONE));
  prop_block_free(&block);
  if (!w) return false;
  e = inventory_entry{};
  e.next = e.previous = &e;
  e.held = w->handle;
  n->inventory = n->equipped_entry = &e;
  return true;
}

fire_scene& scene() {
  static fire_scene s;
  if (s.ready) return s;
  alignas(16) static uint8_t table_buffer[1 << 16];
  static mempool tables{table_buffer, sizeof table_buffer, "fire bench tables", 8};
  if (!ai_bench_world_init(&tables) || !equipment_wiring_install() || !look_wiring_install() ||
      !weapon_rows_load(weapon_record("rifle", 2))) {
    std::fprintf(stderr, "fire bench: %s\n", thread_scratch_text());
    return s;
  }
  s.w = &world_main();
  s.zone = ai_bench_zone(s.w, &s.origin);
  if (!s.zone) return s;
  uint32_t seed = 11;
  const auto spot = [&](float margin) {
    return s.origin + vector3{(ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - margin), 0.0f,
                              (ai_bench_unit(seed) * 2.0f - 1.0f) * (HALF_SPAN - margin)};
  };
  for (int i = 0; i < CRATES; ++i) {
    const float half = 0.5f + ai_bench_unit(seed);
    ai_bench_fixed_box(spot(2.0f) + vector3{0.0f, half, 0.0f}, {half, half, half});
  }
  for (int i = 0; i < RIFLEMEN; ++i) {
    npc* n = ai_bench_place_npc(s.w, s.zone, i % 2 ? "korid" : "viz", spot(4.0f), ai_bench_unit(seed) * 6.2831853f);
    if (!n || !n->ai_info || !arm(s, n, s.entries[i])) return s;
    s.riflemen.push_back(n);
  }
  // Each targets a character of the other side it has made contact with.
  for (int i = 0; i < RIFLEMEN; ++i) {
    npc* n = s.riflemen[i];
    npc* target = s.riflemen[(i + 1 + 2 * (i % 7)) % RIFLEMEN];
    n->status.target = target->handle;
    ai_awareness_new_entry(&n->ai_info->awareness, target->handle, AI_AW_FIRST_CONTACT, OBJECT_TYPE_HUMAN,
                           target->position, 1.0f, 0);
    s.targets.push_back(target);
  }
  s.ready = true;
  return s;
}

// One fire decision from a clean state: no pause, no burst, the trigger up.
bool decide(npc* n) {
  combat_stop_fire(n->ai_info);
  n->ai_info->combat.refire_time = timestamp{};
  combat_target_info info;
  combat_target_info_init(n, &info);
  if (!combat_target_info_update(&info, false)) return false;
  return combat_try_fire(info, true);
}

bool bare_ray(npc* n, npc* target) {
  physics_ray_request r;
  r.from = n->position + vector3{0.0f, 1.6f, 0.0f};
  r.to = human_posture_point(target);
  r.filter_info = COLLISION_INFO_PROJECTILE;
  physics_hit_list hits;
  return physics_ray_cast(&r, &hits);
}

template <class F>
double timed(F&& f) {
  const double start = bench_thread_seconds();
  f();
  return bench_thread_seconds() - start;
}

void ai_combat_fire(benchmark::State& state) {
  fire_scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("no scene");
    return;
  }
  random_seed(5);
  std::vector<double> ours, peer;
  int fired = 0, blocked = 0;
  for (auto _ : state) {
    ours.push_back(timed([&] {
      fired = 0;
      for (npc* n : s.riflemen) fired += decide(n) ? 1 : 0;
    }));
    peer.push_back(timed([&] {
      blocked = 0;
      for (size_t i = 0; i < s.riflemen.size(); ++i) blocked += bare_ray(s.riflemen[i], s.targets[i]) ? 1 : 0;
    }));
  }
  bench_report_ours_over_peer(state, ours, peer, "decisions", "rays", "decisions_over_rays");
  state.counters["fired"] = fired;
  state.counters["rays_blocked"] = blocked;
}
BENCHMARK(ai_combat_fire)->Unit(benchmark::kMicrosecond)->Iterations(200);

void ai_query_objects_in_sphere_100(benchmark::State& state) {
  fire_scene& s = scene();
  if (!s.ready) {
    state.SkipWithError("no scene");
    return;
  }
  object_handle out[QUERY_MAX];
  std::vector<double> ours, peer;
  int ours_found = 0, peer_found = 0;
  for (auto _ : state) {
    ours.push_back(timed([&] {
      ours_found = 0;
      for (npc* n : s.riflemen)
        ours_found += ai_query_objects_in_sphere(n->position, QUERY_RADIUS, out, QUERY_MAX, nullptr, nullptr);
    }));
    peer.push_back(timed([&] {
      peer_found = 0;
      for (npc* n : s.riflemen)
        peer_found += object_query_sphere(n->position, QUERY_RADIUS, SPATIAL_DYNAMIC, OBJECT_TYPE_HUMAN,
                                          OBJECT_SUBTYPE_NPC, out, QUERY_MAX, nullptr, nullptr);
    }));
  }
  bench_report_ours_over_peer(state, ours, peer, "list_walk", "spatial_index", "walk_over_index");
  state.counters["found"] = ours_found;
  state.counters["index_found"] = peer_found;
}
BENCHMARK(ai_query_objects_in_sphere_100)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace
