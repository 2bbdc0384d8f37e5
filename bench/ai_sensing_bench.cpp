// Sensing of characters by 64 non-player characters (VIZ) among 52 hostile humans (Korid) in a
// physics scene of 48 wall pieces, 600 frames of 1/30 s on the driven clock: each frame every
// sensor runs its awareness update (the sensing step on its own 350..450 ms timer under the
// character-sensing budget, target choice and upkeep, expiry), then the pair table's frame (result
// ageing, promotion, 3 to 8 rays). A clear line makes "enemy exists" and "enemy location" facts
// through the game's sight reactions. The hostile humans walk circles of 3 m at 1.5 m/s, so cached
// lines go stale after their 2 m step. The anchor casts every sensor-to-human ray (eye to eye, the
// same line-of-sight ray and filter) at every sensing step of its own on the same timers, with no
// table.
// The game holds at most 116 humans (the npc pool of 100 and the player pool of 16; the human list
// and the character instances are sized for them), so 64 and 64 cannot be placed: the 64 sensors
// and 36 hostile npcs fill the npc pool and 16 player records that are not the local player make
// up the 52 hostile humans (the sensing walks every human alike; the hostile ones do not think).
// Counters: per frame mean and 99th percentile (us) of ours and the anchor, rays a frame of each,
// the ratio anchor / ours of the means ("ratio_mean"), the table's share of ours
// ("ours_table_mean_us") and the two fair ratios: the anchor's rays against the table's frame
// ("ratio_rays") and the same awareness updates with every ray in place of the table against ours
// ("ratio_with_updates"); the sensors' "enemy exists" and "enemy location" facts and targets at the
// end; thread CPU time.
// Measured (default preset, 8 cores at a load of 26 to 32): ours 557 to 663 us a frame mean (the
// table's frame 102 to 126 of it), 99th percentile 1.0 to 1.2 ms, 8.0 rays a frame; the anchor 426
// to 548 us mean, 269 rays a frame; ratio_rays 4.2 to 4.4, ratio_with_updates 1.58 to 1.64; about
// 500 "enemy exists" and as many "enemy location" facts, 58 of 64 sensors with a target.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/npc_ai_info.h"
#include "ai/perception/ai_budgets.h"
#include "ai/perception/awareness.h"
#include "ai/perception/los_table.h"
#include "base/clock.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

// Every human the game can hold (116): the npc pool's 100 as 64 sensors and 36 hostile npcs, the
// player pool's 16 as hostile humans.
constexpr int SENSORS = 64;
constexpr int HOSTILE_NPCS = NPC_POOL_SIZE - SENSORS;
constexpr int HOSTILES = HOSTILE_NPCS + HUMAN_PLAYER_POOL;
constexpr int WALLS = 48;
constexpr int FRAMES = 600;
constexpr int64_t FRAME_US = 33333;
constexpr float SPACING = 12.0f;  // the sensors' grid; the hostile humans stand between them

// ---- the scene ----

// Owns the walls: a ray that strikes a body without an owning object is clear.
class wall_owner : public object {
 public:
  const char* get_class_name() override { return "bench_wall"; }
  void release() override {}
};

struct scene {
  bool ok = false;
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
  std::vector<npc*> sensors;
  std::vector<human*> hostiles;
  std::vector<vector3> hostile_centres;
  std::vector<kit_object_id> walls;
  wall_owner owner;
  alignas(16) uint8_t table_buffer[1 << 14];
  mempool table_pool{table_buffer, sizeof table_buffer, "sensing bench", 8};
};

void add_wall(scene& s, const vector3& centre, float yaw) {
  kit_body_info body;
  body.shape = kit_shape_create_box({2.0f, 1.5f, 0.15f}, 0.0f);
  body.position = {centre.x, centre.y + 1.5f, centre.z};
  body.rotation = {0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f)};
  body.motion_type = KIT_MOTION_FIXED;
  body.filter_info = collision_filter_make(0, 0);
  const kit_object_id id = kit_body_create(body);
  kit_shape_remove_reference(body.shape);
  if (id == KIT_NO_OBJECT) return;
  kit_object_set_property(id, PHYSICS_PROPERTY_OWNER, reinterpret_cast<uintptr_t>(&s.owner));
  kit_world_add_body(physics_world_get(), id, false);
  s.walls.push_back(id);
}

bool build(scene& s) {
  if (!ai_bench_world_init(&s.table_pool)) return false;
  s.w = &world_main();
  s.zone = ai_bench_zone(s.w, &s.origin);
  if (!s.zone) return false;
  s.owner.type = OBJECT_TYPE_MOVER;
  s.owner.handle = 0x7ffe0001;
  uint32_t seed = 11;
  // The sensors on an 8 x 8 grid facing random ways; the hostile humans at the cell centres.
  for (int i = 0; i < SENSORS; ++i) {
    const vector3 at =
        s.origin + vector3{static_cast<float>(i % 8) * SPACING, 0.0f, static_cast<float>(i / 8) * SPACING};
    if (npc* n = ai_bench_place_npc(s.w, s.zone, "viz", at, ai_bench_unit(seed) * 6.2832f)) s.sensors.push_back(n);
  }
  for (int i = 0; i < HOSTILES; ++i) {
    const vector3 at = s.origin + vector3{(static_cast<float>(i % 8) + 0.5f) * SPACING, 0.0f,
                                          (static_cast<float>(i / 8) + 0.5f) * SPACING};
    const char* class_name = i < HOSTILE_NPCS ? "npc" : "player";
    if (human* n = ai_bench_place(s.w, s.zone, class_name, "korid", at, 0.0f)) {
      s.hostiles.push_back(n);
      s.hostile_centres.push_back(at);
    }
  }
  // Wall pieces 4 m wide between the rows, turned every which way.
  for (int i = 0; i < WALLS; ++i) {
    const vector3 at =
        s.origin + vector3{ai_bench_unit(seed) * 8.0f * SPACING, 0.0f, ai_bench_unit(seed) * 8.0f * SPACING};
    add_wall(s, at, ai_bench_unit(seed) * 3.1416f);
  }
  ai_los_tables_clear();
  ai_budgets_reset();
  s.ok = static_cast<int>(s.sensors.size()) == SENSORS && static_cast<int>(s.hostiles.size()) == HOSTILES &&
         static_cast<int>(s.walls.size()) == WALLS;
  if (!s.ok) {
    const std::string reason = thread_scratch_text();
    msg_set("sensing bench: %zu sensors, %zu hostile humans, %zu walls placed (%s)", s.sensors.size(),
            s.hostiles.size(), s.walls.size(), reason.c_str());
  }
  return s.ok;
}

void tear_down(scene& s) {
  for (kit_object_id id : s.walls) {
    kit_world_remove_body(physics_world_get(), id);
    kit_object_remove_reference(id);
  }
  s.walls.clear();
  physics_entity_remove_flush();
  ai_los_tables_clear();
  world_release(s.w);
  character_tables_clear();
}

// The hostile humans walk their circles.
void walk(scene& s, int frame) {
  for (size_t i = 0; i < s.hostiles.size(); ++i) {
    const float angle = static_cast<float>(frame) * (1.5f / 3.0f / 30.0f) + static_cast<float>(i);
    s.hostiles[i]->position = s.hostile_centres[i] + vector3{3.0f * std::cos(angle), 0.0f, 3.0f * std::sin(angle)};
  }
}

// Ours: the sensors' awareness updates, then the pair table's frame; the table's share (its rays
// and the reactions they answer) in `table_us`.
void ours_frame(scene& s, std::vector<double>* table_us) {
  ai_budgets_update();
  for (npc* n : s.sensors) ai_awareness_update(&n->ai_info->awareness);
  const double start = bench_thread_seconds();
  ai_los_frame();
  table_us->push_back((bench_thread_seconds() - start) * 1e6);
}

// What the sensors know at the end: their "enemy exists" and "enemy location" facts and targets.
struct fact_counts {
  int exists = 0;
  int located = 0;
  int targets = 0;
};
fact_counts count_facts(const scene& s) {
  fact_counts c;
  for (npc* n : s.sensors) {
    const ai_awareness* a = &n->ai_info->awareness;
    c.exists += ai_awareness_count(a, AI_AW_ENEMY_EXISTS);
    c.located += ai_awareness_count(a, AI_AW_ENEMY_LOCATION);
    c.targets += n->status.target != OBJECT_HANDLE_NONE ? 1 : 0;
  }
  return c;
}

// The anchor: at each of its sensing steps a sensor casts a ray to every hostile human.
struct anchor {
  timestamp next[SENSORS];
  int64_t rays = 0;
  void frame(scene& s) {
    for (size_t i = 0; i < s.sensors.size(); ++i) {
      if (timestamp_valid(next[i]) && !timestamp_elapsed(next[i])) continue;
      timestamp_set(next[i], random_int_range(350, 450));
      npc* a = s.sensors[i];
      vector3 from;
      human_get_eye_point(a, &from);
      for (human* b : s.hostiles) {
        vector3 to;
        human_get_eye_point(b, &to);
        ai_los_ray_context context{{ai_los_ignore_set(a), ai_los_ignore_set(b)}};
        ai_los_cast_line(from, to, &context);
        ++rays;
      }
    }
  }
};

void ai_sensing(benchmark::State& state) {
  bench_side_by_side sides;
  std::vector<double> ours_us, anchor_us, table_us;
  int64_t ours_rays = 0, anchor_rays = 0, frames = 0;
  fact_counts facts;
  for (auto _ : state) {
    scene s;
    if (!build(s)) {
      state.SkipWithError(thread_scratch_text());
      tear_down(s);
      return;
    }
    random_seed(3);
    anchor peer;
    const int64_t rays_before = ai_los_rays_cast();
    for (int f = 0; f < FRAMES; ++f) {
      game_clock_advance(FRAME_US, FRAME_US);
      walk(s, f);
      sides.round(
          state, [&] { ours_frame(s, &table_us); }, [&] { peer.frame(s); });
      ours_us.push_back(sides.ours.back() * 1e6);
      anchor_us.push_back(sides.peer.back() * 1e6);
      ++frames;
    }
    // The anchor's rays go through the same counter: they are taken out of ours.
    ours_rays += ai_los_rays_cast() - rays_before - peer.rays;
    anchor_rays += peer.rays;
    facts = count_facts(s);
    tear_down(s);
  }
  sides.report(state);
  // Sightings that leave no facts measure nothing.
  if (facts.located == 0) {
    state.SkipWithError("sensing bench: no sensor located an enemy");
    return;
  }
  state.counters["enemy_exists_facts"] = facts.exists;
  state.counters["enemy_location_facts"] = facts.located;
  state.counters["sensors_with_target"] = facts.targets;
  state.counters["ours_mean_us"] = bench_mean(ours_us);
  state.counters["ours_p99_us"] = bench_percentile(ours_us, 0.99);
  state.counters["anchor_mean_us"] = bench_mean(anchor_us);
  state.counters["anchor_p99_us"] = bench_percentile(anchor_us, 0.99);
  state.counters["ours_rays_a_frame"] = frames ? static_cast<double>(ours_rays) / static_cast<double>(frames) : 0.0;
  state.counters["anchor_rays_a_frame"] = frames ? static_cast<double>(anchor_rays) / static_cast<double>(frames) : 0.0;
  state.counters["ratio_mean"] = bench_mean(ours_us) > 0.0 ? bench_mean(anchor_us) / bench_mean(ours_us) : 0.0;
  // The updates themselves are the same work on either side: ours with the table against the same
  // updates with every ray cast in its place.
  const double updates = bench_mean(ours_us) - bench_mean(table_us);
  state.counters["ours_table_mean_us"] = bench_mean(table_us);
  state.counters["ratio_with_updates"] =
      bench_mean(ours_us) > 0.0 ? (updates + bench_mean(anchor_us)) / bench_mean(ours_us) : 0.0;
  state.counters["ratio_rays"] = bench_mean(table_us) > 0.0 ? bench_mean(anchor_us) / bench_mean(table_us) : 0.0;
}
BENCHMARK(ai_sensing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
