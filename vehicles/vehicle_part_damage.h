#pragma once
// Damage to a vehicle's parts and what breaks them. A part near a hit loses hit points; a hinged
// part below a third of them swings free; a part at 0 breaks: glass shatters, a critical part
// destroys the vehicle, any other leaves as a debris object that flies off, lies for a while and
// fades. A tread breaks into chunks of 2 to 6 segments along the track. Hits that arrive while the
// physics world steps wait in a queue of 128 and are resolved after the step. The queue is used
// from the main thread only: the physics step runs there.

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class constraint_object;
class object;
class vehicle;
struct vehicle_part;
struct weapon_info;

constexpr int VEHICLE_PART_QUEUE_SIZE = 128;
constexpr int VEHICLE_PART_BREAK_PAIRS = 128;
constexpr float VEHICLE_PART_BREAK_IMPULSE_SQ = 100.0f;
constexpr float VEHICLE_PART_SWING_FRACTION = 0.33f;
constexpr uint16_t VEHICLE_PART_REFILL_MAX = 65535;
constexpr int32_t VEHICLE_PART_EXPLODE_SOUND_DELAY_MS = 750;
constexpr int32_t VEHICLE_DEBRIS_DELAY_MIN_MS = 30000;
constexpr int32_t VEHICLE_DEBRIS_DELAY_MAX_MS = 210000;
constexpr int32_t VEHICLE_DEBRIS_FADE_MS = 1000;
constexpr int32_t VEHICLE_DEBRIS_DISINTEGRATE_MS = 2000;
constexpr int VEHICLE_DEBRIS_KEPT_CHANCE = 11;  // in 100, parts of a destroyed vehicle
constexpr int VEHICLE_DEBRIS_FIRE_CHANCE = 34;  // in 100
constexpr float VEHICLE_DEBRIS_HEAVY_MASS = 2.5f;
constexpr float VEHICLE_TREAD_CHUNK_CHANCE = 0.85f;
constexpr float VEHICLE_TREAD_CHUNK_MASS = 60.0f;
constexpr int VEHICLE_TREAD_TEMPLATE = 6;
constexpr int VEHICLE_TREAD_POINT_SETS = 4;

// A pair the flush reports: the vehicle whose part was hit, the vehicle that dealt the hit, and
// whether the part broke.
struct vehicle_part_break_pair {
  object_handle v = OBJECT_HANDLE_NONE;
  object_handle attacker = OBJECT_HANDLE_NONE;
  uint8_t broke = 0;
};

// A part near a hit takes `amount` (negative heals); false while the world steps (the hit waits)
// or when nothing broke or came loose.
bool vehicle_part_apply_damage(vehicle_part* part, const vector3* impulse, vehicle* v, object* attacker, int32_t amount,
                               int kind, const vector3* position, const vector3* normal, const weapon_info* weapon);
bool vehicle_part_check_break(vehicle_part* part, vehicle* v, int kind, const vector3* impulse, const vector3* position,
                              const vector3* normal, const weapon_info* weapon);
// Resolves the queued hits in order and empties the queue; the pairs go to `out` (may be null).
void vehicle_part_damage_flush(vehicle_part_break_pair* out, int* out_count);
int vehicle_part_queue_count();
// False only when the part survives with 1 hit point.
bool vehicle_part_break_off(vehicle* v, vehicle_part* part, int kind, const vector3* impulse, const vector3* position,
                            const vector3* normal, const weapon_info* weapon);
void vehicle_part_shatter(vehicle_part* part, vehicle* v, const vector3* normal);
void vehicle_part_shatter_descendants(vehicle_part* part, vehicle* v, const vector3* normal);
void vehicle_part_detach(vehicle* v, vehicle_part* part, bool with_impact_sound, int32_t impact_sound_delay, int kind,
                         bool make_fire, bool disintegrate);

// A constraint's pivot this near a part's box (squared, m²) holds on to that part.
constexpr float VEHICLE_CONSTRAINT_PIVOT_REACH_SQ = 0.01f;
// The part that a constraint linked to the vehicle holds on to (-1: the chassis or none) and
// whether the vehicle is its host end. A part with a body of its own is named by the constraint's
// body index; on the chassis body it is the attached part whose box holds the pivot.
int vehicle_constraint_part(vehicle* v, const constraint_object* c, bool* host_side);

// What the part code did since the start (the demo's exit line and the tests).
struct vehicle_part_counts {
  int detached = 0;
  int shattered = 0;
  int tread_chunks = 0;
  int debris_made = 0;
  int swinging = 0;
};
const vehicle_part_counts& vehicle_part_counts_get();
// The exit summary's line of what broke off the vehicles, and how many of the debris pieces (all
// debris, `debris_left`) are still in the world; only when something broke off.
void vehicle_parts_exit_line(int debris_left);
void vehicle_part_counts_clear();
