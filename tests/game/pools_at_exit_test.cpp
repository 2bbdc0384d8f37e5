// A combat run in the demo game (a rocket and a rifle round fired at the tower, the rocket's blast,
// its effects, tracers and decals) and the level's end: every pool of the weapons and the effects
// is back at the count it had before the game started, and each of the busy ones was in use. The
// demo drive likewise gives back every vehicle and level-object pool.
#include <cstdio>
#include <string>

#include "base/console.h"
#include "destruction/explosion_requests.h"
#include "effects/decals.h"
#include "effects/effect_tables.h"
#include "effects/explosions.h"
#include "effects/material_effects.h"
#include "effects/object_effect.h"
#include "effects/sight_blockers.h"
#include "effects/tracers.h"
#include "effects/vfx/effect_instance.h"
#include "effects/vfx/filters.h"
#include "effects/vfx/particle_manager.h"
#include "effects/vfx/renderable_filter.h"
#include "render/resources/dents.h"
#include "tests/game/demo_game.h"
#include "tests/game/demo_guard.h"
#include "vehicles/tire_tracks.h"
#include "vehicles/vehicle.h"
#include "vehicles/vehicle_classes.h"
#include "vehicles/vehicle_shards.h"
#include "weapons/item.h"
#include "weapons/projectile.h"
#include "weapons/turret.h"
#include "weapons/weapon.h"
#include "world/level_objects/population.h"
#include "world/level_objects/restricted_area.h"
#include "world/object_classes.h"
#include "world/world.h"

namespace {

constexpr uint32_t FRAMES = 450, ROCKET_FRAME = 30, RIFLE_FRAME = 40;
constexpr int64_t FRAME_US = 33333;

struct pool_query {
  const char* name;
  int (*used)();
};
int explosion_requests_used() { return explosion_requests_waiting() + explosion_deferred_waiting(); }
int simulated_used() { return vfx_simulated_size() - vfx_simulated_free(); }
int parametric_used() { return vfx_parametric_size() - vfx_parametric_free(); }
int tail_used() { return vfx_tail_size() - vfx_tail_free(); }
int emitter_instances_used() { return VFX_EMITTER_INSTANCE_POOL - vfx_emitter_instances_available(); }
// Besides the world wind, which lives as long as the program.
int filter_instances_used() {
  return VFX_FILTER_INSTANCE_POOL - vfx_filter_instances_available() - (vfx_world_wind() ? 1 : 0);
}
int renderable_filters_used() { return VFX_RENDERABLE_FILTER_POOL - vfx_renderable_filters_available(); }

const pool_query POOLS[] = {
    {"items", items_used},
    {"weapons", weapons_used},
    {"projectiles", projectiles_used},
    {"turrets", turrets_used},
    {"effect objects", effect_object_count},
    {"explosion requests", explosion_requests_used},
    {"material-effect nodes", material_effect_node_count},
    {"tracers", tracers_active},
    {"simulated particles", simulated_used},
    {"parametric particles", parametric_used},
    {"tail points", tail_used},
    {"effect instances", effect_instances_used},
    {"emitter instances", emitter_instances_used},
    {"filter instances", filter_instances_used},
    {"renderable filters", renderable_filters_used},
    {"sight blockers", sight_blockers_used},
    {"blast decal history", blast_decal_history_count},
};
constexpr int POOL_COUNT = sizeof POOLS / sizeof POOLS[0];

// Notes: each pool's count at exit less its count at the start, then the peaks of the run.
constexpr int NOTE_PEAK = POOL_COUNT;
enum peak { PEAK_PROJECTILES, PEAK_EFFECTS, PEAK_PARTICLES, PEAK_EXPLOSIONS, PEAK_TRACERS, PEAK_COMMANDS, PEAKS };
// Then the effects and particles live before the first shot and on the last frame.
constexpr int NOTE_EFFECTS_BEFORE = NOTE_PEAK + PEAKS, NOTE_EFFECTS_LAST = NOTE_EFFECTS_BEFORE + 1,
              NOTE_PARTICLES_BEFORE = NOTE_EFFECTS_BEFORE + 2, NOTE_PARTICLES_LAST = NOTE_EFFECTS_BEFORE + 3;
static_assert(NOTE_PARTICLES_LAST < DEMO_NOTES);

int g_start[POOL_COUNT];

void take_start() {
  for (int i = 0; i < POOL_COUNT; ++i) g_start[i] = POOLS[i].used();
}
void take_exit() {
  for (int i = 0; i < POOL_COUNT; ++i) g_demo.notes[i] = POOLS[i].used() - g_start[i];
}

// Keeps the highest value a note has seen.
void note_max(int index, int value) {
  int32_t& note = g_demo.notes[index];
  if (value > note) note = value;
}
void peak(int which, int value) { note_max(NOTE_PEAK + which, value); }

// The rocket flies 20 m to the tower's foot (a clear line), the rifle round and its tracer hit its
// middle.
void combat(float) {
  static uint32_t frame = 0;
  ++frame;
  if (frame == ROCKET_FRAME || frame == FRAMES) {
    const bool before = frame == ROCKET_FRAME;
    g_demo.notes[before ? NOTE_EFFECTS_BEFORE : NOTE_EFFECTS_LAST] = effect_object_count();
    g_demo.notes[before ? NOTE_PARTICLES_BEFORE : NOTE_PARTICLES_LAST] = simulated_used() + parametric_used();
  }
  if (frame == ROCKET_FRAME) peak(PEAK_COMMANDS, console_execute("fire_at 95 12 -65 95 12 -85 rocket_launcher"));
  if (frame == RIFLE_FRAME) {
    peak(PEAK_COMMANDS, 1 + console_execute("fire_at 95 16 -75 95 16 -85 rifle"));
    // A fresh weapon draws its tracer only every third round: the rifle's tracer is drawn here.
    tracer_start(effect_find_index("tracer_rifle"), {95.0f, 16.0f, -75.0f}, {95.0f, 16.0f, -83.5f}, OBJECT_HANDLE_NONE,
                 1);
  }
  peak(PEAK_PROJECTILES, projectiles_used());
  peak(PEAK_EFFECTS, effect_object_count());
  peak(PEAK_PARTICLES, simulated_used() + parametric_used());
  peak(PEAK_EXPLOSIONS, explosion_applied_count());
  peak(PEAK_TRACERS, tracers_active());
}

class pools_at_exit : public demo_game {};

TEST_F(pools_at_exit, a_combat_run_leaves_every_pool_at_its_start_count) {
  frame_time_us_ = FRAME_US;
  before_run_ = take_start;
  after_run_ = take_exit;
  const demo_result r = run(nullptr, FRAMES, combat);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* peaks = r.notes + NOTE_PEAK;
  EXPECT_EQ(peaks[PEAK_COMMANDS], 2) << "both rounds were fired";
  EXPECT_EQ(peaks[PEAK_PROJECTILES], 1);
  EXPECT_GT(peaks[PEAK_EFFECTS], 0);
  EXPECT_GT(peaks[PEAK_PARTICLES], 0);
  EXPECT_GE(peaks[PEAK_EXPLOSIONS], 1);
  EXPECT_GE(peaks[PEAK_TRACERS], 1);
  // The shots' effects and their particles ended during the level (the level's own may end too).
  EXPECT_LE(r.notes[NOTE_EFFECTS_LAST], r.notes[NOTE_EFFECTS_BEFORE]);
  EXPECT_LE(r.notes[NOTE_PARTICLES_LAST], r.notes[NOTE_PARTICLES_BEFORE]);
  for (int i = 0; i < POOL_COUNT; ++i) EXPECT_EQ(r.notes[i], 0) << POOLS[i].name << " left in use at exit";
}

// ---- the demo drive ----

constexpr uint32_t DRIVE_FRAMES = 900;

// The vehicles' own pools, then every object class of the world (the level objects, cover nodes
// and debris among them), each by its count in use.
const pool_query VEHICLE_POOLS[] = {
    {"automobiles", [] { return vehicle_class_objects_used("automobile"); }},
    {"flyers", [] { return vehicle_class_objects_used("flyer"); }},
    {"walkers", [] { return vehicle_class_objects_used("walker"); }},
    {"shard records", vehicle_shards_in_use},
    {"dent records", dent_records_in_use},
    {"tyre track ring", tire_track_ring_live},
    {"restricted-area polygons", restricted_area_polygons_used},
    {"squad orders", orders_used},
};
constexpr int VEHICLE_POOL_COUNT = sizeof VEHICLE_POOLS / sizeof VEHICLE_POOLS[0];
constexpr int DRIVE_POOL_COUNT = VEHICLE_POOL_COUNT + WORLD_CLASS_COUNT;

int drive_pool_used(int i) {
  return i < VEHICLE_POOL_COUNT ? VEHICLE_POOLS[i].used()
                                : world_class_objects_used(world_class_rows()[i - VEHICLE_POOL_COUNT].name);
}
std::string drive_pool_name(int i) {
  return i < VEHICLE_POOL_COUNT ? VEHICLE_POOLS[i].name : world_class_rows()[i - VEHICLE_POOL_COUNT].name;
}

// Notes: the pools not back at their start count, the first of them by index, then the peaks.
constexpr int NOTE_DRIVE_LEFT = 0, NOTE_DRIVE_LEFT_FIRST = 1, DRIVE_LEFT_SHOWN = 8;
enum drive_peak { PEAK_CARS, PEAK_OCCUPANTS, PEAK_CLASS_OBJECTS, DRIVE_PEAKS };
constexpr int NOTE_DRIVE_PEAK = NOTE_DRIVE_LEFT_FIRST + DRIVE_LEFT_SHOWN;
static_assert(NOTE_DRIVE_PEAK + DRIVE_PEAKS <= DEMO_NOTES);

int g_drive_start[DRIVE_POOL_COUNT];

void take_drive_start() {
  for (int i = 0; i < DRIVE_POOL_COUNT; ++i) g_drive_start[i] = drive_pool_used(i);
}
void take_drive_exit() {
  for (int i = 0; i < DRIVE_POOL_COUNT; ++i) {
    if (drive_pool_used(i) == g_drive_start[i]) continue;
    int32_t& left = g_demo.notes[NOTE_DRIVE_LEFT];
    if (left < DRIVE_LEFT_SHOWN) g_demo.notes[NOTE_DRIVE_LEFT_FIRST + left] = i;
    ++left;
  }
}

void drive_peak(int which, int value) { note_max(NOTE_DRIVE_PEAK + which, value); }

void watch_drive(float) {
  demo_guards_at_peace();  // the VIZ guard by the start leaves the Korid driver be
  int occupants = 0;
  const world& w = world_main();
  for (int i = 0; i < w.object_count; ++i)
    if (const vehicle* v = vehicle_from_object(w.objects[i])) occupants += v->interaction.occupant_count;
  drive_peak(PEAK_CARS, vehicle_class_objects_used("automobile"));
  drive_peak(PEAK_OCCUPANTS, occupants);
  int objects = 0;
  for (int i = 0; i < WORLD_CLASS_COUNT; ++i) objects += world_class_objects_used(world_class_rows()[i].name);
  drive_peak(PEAK_CLASS_OBJECTS, objects);
}

TEST_F(pools_at_exit, the_demo_drive_leaves_every_vehicle_and_level_object_pool_at_its_start_count) {
  frame_time_us_ = FRAME_US;
  input_ = "demo_drive.txt";
  before_run_ = take_drive_start;
  after_run_ = take_drive_exit;
  const demo_result r = run(nullptr, DRIVE_FRAMES, watch_drive);
  ASSERT_EQ(r.exit_code, 0);
  const int32_t* peaks = r.notes + NOTE_DRIVE_PEAK;
  EXPECT_GE(peaks[PEAK_CARS], 1) << "the demo car was in the automobile pool";
  EXPECT_GE(peaks[PEAK_OCCUPANTS], 1) << "the player boarded it";
  EXPECT_GT(peaks[PEAK_CLASS_OBJECTS], 0) << "the level's objects were in their pools";
  const int left = r.notes[NOTE_DRIVE_LEFT];
  std::string names;
  for (int i = 0; i < left && i < DRIVE_LEFT_SHOWN; ++i)
    names += drive_pool_name(r.notes[NOTE_DRIVE_LEFT_FIRST + i]) + " ";
  EXPECT_EQ(left, 0) << "left in use at exit: " << names;
}

}  // namespace
