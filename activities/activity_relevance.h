#pragma once
// What the scored activities count: the objects the player is involved with (two fixed sets of
// handles swapped every 20 s, so a mark lives 20 to 40 s, plus the rules by object type), the
// world's damage, kill, building and explosion notices forwarded to the activities that listen
// (riding shotgun, mayhem, killing spree and area defense, in that order), the score value of
// every world object, and the team test the activities share.
//
// The sets are reached from the main thread and from the damage code running in the physics step:
// one lock guards every read and write of them. A notice raised off the main thread is queued and
// delivered on the main thread at the start of the activities' frame.

#include <cstdint>

#include "base/object_handle.h"

class object;
struct explosion_info;

// A fixed set of handles: 500 buckets over 500 slots with 16-bit links (0xffff ends a chain) and
// a free chain through the slots.
constexpr int HANDLE_SET_SIZE = 500;
constexpr uint16_t HANDLE_SET_END = 0xffff;
struct handle_hash_set {
  uint16_t heads[HANDLE_SET_SIZE];
  uint16_t next[HANDLE_SET_SIZE];
  object_handle handles[HANDLE_SET_SIZE];
  uint16_t free_head = HANDLE_SET_END;
  int32_t count = 0;
};
// Every bucket empty, every slot on the free chain.
void handle_hash_set_clear(handle_hash_set* set);
// The handle's new slot; HANDLE_SET_END when it is there already or no slot is free.
uint16_t handle_hash_set_insert(handle_hash_set* set, object_handle handle);
bool handle_hash_set_contains(const handle_hash_set* set, object_handle handle);

// A mark lasts until the second swap after it; the player's damage of a vehicle counts 40 s; a
// notice of this much damage or more marks both objects when either is relevant.
constexpr int32_t ACTIVITY_RELEVANT_SWAP_MS = 20000;
constexpr int32_t ACTIVITY_VEHICLE_DAMAGE_MS = 40000;
constexpr float ACTIVITY_MARK_DAMAGE = 100.0f;

// False in a match and for no object. The object (or the owner it names) is in either set, or by
// its type: the player himself, an item he owns, a vehicle he sits in or damaged last less than
// 40 s ago, a turret he operates.
bool activity_relevant_object(object* obj);
// Adds the object (its owner when it names one) to the current set; nothing for a zone or a
// living human, and nothing once the set is full (until the next swap).
void activity_mark_relevant(object* obj);
// Marks both objects when either is relevant (a heavy hit between them, a building cut by its cause).
void activity_mark_pair_if_relevant(object* a, object* b);
// Once a frame while the game runs: when the timer has run out, the older set is emptied and
// becomes current, and the timer restarts.
void activity_relevant_cleanup();
// After a world load: both sets empty, the timer at 20 s, the vehicles' damagers forgotten.
void activity_relevant_reset();
// The most handles the current set has held since the last reset of the count (the exit line).
int activity_relevant_peak();
void activity_relevant_peak_clear();

// The last damager of a vehicle, and when (the vehicle rule of the relevance test).
void activity_vehicle_damaged(object_handle vehicle, object_handle attacker);

// The notices. Damage: in single player, damage of 100 or more marks both objects when either is
// relevant; then every listener with clear masks hears on_damage. The others go to every
// unblocked listener. All do nothing in a match.
void activity_notify_damage(object* obj, object* other, float amount, int extra);
void activity_notify_kill(object* victim, object* killer);
void activity_notify_structure_damage(object* building, float amount);
void activity_notify_structure_destroyed(object* piece);
void activity_notify_explosion(const explosion_info* explosion, object* source);
// A hit on a building mover while an activity runs: the running activity hears it as on_damage.
void activity_notify_hit(object* mover, object* attacker, int kind);
// Delivers the notices queued off the main thread, in the order they came; how many.
int activity_notices_deliver();
// How many notices were queued, and dropped because the queue was full, since the last clear.
struct activity_notice_counts {
  int queued = 0;
  int dropped = 0;
};
activity_notice_counts& activity_notice_counts_get();

// The score value of an object (0 in a match, for no object and for other types): a human's and
// a turret's from their tweaks; a building's from its volume (doubled when big or heavy), its
// record's own value when that is not -1, else x4 for a mission objective or by its importance
// class (1: x1.1, 2: x1.5, 3: x2); a loose piece's from its volume; a vehicle's row value.
float activity_object_value(object* obj);
// Registers "Building_cost_per_volume", "Vehicle_cost", "Human_cost" and "Turret_cost".
bool activity_value_tweaks_register();

// Team a is hostile (attitude 0) to team b; always in a match without teams; never for a team
// outside 0..3.
bool teams_are_hostile(int team_a, int team_b);
