// Perception of things besides people by 64 non-player characters (VIZ, on an 8 x 8 grid 10 m
// apart, facing every which way) in a physics scene of 128 rockets in flight, 40 vehicles (30
// automobiles and 10 walkers driving straight lines across the grid), 30 armed turrets of the
// game's class, 20 corpses (10 VIZ, 10 Korid) and 50 heavy bodies (boxes of 4 m and 1000 kg)
// falling from 20 to 40 m, 600 frames of 1/30 s on the driven clock with the physics step between
// frames (not timed). The game's projectile pool holds 128 and the scan walks that pool, so 200
// cannot be placed; a rocket that streams in without a body gets a box body of the bench's own,
// which carries the velocity the scan reads.
// Ours: each frame every character runs its corpse, vehicle and turret, and projectile scans on
// their own timers (1500..2000, 400..600 and 160..213 ms, as the awareness update does), then the
// two danger passes walk their slices once. The anchor: every character tests every object every
// frame with the same tests (the three scans, and the heavy and thrown descriptors and the danger
// measure for every world object). Each side runs on a fresh scene of the same seeds.
// Counters: per frame mean and 99th percentile (us) of each side, the ratio anchor / ours of the
// means, the danger passes' rounds, and the facts each side made (corpses, vehicles, turrets,
// projectiles, hazards) with the rockets still flying; thread CPU time.
// Measured (default preset, 8 cores at a load of 26 to 32): ours 172 to 198 us a frame mean, 99th
// percentile 324 to 467 us; the anchor 2.09 to 2.48 ms mean, 99th percentile 3.1 to 4.6 ms; ratio
// 12.1 to 12.7. Both sides end with the same corpse, turret and vehicle facts.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "ai/npc_ai_info.h"
#include "ai/perception/awareness.h"
#include "ai/perception/awareness_checks.h"
#include "ai/perception/danger_passes.h"
#include "ai/perception/perception.h"
#include "base/clock.h"
#include "base/mempool.h"
#include "base/message.h"
#include "base/random.h"
#include "base/timestamp.h"
#include "bench/ai_bench_scene.h"
#include "bench/bench_side_by_side.h"
#include "characters/npc.h"
#include "characters/vehicle_services.h"
#include "physics/physics_world.h"
#include "physics/rigid_body.h"
#include "physics/vehicle_contact.h"
#include "tests/weapons/turret_rows.h"
#include "weapons/projectile.h"
#include "weapons/turret.h"
#include "weapons/turret_fire.h"
#include "weapons/turret_table.h"
#include "world/object_hierarchy.h"
#include "world/object_pool.h"
#include "world/object_stream.h"
#include "world/world.h"
#include "world/world_zone.h"

namespace {

constexpr int NPCS = 64;
constexpr int ROCKETS = PROJECTILE_POOL_SIZE;
constexpr int VEHICLES = 40;
constexpr int WALKERS = 10;
constexpr int TURRETS = 30;
constexpr int CORPSES = 20;
constexpr int HEAVY = 50;
constexpr int FRAMES = 600;
constexpr int RESET_EVERY = 60;  // rockets and heavy bodies start again every 2 s
constexpr int64_t FRAME_US = 33333;
constexpr float SPACING = 10.0f;
constexpr float FIELD = 8.0f * SPACING;

// ---- the bench's own objects: vehicles and heavy bodies ----

// A vehicle as the scan reads it through the vehicle services: a box of 2 x 1.5 x 4 m, a class and
// a velocity; no seat taken.
class bench_vehicle : public object {
 public:
  const char* get_class_name() override { return "bench_ai_vehicle"; }
  void release() override;
  void get_local_bbox(vector3* min, vector3* max) override {
    *min = {-1.0f, -0.75f, -2.0f};
    *max = {1.0f, 0.75f, 2.0f};
  }
  vector3 velocity;
};

// A heavy body: one box body of its own.
class bench_heavy : public object {
 public:
  const char* get_class_name() override { return "bench_ai_heavy"; }
  void release() override;
};

object_class_pool<bench_vehicle, VEHICLES>& vehicle_pool() {
  static object_class_pool<bench_vehicle, VEHICLES> pool("bench vehicles");
  return pool;
}
object_class_pool<bench_heavy, HEAVY>& heavy_pool() {
  static object_class_pool<bench_heavy, HEAVY> pool("bench heavy bodies");
  return pool;
}
void bench_vehicle::release() { vehicle_pool().give_back(this); }
void bench_heavy::release() { heavy_pool().give_back(this); }

// A class of the bench's own over its pool, registered once a process.
template <class T, int N, uint8_t TYPE, uint8_t SUBTYPE>
uint32_t bench_class(const char* name, object_class_pool<T, N>& (*pool)()) {
  static object_class_pool<T, N>& (*g_pool)() = pool;
  uint32_t out = 0;
  if (!object_type_registry_register(
          &out, name, [] { return static_cast<object*>(g_pool().take()); },
          [](uint8_t* type, uint8_t* subtype) {
            *type = TYPE;
            *subtype = SUBTYPE;
          },
          [] { return 0; }, [] { return "bench_ai_object"; }, 0, N))
    msg_set("ai perception bench: class %s not registered", name);
  return out;
}
uint32_t vehicle_class() {
  static const uint32_t id = bench_class<bench_vehicle, VEHICLES, OBJECT_TYPE_VEHICLE, VEHICLE_SUBTYPE_AUTOMOBILE>(
      "bench_ai_vehicle", vehicle_pool);
  return id;
}
uint32_t heavy_class() {
  static const uint32_t id = bench_class<bench_heavy, HEAVY, OBJECT_TYPE_DEBRIS, 0xff>("bench_ai_heavy", heavy_pool);
  return id;
}

bench_vehicle* as_vehicle(object* o) { return static_cast<bench_vehicle*>(o); }

void vehicle_services_install() {
  character_vehicle_services& vs = character_vehicle_services_get();
  vs.vehicle_class = [](object*) { return 0; };
  vs.vehicle_velocity = [](object* v) { return as_vehicle(v)->velocity; };
  vs.vehicle_seat_count = [](object*) { return 1; };
  vs.vehicle_get_occupant = [](const object*, int) -> human* { return nullptr; };
}

// The turret rows, the rockets' row and the part meshes, once a process.
bool rows_load() {
  static const bool loaded = [] {
    const std::string rocket = weapon_record(
        "bench_ai_rocket", 4,
        "<Ammo_Type>projectile</Ammo_Type><Weapon_Class>launcher</Weapon_Class><Projectile_Info><Model>test_item"
        "</Model><Start_Speed>20</Start_Speed><Max_Speed>20</Max_Speed><Gravity>0</Gravity></Projectile_Info>");
    if (!turret_parts_load(rocket) || !turret_rows_read(turret_row("bench_ai_turret", ""))) return false;
    return turret_info_find("bench_ai_turret") && weapon_info_find("bench_ai_rocket");
  }();
  return loaded;
}

// ---- the scene ----

struct scene {
  bool ok = false;
  world* w = nullptr;
  world_zone* zone = nullptr;
  vector3 origin;
  uint32_t seed = 17;
  std::vector<npc*> npcs;
  std::vector<npc*> corpses;
  std::vector<bench_vehicle*> vehicles;
  std::vector<turret*> turrets;
  std::vector<projectile*> rockets;
  std::vector<bench_heavy*> heavy;
  std::vector<object*> bodies;  // the objects given a body here
  alignas(16) uint8_t table_buffer[1 << 14];
  mempool table_pool{table_buffer, sizeof table_buffer, "perception bench", 8};
};

vector3 field_point(scene& s, float y) {
  return s.origin + vector3{ai_bench_unit(s.seed) * FIELD - 5.0f, y, ai_bench_unit(s.seed) * FIELD - 5.0f};
}

object* create_at(scene& s, uint32_t class_id, const vector3& at) {
  prop_block block;
  float xyz[3] = {at.x, at.y, at.z};
  prop_block_set_value(&block, pk_just_pos.hash, xyz, sizeof xyz);
  object* o = object_create(s.w, class_id, &block, s.zone, OBJECT_HANDLE_NONE);
  prop_block_free(&block);
  return o;
}

// A rocket's start: half fly at a character, half cross the field.
void rocket_start(scene& s, size_t i, vector3* at, vector3* velocity) {
  *at = field_point(s, 1.5f);
  const vector3 toward =
      i % 2 == 0 ? s.npcs[i % s.npcs.size()]->position + vector3{0.0f, 1.0f, 0.0f} : field_point(s, 1.5f);
  *velocity = vector3_normalized_safe(toward - *at) * 20.0f;
}

// A rocket that struck something is gone from the pool.
bool rocket_live(projectile* p) {
  return !p->is_being_destroyed() && p->body != BODY_NONE && physkit_body_is_valid(p->body);
}

void heavy_start(scene& s, bench_heavy* h) {
  const vector3 at = field_point(s, 20.0f + ai_bench_unit(s.seed) * 20.0f);
  h->position = at;
  h->world_box = {at - vector3{2.0f, 2.0f, 2.0f}, at + vector3{2.0f, 2.0f, 2.0f}};
  physkit_body_set_transform(h->body, at, matrix33());
  physkit_body_set_linear_velocity(h->body, {0.0f, -ai_bench_unit(s.seed) * 10.0f, 0.0f});
  physkit_body_activate(h->body);
}

void restart_movers(scene& s) {
  for (size_t i = 0; i < s.rockets.size(); ++i) {
    vector3 at, velocity;
    rocket_start(s, i, &at, &velocity);
    if (!rocket_live(s.rockets[i])) continue;
    s.rockets[i]->position = at;
    physkit_body_set_transform(s.rockets[i]->body, at, matrix33());
    physkit_body_set_linear_velocity(s.rockets[i]->body, velocity);
  }
  for (bench_heavy* h : s.heavy) heavy_start(s, h);
}

// A box body of the object at its place (the rockets streamed in without one, the heavy bodies).
void give_body(scene& s, object* o, const vector3& size, float mass) {
  physkit_body_create_info info;
  physkit_body_init_defaults(&info);
  info.shape_kind = PHYSKIT_SHAPE_KIND_BOX;
  info.box_size = size;
  info.position = o->position;
  info.mass = mass;
  info.max_linear_velocity = 100.0f;
  info.owner = o;
  o->body = physkit_rigid_body_create(info);
  if (o->body != BODY_NONE) s.bodies.push_back(o);
}

bool make_heavy(scene& s) {
  object* o = create_at(s, heavy_class(), s.origin);
  if (!o) return false;
  give_body(s, o, {4.0f, 4.0f, 4.0f}, 1000.0f);
  if (o->body == BODY_NONE) return false;
  s.heavy.push_back(static_cast<bench_heavy*>(o));
  return true;
}

bool build(scene& s) {
  if (!ai_bench_world_init(&s.table_pool) || !rows_load()) return false;
  vehicle_services_install();
  turret_services_get().weapons_streamed_in = turret_install_weapon_hooks;
  s.w = &world_main();
  s.zone = ai_bench_zone(s.w, &s.origin);
  if (!s.zone) return false;
  for (int i = 0; i < NPCS; ++i) {
    const vector3 at =
        s.origin + vector3{static_cast<float>(i % 8) * SPACING, 0.0f, static_cast<float>(i / 8) * SPACING};
    if (npc* n = ai_bench_place_npc(s.w, s.zone, "viz", at, ai_bench_unit(s.seed) * 6.2832f)) s.npcs.push_back(n);
  }
  for (int i = 0; i < CORPSES; ++i) {
    if (npc* c = ai_bench_place_npc(s.w, s.zone, i % 2 ? "korid" : "viz", field_point(s, 0.0f), 0.0f)) {
      c->hit_points = 0.0f;
      s.corpses.push_back(c);
    }
  }
  for (int i = 0; i < VEHICLES; ++i) {
    auto* v = static_cast<bench_vehicle*>(create_at(s, vehicle_class(), field_point(s, 0.0f)));
    if (!v) continue;
    if (i < WALKERS) v->subtype = VEHICLE_SUBTYPE_WALKER;
    const float heading = ai_bench_unit(s.seed) * 6.2832f;
    v->velocity = vector3{std::sin(heading), 0.0f, std::cos(heading)} * (i < WALKERS ? 3.0f : 12.0f);
    s.vehicles.push_back(v);
  }
  for (int i = 0; i < TURRETS; ++i)
    if (turret* t = turret_make(s.w, s.zone, "bench_ai_turret", field_point(s, 0.0f))) s.turrets.push_back(t);
  const weapon_info* row = weapon_info_find("bench_ai_rocket");
  for (int i = 0; i < ROCKETS && row; ++i) {
    vector3 at, velocity;
    rocket_start(s, static_cast<size_t>(i), &at, &velocity);
    projectile* p = projectile_create(OBJECT_HANDLE_NONE, row, matrix33(), at, velocity, {}, 0xffffffffu, s.zone);
    if (p && p->body == BODY_NONE) give_body(s, p, {0.2f, 0.2f, 0.6f}, 1.0f);
    if (p && p->body != BODY_NONE) s.rockets.push_back(p);
  }
  for (int i = 0; i < HEAVY; ++i)
    if (!make_heavy(s)) break;
  restart_movers(s);
  ai_danger_passes_reset();
  s.ok = static_cast<int>(s.npcs.size()) == NPCS && static_cast<int>(s.corpses.size()) == CORPSES &&
         static_cast<int>(s.vehicles.size()) == VEHICLES && static_cast<int>(s.turrets.size()) == TURRETS &&
         static_cast<int>(s.rockets.size()) == ROCKETS && static_cast<int>(s.heavy.size()) == HEAVY;
  if (!s.ok) {
    const std::string reason = thread_scratch_text();
    msg_set("perception bench: %zu npcs, %zu corpses, %zu vehicles, %zu turrets, %zu rockets, %zu heavy (%s)",
            s.npcs.size(), s.corpses.size(), s.vehicles.size(), s.turrets.size(), s.rockets.size(), s.heavy.size(),
            reason.c_str());
  }
  return s.ok;
}

void tear_down(scene& s) {
  for (object* o : s.bodies) {
    physkit_rigid_body_release(o->body);
    o->body = BODY_NONE;
  }
  projectiles_destroy_all();
  physics_entity_remove_flush();
  world_release(s.w);
  physics_entity_remove_flush();
  character_tables_clear();
  character_vehicle_services_reset();
  turret_services_reset();
}

// Between frames (not timed): the physics step, the objects' places from their bodies, the vehicles'
// drive across the field (wrapping round), and the movers' restart every 2 s.
void advance(scene& s, int frame) {
  game_clock_advance(FRAME_US, FRAME_US);
  physics_world_step();
  matrix33 orientation;
  for (projectile* p : s.rockets)
    if (rocket_live(p)) physkit_body_get_transform(p->body, &p->position, &orientation);
  for (bench_heavy* h : s.heavy) {
    physkit_body_get_transform(h->body, &h->position, &orientation);
    h->world_box = {h->position - vector3{2.0f, 2.0f, 2.0f}, h->position + vector3{2.0f, 2.0f, 2.0f}};
  }
  for (bench_vehicle* v : s.vehicles) {
    v->position = v->position + v->velocity * (static_cast<float>(FRAME_US) * 1e-6f);
    const vector3 rel = v->position - s.origin;
    if (rel.x < -10.0f || rel.x > FIELD || rel.z < -10.0f || rel.z > FIELD) v->velocity = v->velocity * -1.0f;
  }
  if (frame % RESET_EVERY == RESET_EVERY - 1) restart_movers(s);
}

// ---- the two sides ----

ai_awareness* awareness(npc* n) { return &n->ai_info->awareness; }

// Ours: the scans on their own timers, then the danger passes.
struct ours_side {
  timestamp corpse[NPCS], vehicle[NPCS], projectile_scan[NPCS];
  ai_danger_pass_stats passes;
  void frame(scene& s) {
    for (size_t i = 0; i < s.npcs.size(); ++i) {
      ai_awareness* a = awareness(s.npcs[i]);
      ai_awareness_pool_put_list(&a->pending);
      if (!timestamp_valid(corpse[i]) || timestamp_elapsed(corpse[i])) {
        ai_scan_corpses(a);
        timestamp_set(corpse[i], random_int_range(1500, 2000));
      }
      if (!timestamp_valid(vehicle[i]) || timestamp_elapsed(vehicle[i])) {
        ai_scan_vehicles(a);
        timestamp_set(vehicle[i], random_int_range(400, 600));
      }
      if (!timestamp_valid(projectile_scan[i]) || timestamp_elapsed(projectile_scan[i])) {
        ai_scan_projectiles(a);
        timestamp_set(projectile_scan[i], random_int_range(240, 320) * 2 / 3);
      }
    }
    ai_danger_passes_update();
    passes = ai_danger_pass_stats_get();
  }
};

// The anchor: every character, every object, every frame.
void anchor_frame(scene& s) {
  world& w = *s.w;
  for (npc* n : s.npcs) {
    ai_awareness* a = awareness(n);
    ai_awareness_pool_put_list(&a->pending);
    ai_scan_corpses(a);
    ai_scan_vehicles(a);
    ai_scan_projectiles(a);
    for (int i = 0; w.objects && i < w.object_count; ++i) {
      object* o = w.objects[i];
      if (!o) continue;
      ai_heavy_threat heavy;
      ai_thrown_threat thrown;
      ai_danger_path path;
      if (ai_heavy_threat_init(&heavy, o))
        path = {{heavy.now, heavy.after_1s, heavy.after_2s}, heavy.radius};
      else if (ai_thrown_threat_init(&thrown, o))
        path = {{thrown.now, thrown.after_1s, thrown.after_2s}, thrown.radius};
      else
        continue;
      const float danger = ai_path_danger(path, n->position);
      if (danger >= 0.0f) ai_note_hazard(a, o, ai_danger_urgency(danger));
    }
  }
}

// The facts the characters hold at the end.
struct fact_counts {
  int corpses = 0, vehicles = 0, turrets = 0, projectiles = 0, hazards = 0, rockets_live = 0;
};
fact_counts count_facts(const scene& s) {
  fact_counts c;
  for (projectile* p : s.rockets) c.rockets_live += rocket_live(p) ? 1 : 0;
  for (npc* n : s.npcs) {
    const ai_awareness* a = awareness(n);
    c.corpses += ai_awareness_count(a, AI_AW_CORPSE);
    c.vehicles += ai_awareness_count(a, AI_AW_VEHICLE);
    c.turrets += ai_awareness_count(a, AI_AW_TURRET);
    c.projectiles += ai_awareness_count(a, AI_AW_PROJECTILE);
    c.hazards += ai_awareness_count(a, AI_AW_HAZARD);
  }
  return c;
}

void report_facts(benchmark::State& state, const char* side, const fact_counts& c) {
  const std::string prefix(side);
  state.counters[prefix + "_corpse_facts"] = c.corpses;
  state.counters[prefix + "_vehicle_facts"] = c.vehicles;
  state.counters[prefix + "_turret_facts"] = c.turrets;
  state.counters[prefix + "_projectile_facts"] = c.projectiles;
  state.counters[prefix + "_hazard_facts"] = c.hazards;
  state.counters[prefix + "_rockets_live"] = c.rockets_live;
}

// 600 frames of one side on a fresh scene; the per-frame times (us) and the facts at the end.
template <class Side>
bool run_side(Side&& side, std::vector<double>* times, fact_counts* facts) {
  scene s;
  if (!build(s)) {
    tear_down(s);
    return false;
  }
  random_seed(5);
  for (int f = 0; f < FRAMES; ++f) {
    advance(s, f);
    const double start = bench_thread_seconds();
    side(s);
    times->push_back((bench_thread_seconds() - start) * 1e6);
  }
  *facts = count_facts(s);
  tear_down(s);
  return true;
}

void ai_perception(benchmark::State& state) {
  std::vector<double> ours_us, anchor_us;
  fact_counts ours_facts, anchor_facts;
  ai_danger_pass_stats passes;
  for (auto _ : state) {
    ours_side ours;
    if (!run_side([&](scene& s) { ours.frame(s); }, &ours_us, &ours_facts) ||
        !run_side(anchor_frame, &anchor_us, &anchor_facts)) {
      state.SkipWithError(thread_scratch_text());
      return;
    }
    passes = ours.passes;
    state.SetIterationTime(bench_mean(ours_us) * 1e-6 * FRAMES);
  }
  // Scans that make no facts measure nothing.
  if (ours_facts.corpses == 0 || ours_facts.vehicles == 0 || ours_facts.turrets == 0 || ours_facts.projectiles == 0) {
    state.SkipWithError("perception bench: a kind of object made no fact");
    return;
  }
  state.counters["ours_mean_us"] = bench_mean(ours_us);
  state.counters["ours_p99_us"] = bench_percentile(ours_us, 0.99);
  state.counters["anchor_mean_us"] = bench_mean(anchor_us);
  state.counters["anchor_p99_us"] = bench_percentile(anchor_us, 0.99);
  state.counters["ratio_mean"] = bench_mean(ours_us) > 0.0 ? bench_mean(anchor_us) / bench_mean(ours_us) : 0.0;
  state.counters["heavy_pass_rounds"] = passes.heavy_rounds;
  state.counters["thrown_pass_rounds"] = passes.thrown_rounds;
  report_facts(state, "ours", ours_facts);
  report_facts(state, "anchor", anchor_facts);
  state.counters["load"] = bench_load_average();
}
BENCHMARK(ai_perception)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
