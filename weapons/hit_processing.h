#pragma once
// Hit processing: every hit of a fired round goes through weapon_process_hit, nearest first: the
// damage from the weapon's damage scaling and the distance, the reduced damage of rapid hits on a
// player, the impact effects and decals, the nano rifle's special hits, the weapon's explosion at
// the hit point and the target's own take-bullet-hit. Also the two stimuli weapons raise for the
// AI: a firearm was fired, a round struck something.
//
// What lies above the weapons (effects, decals, vehicles, sounds, the stimulus queue,
// multiplayer) is reached through hit_processing_hooks, which the game installs.

#include <cstddef>
#include <cstdint>

#include "base/matrix.h"
#include "characters/stimuli.h"
#include "weapons/shot_record.h"
#include "world/object_handle.h"

class object;
struct weapon_info;

// Damage categories: index into the four damage values of a damage-scaling group.
constexpr int WEAPON_DAMAGE_NPC = 0;
constexpr int WEAPON_DAMAGE_PLAYER = 1;
constexpr int WEAPON_DAMAGE_VEHICLE = 2;
constexpr int WEAPON_DAMAGE_PLAYER_VEHICLE = 3;

// Players whose recovery windows are kept at once (one per player of a match).
constexpr int HIT_RECOVERY_SLOTS = 16;
// The sequential-damage window is shortened by this for a player with reduced recovery.
constexpr float HIT_REDUCED_RECOVERY_SCALE = 0.75f;
// How long a shield the nano rifle disintegrates takes to go.
constexpr int32_t NANO_SHIELD_FADE_MS = 2500;

struct hit_processing_hooks {
  // Whether a multiplayer match runs (and whether this machine is its host). Defaults: false.
  bool (*multiplayer)();
  bool (*multiplayer_host)();
  // The player's reduced-recovery flag: nothing sets it, so the default answers false.
  bool (*reduced_recovery)(object* player);
  // An effect of the effect-table row at a point; its handle or -1. Installed by the game from
  // the effects; the default makes none.
  int32_t (*effect_create)(int32_t effect, const vector3& point, const matrix33& orientation, object_handle owner,
                           float strength);
  // The standard impact effect of a hit (world/level/impact_effects.h by default).
  int32_t (*impact_effect)(object* target, const shot_record& hit, float damage);
  // The bullet-hole decal of a hit; its handle or -1. Installed by the game from the effects'
  // decals; the default places none.
  int32_t (*bullet_decal)(const shot_record& hit, object* target, object* shooter, float damage);
  // A one-shot sound at a point. Installed by the game from the audio; the default plays none.
  void (*sound_play)(int32_t sound, const vector3& point);
  // A vehicle's take-bullet-hit (the vehicles'); the default applies nothing.
  bool (*vehicle_take_bullet_hit)(object* vehicle, object* shooter, float damage, const shot_record& hit);
  // A character's take-bullet-hit (the characters' hit code); the default hands the damage to the
  // humans' damage code.
  bool (*character_take_bullet_hit)(object* character, object* shooter, float damage, const shot_record& hit);
  // A nano-rifle hit disintegrates a shield item (its owner drops it, it fades and goes, the
  // "reconstructor_shards" material effect runs on it); the game installs the items' one, the
  // default does nothing.
  void (*shield_disintegrate)(object* shield, const vector3& point);
  // The single-player factor of nano-rifle damage dealt by a player.
  // No upgrade row is the nano-rifle's, so the default answers 1.
  float (*player_nano_rifle_factor)();
  // Queues a stimulus of `size` bytes (its class's own) on the characters' stimulus queue; false
  // when it was dropped. Installed by the game; the default drops it.
  bool (*stimulus_raise)(const npc_sound_info& record, size_t size);
};
hit_processing_hooks& hit_processing_hooks_get();
// Null entries take their defaults.
void hit_processing_hooks_install(const hit_processing_hooks& hooks);
void hit_processing_hooks_reset();

// The target's damage category (WEAPON_DAMAGE_*); null counts as a vehicle.
int weapon_damage_category(object* target);
// The damage of a hit at `distance` metres from the shot's start.
float weapon_info_damage_at_range(object* target, const weapon_info* info, float distance);
// The sequential-damage reduction of a hit on a player (single player, damage above 0), which
// restarts the player's recovery window; other targets keep the damage.
float weapon_sequential_damage(object* target, float damage);
// Forgets every player's recovery window (level start and end, tests).
void weapon_recovery_clear();

// The full processing of one hit. A hit whose object has gone is skipped (no effect, no damage).
void weapon_process_hit(object* shooter, const shot_record& hit);
// Every hit processed since the last clear is counted; the newest HIT_RECORDS_MAX are kept, oldest
// first (null for an index no longer or not yet kept).
constexpr int HIT_RECORDS_MAX = 64;
int weapon_hits_processed();
const shot_record* weapon_hit_processed(int index);
void weapon_hits_clear();
// The impact effects, special hit effect and bullet decal of a hit.
void weapon_hit_effects(object* shooter, const shot_record& hit, float damage);
// The weapon's explosion at the hit point and the target's take-bullet-hit; the target's answer
// (false without a target).
bool weapon_apply_hit(object* shooter, const shot_record& hit, float damage);
// An orientation whose up axis is the normal, turned about it by a random angle in [0, 2 pi).
void weapon_hit_spin_orientation(matrix33* out, const vector3& normal);
// Stores and queues a firearm stimulus; false when the stimulus list has no room.
bool weapon_queue_firearm_stimulus(const npc_sound_info_firearm& stimulus);
// The bullet-strike stimulus of a round that struck at `point`.
bool weapon_queue_bullet_strike_stimulus(object* shooter, const weapon_info* info, const vector3& point);
