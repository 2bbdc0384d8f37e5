#pragma once
// The damage state of destroyable buildings: the damage fraction of a building and its counted
// children, the destroyed (dead) and fully destroyed states with what they report (statistics,
// HUD, world-state tracker, telemetry, activities, score; each building credited once), the
// mining rule, the smoke plume, weapon hits turned into destruction requests (take_hit), and the
// predicates other subsystems ask of buildings.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class zvk_mover;

// zvk_flags.
constexpr uint32_t BUILDING_INVULNERABLE = 0x8;
constexpr uint32_t ZVK_FULLY_DESTROYED = 0x20;
constexpr uint32_t ZVK_SMOKE_PLUME = 0x8000;
constexpr uint32_t ZVK_NO_TELEMETRY = 0x10000;  // the building reports no kind-21 record
constexpr uint32_t ZVK_MINING = 0x20000;
constexpr uint32_t ZVK_SUPPLY_CRATE = 0x40000;
constexpr uint32_t ZVK_COUNTS_WITH_PARENT = 0x200000;
constexpr uint32_t ZVK_REMOVE_FROM_LEVEL = 0x400000;
constexpr uint32_t ZVK_PROPAGANDA = 0x800000;
// mover_flags read here.
constexpr uint32_t MOVER_IMPORTANCE_OFF = 0x2000000;
// Piece state flag: takes bullet and vehicle hits whatever its material. It is the mark a
// link-shattering explosion leaves (PIECE_STATE_LINKS_SHATTERED): such a piece stays breakable.
constexpr uint32_t PIECE_STATE_TAKES_HITS = 0x1000;

// Hit kinds of take_hit (slot 32).
constexpr int BUILDING_HIT_STIMULUS = 1;
constexpr int BUILDING_HIT_EXPLOSION = 2;
constexpr int BUILDING_HIT_BULLET = 3;
constexpr int BUILDING_HIT_MELEE = 4;
constexpr int BUILDING_HIT_VEHICLE = 5;

constexpr float BUILDING_FULLY_DESTROYED_DEFAULT = 0.5f;
constexpr float BUILDING_MINING_DESTROYED = 0.99f;
constexpr int32_t BUILDING_STREAM_OUT_LIMIT_MS = 300000;
constexpr float BUILDING_PROTECT_DISTANCE_SQUARED = 400.0f;
constexpr int STAT_PROPAGANDA_DESTROYED = 58;
constexpr int BUILDING_TELEMETRY_DEAD = 21;
constexpr int BUILDING_TELEMETRY_PROPAGANDA = 9;

// The damage fraction of the mover's family (the mover and its children counted with it).
void building_compute_damage(zvk_mover* mover);
// After pieces were removed or restored: damage, reports and the state changes.
void building_damage_update(zvk_mover* mover);
void building_set_dead(zvk_mover* mover, bool on);
void building_set_destroyed(zvk_mover* mover, bool on);
void building_set_fully_destroyed(zvk_mover* mover, bool on);
float building_fully_destroyed_threshold(const zvk_mover* mover);
// The gameplay record's importance (0 with control off, no team or no record).
int building_importance(const zvk_mover* mover);

bool building_is_protected(const zvk_mover* mover);
// The request handlers' form: protected, and the cause is not the local player.
bool building_is_protected_from(zvk_mover* mover, object_handle cause);
bool building_has_shape_slot(const zvk_mover* mover);
bool building_is_large(zvk_mover* mover);
bool building_is_heavy(zvk_mover* mover);
// At stream-in: a building left long enough while streamed out is removed from the level.
void building_check_stream_out_time(zvk_mover* mover);
void building_toggle_invulnerable(zvk_mover* mover);
// True toggles invulnerability; false queues a destruction-mode request for the building.
void building_request_destruction_mode(zvk_mover* mover, bool toggle);

// take_hit (slot 32): true unless a vehicle hit is stopped.
bool building_take_hit(zvk_mover* mover, object_handle attacker, float damage, const vector3* point,
                       const vector3* direction, int kind, int piece);

// What the damage state reports elsewhere; every entry has a do-nothing default (false for the
// predicates, -1 for the smoke effect).
struct building_damage_hooks {
  void (*mover_event)(zvk_mover* mover,
                      int event);  // object_mover hooks: 0 destroyed, 1 death, 2 post-damage, 3 fully destroyed
  void (*telemetry)(int kind, zvk_mover* mover);
  void (*hud_propaganda)(zvk_mover* mover);
  void (*player_report)(zvk_mover* mover, bool mining);  // mining, else supply crate
  int32_t (*smoke_create)(const vector3& position);
  void (*damage_stimulus)(zvk_mover* mover, const vector3& position, object_handle attacker, float damage);
  int32_t (*player_play_time)(int mark);  // 0 the local player's play time, 1 its second mark (-1 none)
};
building_damage_hooks& building_damage_hooks_get();
void building_damage_hooks_reset();
