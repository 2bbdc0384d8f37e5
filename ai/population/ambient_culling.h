#pragma once
// Culling of the ambient population: which characters and cars may vanish, the removal of those
// carrying the despawn request, and the caps on characters (75 and 90) and automobiles (23 and 29).
// Stale ambient characters (long made, long out of view) are asked to leave; empty ambient cars
// left far behind are cleared away; over the caps dead bodies go first, then passengers, then
// ordinary characters. Whatever the camera sees fades out; only what it does not see is destroyed
// at once. The caps never take the local player, the car he is in, the members of his squads or
// the characters kept from removal (those not made despawnable).

#include <cstdint>

class npc;
class object;
class vehicle;
struct npc_ai_info;

constexpr int32_t AMBIENT_CULL_MIN_MS = 250;
constexpr int32_t AMBIENT_CULL_MAX_MS = 500;
constexpr float AMBIENT_CULL_MISSION_FOOT = 120.0f;
constexpr float AMBIENT_CULL_MISSION_CAR = 260.0f;
constexpr float AMBIENT_CULL_NEAR_FOOT = 20.0f;
constexpr float AMBIENT_CULL_NEAR_CAR = 60.0f;
constexpr int32_t AMBIENT_CULL_HIDDEN_MS = 5000;
constexpr int32_t AMBIENT_CULL_STALE_MS = 10000;
constexpr int32_t AMBIENT_CULL_OLD_MS = 20000;
constexpr float AMBIENT_CULL_EMPTY_CAR = 160.0f;
constexpr float AMBIENT_CULL_SPARE_NEAR = 40.0f;
constexpr float AMBIENT_CULL_BODY_NEAR = 75.0f;
constexpr float AMBIENT_CULL_BODY_FADE = 100.0f;
constexpr int AMBIENT_CULL_NPCS_SOFT = 74;  // more than this: the soft cap
constexpr int AMBIENT_CULL_NPCS_HARD = 89;  // more than this: the hard cap
constexpr int AMBIENT_CULL_NPCS_LEFT = 75;  // what the hard cap thins down to
constexpr int AMBIENT_CULL_CARS_SOFT = 23;
constexpr int AMBIENT_CULL_CARS_HARD = 29;
constexpr int32_t AMBIENT_CULL_NPC_FADE_MS = 1000;
constexpr int32_t AMBIENT_CULL_CAR_FADE_MS = 2000;
constexpr int32_t AMBIENT_CULL_DRIVER_CAR_FADE_MS = 1000;

struct ambient_culling_stats {
  int32_t requested = 0;  // despawn requests given to stale characters
  int32_t destroyed = 0;  // characters destroyed at once (off screen)
  int32_t faded = 0;      // characters whose fade-out started
  int32_t cars_destroyed = 0;
  int32_t cars_faded = 0;
};

// Every frame, from the population manager.
void ambient_culling_update();
// Removes the npcs that carry the despawn request and may vanish now.
void ambient_despawn_pass();
// The tests of an npc on foot (`npc_ai_info` of the character) and of one in the car.
bool ambient_npc_may_vanish(npc_ai_info* npc);
bool ambient_car_may_vanish(object* car, npc_ai_info* npc);
// World load: the timer expired, the stats cleared.
void ambient_culling_reset();
const ambient_culling_stats& ambient_culling_stats_get();

// ---- the steps (tests reach them directly) ----
// The timed part: stale characters, empty ambient cars, spare automobiles.
void ambient_cull_stale_npcs();
void ambient_cull_empty_cars();
void ambient_cull_spare_automobiles();
// The cap passes (they look at the counts themselves).
void ambient_cull_automobile_cap();
void ambient_cull_npc_caps();
// The hard caps and the despawn pass never take the character: the player, one kept from removal,
// a civilian fighting beside the player, one in his car or his squad.
bool ambient_cull_spared(const npc* n);
