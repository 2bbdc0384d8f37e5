#pragma once
// The ambient population manager of a single-player world: the per-frame update that runs the
// viewer snapshot, the despawn pass, the type bookkeeping, the walking distances, the ambient
// preloads, the culling and, on alternate frames, the pedestrian or the vehicle spawner, each on
// its timer; the reset at world load; the set-up at the start of play; and the bookkeeping of which
// character types of the district's spawn group walk the streets (16 current, the retiring ones that
// ambient characters still have) and which vehicle types its traffic uses.
//
// A character type's group slot is its origin district (0 "Common" .. 15, -1 for none): the
// bookkeeping keeps two common types and rotates the district types slot by slot.
//
// Every timer and every draw of the population comes from its own generator, seeded at the reset,
// so that the rest of the game draws the same numbers whether the population runs or not.

#include <cstdint>

#include "ai/population/ambient_shared.h"
#include "base/bounded_array.h"
#include "base/random.h"
#include "base/timestamp.h"

struct ambient_spawn_info;
struct character_info;
struct vehicle_info;
struct spawn_group_human;
struct spawn_group_vehicle;
class npc;

constexpr int AMBIENT_RETIRING_TYPES_MAX = 165;
constexpr int AMBIENT_VEHICLE_TYPES_MAX = 128;
constexpr int AMBIENT_SKIPPED_VEHICLE_TYPES_MAX = 163;
constexpr int AMBIENT_GROUP_SLOTS = 16;
constexpr int AMBIENT_SLOT_BUCKET_MAX = 16;
constexpr int AMBIENT_GROUP_DRAW_MAX = 165;
constexpr int AMBIENT_VEHICLE_DRAW_MAX = 256;
// The rotation needs a navpoint region within this half-size around the player.
constexpr float AMBIENT_ROTATION_HALF = 80.0f;
constexpr int AMBIENT_PERIOD_MIN_MS = 250;
constexpr int AMBIENT_PERIOD_MAX_MS = 500;
constexpr int AMBIENT_KINDS_MIN_MS = 500;
constexpr int AMBIENT_KINDS_MAX_MS = 1000;
// The squad objects whose members the bookkeeping never sends away.
constexpr uint8_t AMBIENT_SQUAD_OBJECT_TYPE = 11;

// What the manager asks of the game; the defaults ask the game's, tests put fakes in.
struct ambient_population_services {
  // Single player outside the local party mode.
  bool (*active)();
  bool (*mission_running)();
  // The record of the district the player stands in (null: none).
  const ambient_spawn_info* (*district)();
  // The spawn type sets are locked for a mission.
  bool (*types_locked)();
  void (*preload_humans)();
  void (*preload_vehicles)();
  void (*viewer_update)();
  void (*despawn_pass)();
  void (*walk_distances_update)();
  void (*culling_update)();
  void (*peds_update)();
  void (*vehicles_update)();
  void (*peds_initial_spawn)();
};
ambient_population_services& ambient_population_services_get();
void ambient_population_services_reset();

void ambient_population_update();
void ambient_population_reset();
void ambient_population_start();
void ambient_kinds_update();

// The population runs in the game unless switched off (the headless scenes with exact frames
// switch it off; the viewer and the walking distances are still kept then).
void ambient_population_set_enabled(bool enabled);
bool ambient_population_enabled();
// The mission scripts' switch; cleared at world load and by the mission clean-up.
void ambient_vehicles_set_disabled(bool disabled);
bool ambient_vehicles_disabled();

// ---- the type bookkeeping ----
// The origin district of the type when it is a slot 0..15, else -1.
int ambient_group_slot(const character_info* type);
const fixed_array<const character_info*>& ambient_current_types();
const fixed_array<const character_info*>& ambient_retiring_types();
const fixed_array<const vehicle_info*>& ambient_vehicle_types();
const fixed_array<const vehicle_info*>& ambient_skipped_vehicle_types();
const spawn_group_human* ambient_current_human_group();
const spawn_group_vehicle* ambient_current_vehicle_group();
bool ambient_type_is_current(const character_info* type);
bool ambient_type_is_retiring(const character_info* type);
int ambient_rotation_cursor();
// The pedestrian spawner's type cursor (an index of the character type table).
int& ambient_type_cursor();
// The vehicle group of the player's district when its record enables ambient vehicles.
const spawn_group_vehicle* ambient_district_vehicle_group();

// ---- the ambient characters ----
// An ambient character: one the population made (the ambient flag).
bool ambient_npc(const npc* n);
// The keep flag: characters the population did not make, or a mission marked to keep.
bool ambient_npc_kept(const npc* n);
// The character belongs to a squad object.
bool ambient_npc_in_squad(const npc* n);
// Sets the despawn request of the character; false for null.
bool ambient_npc_request_despawn(npc* n);

// ---- the population's generator ----
void ambient_timer_rearm(timestamp& t, int32_t min_ms, int32_t max_ms);

// What the console and the exit line tell.
struct ambient_population_counts {
  int peds_spawned = 0;
  int cars_spawned = 0;
  int peds_culled = 0;
  int cars_culled = 0;
  int despawn_requests = 0;
  int rotations = 0;
};
ambient_population_counts& ambient_population_counts_get();
// The ambient pedestrians (not the occupants of the ambient cars) and cars in the world now.
int ambient_peds_live();
// Those of the pedestrians the spawner made that are alive, on foot or riding: with the culled (those
// that left the world) and the dead still lying there they make up the spawned count.
int ambient_peds_made_live();
int ambient_cars_live();
