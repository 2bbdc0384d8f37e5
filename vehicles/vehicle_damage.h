#pragma once
// Vehicle damage and destruction. Every hit on a vehicle goes through `vehicle_apply_damage`: it
// scales the amount by difficulty, attacker and kind, lowers the hit points, starts the engine
// smoke at max(0.3 x maximum, 1750) and the engine fire at 750, credits the kill, raises a damage
// stimulus, hands the damage to the parts near the hit and breaks lights. A burning vehicle loses
// hit points every frame and explodes into a wreck at 0; wrecks go by timers, by their distance
// from the camera and by a cap of six. Damage from other threads waits in a queue of five under
// the vehicle's lock. Amounts are integers; every scaled amount is computed in double and
// clamped to the 32-bit range before it is stored.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class object;
class vehicle;
struct explosion_info;
struct shot_record;
struct weapon_info;

// Damage kinds.
enum vehicle_damage_kind : int {
  VEHICLE_DAMAGE_IMPACT = 0,
  VEHICLE_DAMAGE_VEHICLE = 1,
  VEHICLE_DAMAGE_EXPLOSION = 2,
  VEHICLE_DAMAGE_BULLET = 3,
  VEHICLE_DAMAGE_BUILDING = 4,
  VEHICLE_DAMAGE_MELEE = 5,
  VEHICLE_DAMAGE_TERRAIN = 6,
};

constexpr int32_t VEHICLE_FIRE_HIT_POINTS = 750;
constexpr int32_t VEHICLE_SMOKE_HIT_POINTS_MIN = 1750;
constexpr float VEHICLE_SMOKE_FRACTION = 0.3f;
constexpr float VEHICLE_BURN_RATE = 150.0f;
constexpr float VEHICLE_BURN_RATE_PLAYER = 107.14286f;
constexpr float VEHICLE_BURN_RATE_PLAYER_TANK = 75.0f;
constexpr float VEHICLE_SWERVE_MIN_SPEED = 10.0f;  // a hit makes a faster vehicle swerve
constexpr int32_t VEHICLE_MOVER_DAMAGE_PER_SECOND = 300;
constexpr int32_t VEHICLE_STIMULUS_INTERVAL_MS = 2000;
constexpr int VEHICLE_DAMAGE_PARTS_MAX = 66;
constexpr int VEHICLE_EXPLODE_SOUND_PARTS = 12;
constexpr int32_t VEHICLE_WRECK_CHECK_MS = 30000;
constexpr int32_t VEHICLE_WRECK_EXPIRE_MIN_MS = 210000;
constexpr int32_t VEHICLE_WRECK_EXPIRE_MAX_MS = 240000;
constexpr float VEHICLE_WRECK_NEAR_DISTANCE = 70.0f;
constexpr int VEHICLE_WRECKS_KEPT = 6;
constexpr int VEHICLE_WRECKS_KEPT_PLAYER = 12;
constexpr int32_t VEHICLE_REMOVAL_MS = 2000;
constexpr int32_t VEHICLE_WRECK_REMOVAL_MS = 1000;
constexpr int32_t VEHICLE_KILL_REGION_DAMAGE = 100000;
// The central operation; false when the vehicle is missing or not streamed in, or a walker takes
// kind 1, 4 or 6; true otherwise (also when the damage was ignored). `position`, `normal` and
// `impulse` may be null.
bool vehicle_apply_damage(vehicle* v, object* attacker, const weapon_info* weapon, int kind, const vector3* position,
                          const vector3* normal, float radius, int32_t amount, const vector3* impulse, bool force);
// The hit-point half of it (steps 16.1 to 16.6), used by the burn.
// Single player: a hit the local player (or his vehicle or turret) dealt to an enemy vehicle adds
// its share of the vehicle's destruction value to the vehicle-destruction statistic.
void vehicle_stats_note_damage(vehicle* v, object* attacker, int32_t hit_points_before);
bool vehicle_reduce_hit_points(vehicle* v, object* killer, bool collision, const weapon_info* weapon, int32_t amount,
                               bool force);

// The three hit entries.
bool vehicle_take_bullet_hit(vehicle* v, object* attacker, float amount, const vector3& start, const vector3& hit,
                             const vector3& normal, const weapon_info* weapon);
bool vehicle_take_melee_hit(vehicle* v, object* attacker, float amount, const vector3& direction,
                            const vector3& position, const vector3& normal, const weapon_info* weapon);
void vehicle_take_explosion_hit(vehicle* v, object* attacker, const explosion_info* info, const vector3& position,
                                const vector3& linear_impulse, const vector3& angular_impulse, int32_t amount,
                                float radius, const weapon_info* weapon);

// Deferred damage: false when five records wait already; else true when amount >= 5.
bool vehicle_queue_damage(vehicle* v, object* attacker, const weapon_info* weapon, int kind, const vector3& position,
                          const vector3& normal, float radius, int32_t amount, const vector3* impulse);
void vehicle_apply_queued_damage(vehicle* v);

// Smoke and fire.
void vehicle_set_smoke_and_fire(vehicle* v, bool smoke, bool fire, bool silent);
void vehicle_update_smoke_intensity(vehicle* v);
// Hit points to 750 and the fire on (no effect when `special`).
void vehicle_catch_fire(vehicle* v, bool special);
// One burn step; true when it destroyed the vehicle.
bool vehicle_burn_tick(vehicle* v, float seconds);

// Destruction.
void vehicle_explode(vehicle* v, object* killer, bool collision, const weapon_info* weapon, bool explode);
void vehicle_explode_now(vehicle* v);
void vehicle_nano_hit(vehicle* v, bool fatal, object* attacker, const vector3& position);

// Removal and wrecks.
void vehicle_begin_removal(vehicle* v, int32_t duration_ms, bool hide);
bool vehicle_finish_removal(vehicle* v);
void vehicle_update_wreck(vehicle* v);
void vehicles_cap_wrecks();

void vehicle_set_max_hit_points(object_handle handle, int32_t value);
void vehicle_set_bomb_armed(vehicle* v, bool on);
float vehicle_get_damage_fraction(const vehicle* v);
// max(trunc(0.3 x maximum), 1750).
int32_t vehicle_smoke_threshold(const vehicle* v);
// An amount scaled by a factor, truncated toward zero and clamped to the 32-bit range (0 for NaN).
int32_t vehicle_damage_scale(int32_t amount, double factor);

// Console commands "vehicle_damage NAME AMOUNT KIND" and "vehicle_ignite NAME".
bool vehicle_damage_console_register();

// What the damage code did since the start (the demo's exit line).
struct vehicle_damage_counts {
  int hits = 0;
  int smoking = 0;
  int fires = 0;
  int explosions = 0;
  int wrecks_removed = 0;
};
const vehicle_damage_counts& vehicle_damage_counts_get();
// The exit summary's line of what vehicle damage did, only when a vehicle was hit or set on fire.
void vehicle_damage_exit_line();
void vehicle_damage_counts_clear();
