#pragma once
// The firing decisions of armed non-player characters. They never fire themselves: they set the
// fire request and the rounds wanted in the current burst on the character's AI record
// (ai_combat_state), and the weapon-use code pulls the trigger while the request stands. Bursts
// follow the weapon's firing pattern at the target's distance relative to the weapon's range.

#include <cstdint>

#include "base/vector.h"

class human;
class npc;
class object;
struct combat_target_info;
struct firing_pattern;
struct npc_ai_info;
struct weapon_info;

constexpr float COMBAT_FRIENDLY_SPACING = 15.0f;  // an ally this close that just opened fire holds us
constexpr int32_t COMBAT_FRIENDLY_ROUNDS = 3;     // ... while it has fired at most this many rounds
constexpr int32_t COMBAT_FRIENDLY_DELAY_MIN_MS = 200;
constexpr int32_t COMBAT_FRIENDLY_DELAY_MAX_MS = 400;
constexpr float COMBAT_MELEE_PLAYER_RANGE = 20.0f;  // a melee-armed player this close doubles the burst
constexpr uint32_t COMBAT_PLAYER_CONTROL_BIT = 0x40;
constexpr int COMBAT_NEAREST_CANDIDATES = 10;
constexpr int32_t COMBAT_SPRINT_MODE = 3;  // a move mode from which the NPC counts as sprinting

// The weapon's firing pattern, null without one (or without a weapon row).
const firing_pattern* combat_weapon_pattern(const weapon_info* info);

// The target's distance as a fraction of the weapon's range, with the pattern's modifiers and the
// ammunition floor. A range of 0 never divides (1.0), nor does a magazine size of 0 (ammunition
// fraction 1.0).
float combat_firing_range_fraction(object* weapon, human* owner, float distance, human* target,
                                   const firing_pattern* pattern, bool use_modifiers);

// Continues the running burst (true) until it reaches its size, or draws a new one and sets the fire
// request. A weapon without a pattern fires bursts of one round.
bool combat_start_burst(const firing_pattern* pattern, object* weapon, npc* owner, float range_fraction,
                        bool secondary);
// The pause after a burst in milliseconds: drawn from the pattern at the fraction, or the weapon
// row's NPC refire delay without a pattern.
int32_t combat_burst_interval(const firing_pattern* pattern, const weapon_info* info, float range_fraction);

// Decides and requests fire at the record's target; true when a burst was started or continues.
bool combat_try_fire(combat_target_info& info, bool check_line_of_fire);
// The same decision against a point, with no modifiers.
bool combat_try_fire_at_point(npc* owner, const vector3& point);
// Whether the target lies within the weapon's range, must be engaged at any range, or the owner
// fights on the VIZ's side while the alert level is 2 or more.
bool combat_target_worth_engaging(const combat_target_info& info);

// The nearest npc within 15 of the owner (the first found on a tie) among 10 candidates that could
// pair with it for covering fire.
npc* combat_find_nearest_npc(npc* owner);
// Shoots at the owner's target while doing something else: true when fire was requested. A target
// not worth a shot is watched (`keep_alert`) or the NPC goes back to scanning; no burst then.
bool combat_engage_target(npc* owner, bool keep_alert);

// The NPC this one gives covering fire to, while the link holds; else null.
npc* ai_covering_fire_partner(const npc_ai_info* info);
// Ends the burst: no rounds wanted and no fire request.
void combat_stop_fire(npc_ai_info* info);

// Starts the owner's reload when its firearm needs one: true when there is nothing to reload
// (no weapon, not a firearm, a full magazine or nothing to load), false while a reload is starting
// or running (this call started it, or a reload, a fire or reload action or a busy pose holds it).
bool combat_start_reload(npc* owner);

// ---- mounted weapons (turrets, also on vehicles) ----
constexpr float MOUNT_SWEEP_BEHIND = 1.0f;   // the sweep starts this far behind the muzzle
constexpr float MOUNT_SWEEP_MARGIN = 1.25f;  // beyond the blast's knockdown radius
constexpr float MOUNT_LINE_RADIUS = 0.1f;
constexpr float CONVOY_BOX_SCALE = 1.21f;  // of half a convoy vehicle's horizontal box diagonal

// Fires the weapon of a turret the owner operates at the target (or at the turret's aim point):
// the secondary weapon when asked and present. A convoy member holds fire when the target is out
// of its line of fire or a convoy vehicle stands in the shot; a weapon that can damage structures
// holds fire while its blast would catch something near the muzzle.
bool combat_try_fire_mounted_weapon(npc* owner, object* mount, human* target, bool secondary);
bool combat_try_fire_mounted_weapon_at_point(npc* owner, object* mount, const vector3& point, bool secondary);
// A sphere of `radius` swept from 1.0 behind the mount weapon's muzzle to its blast's knockdown
// radius plus 1.25 ahead meets nothing but the owner, its vehicle and riders and the mount; false
// for a weapon without an explosion.
bool combat_line_of_fire_clear(npc* owner, object* mount, float radius);
// The target (or the box of the vehicle it rides) lies within the mount weapon's blast reach.
bool combat_target_in_blast_zone(object* mount, human* target);
// Another convoy member's vehicle lies within its blast-widened radius of the shot from the mount.
bool combat_convoy_vehicle_in_line_of_fire(npc* owner, object* mount, object* convoy, human* target);
