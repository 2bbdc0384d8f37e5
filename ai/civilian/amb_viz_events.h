#pragma once
// The ambient army events: while the player roams outside missions and the world is calm, the army
// now and then stages a short scene close to him. A flyer squad flies past, a squad in a default
// army car drives up his road, a car brings a civilian squad whose civilian it throws out and
// kills, or a car comes to harass him. The spawner polls every 500..1000 ms (the first time 20 s
// after level start), draws a kind, spawns the squads through the squad spawn service with orders
// that lead them to the player, keeps the one event in `amb_viz_event`, watches it each frame and
// ends it by releasing its squads to the world, where they live on as ordinary squads. The members
// act through the actions of ai/civilian/amb_viz_actions.h, which know them by this record.

#include <cstdint>

#include "ai/records/amb_viz_record.h"
#include "base/timestamp.h"
#include "base/vector.h"
#include "world/object_handle.h"

class npc;
class object_path_road;

constexpr int32_t AMB_VIZ_FIRST_POLL_MS = 20000;
constexpr int32_t AMB_VIZ_POLL_MIN_MS = 500;
constexpr int32_t AMB_VIZ_POLL_MAX_MS = 1000;
constexpr int32_t AMB_VIZ_FLY_BY_COOLDOWN_MIN_MS = 120000;
constexpr int32_t AMB_VIZ_FLY_BY_COOLDOWN_MAX_MS = 240000;
constexpr int32_t AMB_VIZ_DUMP_COOLDOWN_MIN_MS = 120000;
constexpr int32_t AMB_VIZ_DUMP_COOLDOWN_MAX_MS = 240000;
constexpr int32_t AMB_VIZ_HARASS_COOLDOWN_MIN_MS = 240000;
constexpr int32_t AMB_VIZ_HARASS_COOLDOWN_MAX_MS = 480000;
constexpr int AMB_VIZ_RESERVATION_GROUP = 13;
constexpr int AMB_VIZ_RESERVATION_OWNER = 20;
constexpr float AMB_VIZ_FLY_BY_DISTANCE = 300.0f;
constexpr float AMB_VIZ_FLY_BY_REACH = 1000.0f;
constexpr float AMB_VIZ_JITTER = 100.0f;
constexpr float AMB_VIZ_ROAD_RADIUS = 60.0f;
constexpr float AMB_VIZ_NODE_NEAR_SQUARED = 900.0f;    // 30 m
constexpr float AMB_VIZ_SPAWN_MIN_SQUARED = 22500.0f;  // 150 m
constexpr float AMB_VIZ_SPAWN_MAX_SQUARED = 62500.0f;  // 250 m
constexpr float AMB_VIZ_REGION_HALF_WIDTH = 50.0f;
constexpr float AMB_VIZ_FLY_BY_LOST_SQUARED = 122500.0f;  // 350 m, before it was seen
constexpr float AMB_VIZ_FLY_BY_GONE_SQUARED = 160000.0f;  // 400 m, once seen
constexpr float AMB_VIZ_ARRIVED_SQUARED = 400.0f;         // 20 m
constexpr float AMB_VIZ_GROUND_LOST_SQUARED = 122500.0f;  // 350 m, before arrival
constexpr float AMB_VIZ_GROUND_GONE_SQUARED = 40000.0f;   // 200 m, after arrival
constexpr float AMB_VIZ_GROUND_NEAR_SQUARED = 3600.0f;    // 60 m
constexpr int AMB_VIZ_CANDIDATES_MAX = 32;
constexpr int32_t AMB_VIZ_ORDERS_DRIVE_BY = 15;
constexpr int32_t AMB_VIZ_ORDERS_FLY_BY = 16;
constexpr uint32_t AMB_VIZ_FLY_BY_NPC_FLAGS1 = 0x20400;
constexpr uint32_t AMB_VIZ_HUMAN_FLAGS3 = 0x40;

// The program-wide cool-downs (the drive-by has none).
struct amb_viz_cooldowns {
  timestamp fly_by;
  timestamp dump_civilian;
  timestamp harass_player;
};

amb_viz_cooldowns& amb_viz_cooldowns_get();
// Clears the record: no kind or squads, the poll timer armed to 500..1000 ms, no anchor.
void amb_viz_clear();
// Level start: the record cleared, the first poll 20 s on, the three cool-downs armed, and the two
// resources of the soldiers' identity check ("amb_idcard", the trigger "impact end") looked up.
void amb_viz_reset();
// Each frame after the ambient vehicle director: nothing in a multiplayer or party game or while a
// mission runs; the end test while an event runs, else an attempt when the poll timer is due.
void amb_viz_update();

// The program-wide switch (on at start-up): off, no event is attempted or watched. The game turns it
// off with the ambient population for runs that count the level's own objects.
void amb_viz_set_enabled(bool enabled);
bool amb_viz_enabled();

// One attempt of a kind now, with its own steps and cool-down (the start conditions are the
// update's); true when an event started.
bool amb_viz_try_start(int32_t kind);
// The start conditions in their order: alert level at most 0, the player outside safehouses, no
// activity, and his district (when there is one) not liberated.
bool amb_viz_start_allowed();
// The end test of the running event; true when it ended the event.
bool amb_viz_end_test();
// Ends the running event: its squads released to the world, the reservation given back.
void amb_viz_end();

// The resources of the identity-check scene (index -1 when not found).
int32_t amb_viz_idcard_item();
int32_t amb_viz_impact_end_trigger();

// ---- placement ----
// One of the eight horizontal compass directions (+z, +x+z, +x, +x-z, -z, -x-z, -x, -x+z), unit length.
vector3 compass_direction_random();
// The centre moved by up to 100 m along x and along z (height kept).
vector3 point_jitter_xz(const vector3& centre);
// A road spawn point 150..250 m from the player, one candidate per road (the nearest by road
// distance), at most 32, drawn at random; false when none.
bool road_spawn_point_pick(const vector3& player, object_path_road** road, int* node);

// ---- lookups ----
// How many times a name was reported missing from its loaded table since start-up.
int32_t amb_viz_missing_reports();
