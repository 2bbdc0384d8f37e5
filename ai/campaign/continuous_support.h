#pragma once
// Continuous support: a mission keeps a squad alive at chosen squad spawn nodes. Each managed node
// has a record (a pool of 16) with the orders its squads get, a respawn delay and an optional
// spawn region; whenever the node's squad is gone, a new one is spawned once the delay has passed,
// at the region or at the spawn point nearest the player that is still at least the minimum
// distance from him, and sent to the node's target through a squad tracker. A record whose node
// or target went away is freed at the next update.

#include <cstdint>

#include "ai/campaign/squad_tracker.h"
#include "base/timestamp.h"
#include "world/object_handle.h"

class object;
class object_squad;

constexpr int SUPPORT_RECORDS_MAX = 16;
constexpr float SUPPORT_MIN_DISTANCE_SQ = 900.0f;  // 30 m
constexpr uint32_t SUPPORT_REQUEST_FLAG = 0x100;

struct support_record {
  object_handle node = OBJECT_HANDLE_NONE;
  int32_t orders_kind = -1;
  object_handle target = OBJECT_HANDLE_NONE;
  int32_t respawn_delay = 0;  // ms, never negative
  object_handle spawn_region = OBJECT_HANDLE_NONE;
  float min_distance_sq = SUPPORT_MIN_DISTANCE_SQ;
  squad_tracker tracker;
  timestamp respawn_time;  // restarted every frame while a squad exists
};

// The in-use record of the node, or null.
support_record* support_find(object_handle node);
// Manages the node (a second start replaces its delay and target); a given squad that the record
// does not hold yet is adopted with its current orders. False without a node or a free record.
bool support_start(object_squad* squad, object* node, int32_t delay_ms);
// Every record of the node reset (its squad let go) and freed.
void support_stop(object_handle node);
// New orders for the managed node's next squads (nothing for a target of -1); the tracker takes
// the orders id unless it is -1.
void support_set_orders(object* node, object_handle target, int32_t kind, int32_t orders_id);
// The node's spawn region (-1: none) and the least distance from the player, in metres.
void support_set_region(object* node, object_handle region, float min_distance);
// Every record reset and freed (a cancelled mission).
void support_clear_all();
// Every record freed without reset (world load, a multiplayer start).
void support_free_all();
// Per frame, from the world-state update.
void support_update();

int support_records_used();
// The squads the records spawned and the records freed for a vanished node or target since
// start-up (the exit line).
int support_squads_spawned();
int support_records_dropped();
