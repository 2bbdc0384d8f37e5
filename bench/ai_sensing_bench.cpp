// Sensing of characters by 50 non-player characters (VIZ) among 50 hostile humans (Korid) in a
// physics scene of 48 wall pieces, 600 frames of 1/30 s on the driven clock: each frame every
// sensor runs its awareness update (the sensing step on its own 350..450 ms timer under the
// character-sensing budget, target choice and upkeep, expiry), then the pair table's frame (result
// ageing, promotion, 3 to 8 rays). The hostile humans walk circles of 3 m at 1.5 m/s, so cached lines
// go stale after their 2 m step. The anchor casts every sensor-to-human ray (eye to eye, the same
// line-of-sight ray and filter) at every sensing step of its own on the same timers, with no table.
// The game's humans are at most 116 (the npc pool of 100 and the player pool of 16, one character
// instance each), so 64 and 64 cannot be placed: the sensing walks every human alike, and the npc
// pool takes 50 sensors and 50 hostile npcs (which do not think).
// Counters: per frame mean and 99th percentile (us) of ours and the anchor, rays a frame of each,
// the ratio anchor / ours of the means; thread CPU time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ai/ai_budgets.h"
#include "ai/ai_tweaks.h"
#include "ai/awareness.h"
#include "ai/los_table.h"
#include "ai/npc_ai_info.h"
#include "base/cfile.h"
#include "base/clock.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "base/xtbl.h"
#include "bench/bench_side_by_side.h"
#include "bench/bench_wiring.h"
#include "characters/ai_services.h"
#include "characters/anim/anim_controller.h"
#include "characters/anim/anim_files_table.h"
#include "characters/anim/anim_tables.h"
#include "characters/character_table.h"
#include "characters/human_classes.h"
#include "characters/human_queries.h"
#include "characters/npc.h"
#include "characters/teams.h"
#include "game/ai_services_wiring.h"
#include "game/awareness_wiring.h"
#include "physics/collision_filter.h"
#include "physics/physics_world.h"
#include "platform/physics/kit_body.h"
#include "platform/physics/kit_shape.h"
#include "platform/physics/kit_system.h"
#include "platform/physics/kit_world.h"
#include "world/human_actor.h"
#include "world/object_classes.h"
#include "world/object_pool.h"
#include "world/object_type_registry.h"
#include "world/prop_block.h"
#include "world/prop_keys.h"
#include "world/world.h"
#include "world/world_module.h"
#include "world/world_zone.h"

namespace {

// The game's npc pool (100) holds both sides.
constexpr int SENSORS = 50;
constexpr int HOSTILES = 50;
constexpr int WALLS = 48;
constexpr int FRAMES = 600;
constexpr int64_t FRAME_US = 33333;
constexpr float SPACING = 12.0f;  // the sensors' grid; the hostile humans stand between them

const char* const TABLE_TEXT =
    "<root><Table>"
    "<Character><Name>korid</Name><Model><Filename>g.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>Korid</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits>"
    "<Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "<Character><Name>viz</Name><Model><Filename>a.cmesh_pc</Filename></Model><Rig><Filename>g</Filename>"
    "</Rig><Anim_Set>demo_human</Anim_Set><Team>VIZ</Team><max_hit_points>100</max_hit_points><knock_down_hits>1</"
    "knock_down_hits>"
    "<Flags></Flags><Sex>Male</Sex><Inventory></Inventory></Character>"
    "</Table></root>";

// The characters' animation set of one standing state, written as tables into a folder of its own
// and loaded (a character instance needs its set).
bool anim_set_load() {
  if (anim_controllers_free_count() == 0) anim_controllers_init();
  if (anim_set_find("demo_human")) return true;
  char folder[] = "/tmp/zvk_sensing_bench_XXXXXX";
  if (!mkdtemp(folder)) return false;
  const auto table = [&](const char* name, const char* records) {
    const std::string path = std::string(folder) + "/" + name;
    FILE* f = fopen(path.c_str(), "w");
    if (!f) return;
    fprintf(f, "<root><Table>%s</Table></root>", records);
    fclose(f);
  };
  table("anim_groups.xtbl", "<Anim_Group><Name>Default</Name></Anim_Group>");
  table("anim_transitions.xtbl", "");
  table("anim_blend_trees.xtbl", "");
  table("anim_files.xtbl",
        "<Files><Anim_files><Anim_file><Animation><Filename>demo_stand.anim</Filename></Animation><Triggers/>"
        "</Anim_file></Anim_files></Files>");
  table("anim_set_filenames.xtbl", "<Anim_Set_Filename><Name>demo_human_set.xtbl</Name></Anim_Set_Filename>");
  table("demo_human_set.xtbl",
        "<Skeleton_Set><Name>demo_human</Name><Groups><Group><Group>Default</Group><States><State><ID>stand</ID>"
        "<Animation><Filename>demo_stand.anim</Filename></Animation></State></States><Actions></Actions></Group>"
        "</Groups></Skeleton_Set>");
  char saved[4096] = {};
  if (!getcwd(saved, sizeof saved) || chdir(folder) != 0) return false;
  cf_init(folder);
  anim_set_tables_clear();
  anim_tables_init();
  const bool loaded = anim_set_tables_load(-1) && anim_set_find("demo_human");
  cf_shutdown();
  return chdir(saved) == 0 && loaded;
}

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
  std::vector<npc*> hostiles;
  std::vector<vector3> hostile_centres;
  std::vector<kit_object_id> walls;
  wall_owner owner;
  alignas(16) uint8_t table_buffer[1 << 14];
  mempool table_pool{table_buffer, sizeof table_buffer, "sensing bench", 8};
};

float unit(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
}

npc* place(scene& s, const char* class_name, const char* type, const vector3& at, float yaw) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  prop_block_add_string(type, &block, pk_npc_type);
  object* o = object_create(s.w, object_type_id(class_name), &block, s.zone, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  npc* n = o ? npc_from_handle(o->handle) : nullptr;
  if (!n) return nullptr;
  n->hit_points = 100.0f;
  if (n->info) n->team = n->info->team;
  n->human_flags[1] |= HUMAN_F1_ACTIVE;
  n->orientation.forward = {std::sin(yaw), 0.0f, std::cos(yaw)};
  n->orientation.right = {std::cos(yaw), 0.0f, -std::sin(yaw)};
  return n;
}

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
  human_classes_install();  // the game's registration may have installed them already
  if (!bench_wiring_install() || !world_module_init()) return false;
  msg_set("%s", "");
  static kit_world* physics = physics_world_init();
  if (!physics) return false;
  static const bool wired = ai_services_wiring_install() && awareness_wiring_install();
  if (!wired) return false;
  s.w = &world_main();
  if (!anim_set_load()) return false;
  character_tables_clear();
  const xml_node* parsed = xtbl_open_text(TABLE_TEXT);
  int refused = 0;
  if (!parsed || !character_table_read(parsed, "bench", &s.table_pool, true, &refused)) return false;
  xtbl_close(parsed);
  if (refused > 0 || !character_info_find("korid")) {
    msg_set("sensing bench: %d character entries refused", refused);
    return false;
  }
  s.zone = world_zone_add(s.w, "terr_07_07");
  if (!s.zone) return false;
  s.zone->state = ZONE_STATE_OBJECTS_CREATED;
  s.origin = (s.zone->bounds_min + s.zone->bounds_max) * 0.5f;
  s.origin.y = 0.0f;
  s.owner.type = OBJECT_TYPE_MOVER;
  s.owner.handle = 0x7ffe0001;
  team_set_attitude(TEAM_VIZ, ATTITUDE_HOSTILE, TEAM_KORID);
  team_set_attitude(TEAM_KORID, ATTITUDE_HOSTILE, TEAM_VIZ);
  ai_tweaks& t = ai_tweaks_get();
  t.ai_fov_length_low = 40.0f;
  t.ai_fov_length_low_spotted = 60.0f;
  t.ai_fov_length_high = 80.0f;
  t.ai_fov_length_high_spotted = 120.0f;
  t.ai_fov_width = 120.0f;
  t.ai_fov_width_spotted = 160.0f;
  t.ai_fov_height = 60.0f;
  t.ai_fov_height_spotted = 90.0f;
  uint32_t seed = 11;
  // The sensors on an 8 x 8 grid facing random ways; the hostile humans at the cell centres.
  for (int i = 0; i < SENSORS; ++i) {
    const vector3 at =
        s.origin + vector3{static_cast<float>(i % 8) * SPACING, 0.0f, static_cast<float>(i / 8) * SPACING};
    if (npc* n = place(s, "npc", "viz", at, unit(seed) * 6.2832f)) s.sensors.push_back(n);
  }
  for (int i = 0; i < HOSTILES; ++i) {
    const vector3 at = s.origin + vector3{(static_cast<float>(i % 8) + 0.5f) * SPACING, 0.0f,
                                          (static_cast<float>(i / 8) + 0.5f) * SPACING};
    if (npc* n = place(s, "npc", "korid", at, 0.0f)) {
      s.hostiles.push_back(n);
      s.hostile_centres.push_back(at);
    }
  }
  // Wall pieces 4 m wide between the rows, turned every which way.
  for (int i = 0; i < WALLS; ++i) {
    const vector3 at = s.origin + vector3{unit(seed) * 8.0f * SPACING, 0.0f, unit(seed) * 8.0f * SPACING};
    add_wall(s, at, unit(seed) * 3.1416f);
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

void ours_frame(scene& s) {
  ai_budgets_update();
  for (npc* n : s.sensors) ai_awareness_update(&n->ai_info->awareness);
  ai_los_frame();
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
      for (npc* b : s.hostiles) {
        vector3 to;
        human_get_eye_point(b, &to);
        ai_los_ray_context context{{ai_los_ignore_set(a), ai_los_ignore_set(b)}};
        ai_los_cast_line(from, to, &context);
        ++rays;
      }
    }
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0.0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}
double mean(const std::vector<double>& v) {
  double sum = 0.0;
  for (double x : v) sum += x;
  return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
}

void ai_sensing(benchmark::State& state) {
  bench_side_by_side sides;
  std::vector<double> ours_us, anchor_us;
  int64_t ours_rays = 0, anchor_rays = 0, frames = 0;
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
          state, [&] { ours_frame(s); }, [&] { peer.frame(s); });
      ours_us.push_back(sides.ours.back() * 1e6);
      anchor_us.push_back(sides.peer.back() * 1e6);
      ++frames;
    }
    // The anchor's rays go through the same counter: they are taken out of ours.
    ours_rays += ai_los_rays_cast() - rays_before - peer.rays;
    anchor_rays += peer.rays;
    tear_down(s);
  }
  sides.report(state);
  state.counters["ours_mean_us"] = mean(ours_us);
  state.counters["ours_p99_us"] = percentile(ours_us, 0.99);
  state.counters["anchor_mean_us"] = mean(anchor_us);
  state.counters["anchor_p99_us"] = percentile(anchor_us, 0.99);
  state.counters["ours_rays_a_frame"] = frames ? static_cast<double>(ours_rays) / static_cast<double>(frames) : 0.0;
  state.counters["anchor_rays_a_frame"] = frames ? static_cast<double>(anchor_rays) / static_cast<double>(frames) : 0.0;
  state.counters["ratio_mean"] = mean(ours_us) > 0.0 ? mean(anchor_us) / mean(ours_us) : 0.0;
}
BENCHMARK(ai_sensing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
