#pragma once
// What impacts, hits and burning ask of the subsystems above the characters: weapon rows, blood
// and impact effects, the camera, cover and turrets. The game installs what exists; each default
// is the neutral answer (and records what it was asked where a test needs to see it). The
// vehicles, activities, AI, HUD and audio answer through their services tables; the characters'
// stand-ins for some of them record here too (human_hit_calls).

#include <cstdint>

#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
struct weapon_info;

struct human_hit_hooks {
  // ---- weapon rows ----
  // "Headshot_Multiplier" (1 without a row) and "Ragdoll_Chance" (0..100, 0 without a row).
  float (*weapon_headshot_multiplier)(const weapon_info* weapon);
  float (*weapon_ragdoll_chance)(const weapon_info* weapon);
  bool (*weapon_is_nano_rifle)(const weapon_info* weapon);
  // The row "nano_rifle" and its damage value (null and 0 without one).
  const weapon_info* (*nano_rifle)();
  float (*weapon_damage)(const weapon_info* weapon);
  // The weapon's player-hit camera shake, null for none.
  const char* (*weapon_player_hit_shake)(const weapon_info* weapon);
  // The shot traced again from the hit to its end meets something that is not a human (the
  // weapons' trace); by default no shot passes through (false).
  bool (*shot_passes_through)(const vector3& start, const vector3& end, object* attacker);
  // ---- effects ----
  // The blood spray of a kind on a human at a point; the named blood decal from a point along a
  // direction. The defaults count the requests.
  void (*blood_effect)(human* h, const vector3& position, int kind);
  void (*blood_decal)(human* h, const char* decal, const vector3& position, const vector3& direction);
  // An impact effect at a contact. No row names the effect of a vehicle-struck human's contact, so
  // the default only counts it.
  void (*impact_effect)(const vector3& position, const vector3& normal);
  // ---- the camera ----
  // The camera's shake by name; the default counts.
  void (*camera_shake)(const char* name, float intensity);
  // The camera's target (the local player by default).
  object* (*camera_target)();
  // The right vector of the main camera (x by default).
  vector3 (*camera_right)();
  // ---- cover and turrets ----
  // The player cover gives the cover normal of a player in cover that does not peek
  // out; the default knows no cover (false).
  bool (*cover_normal)(const human* h, vector3* out);
  // The turret an item is mounted on (none by default; the game installs the weapons' walk up the
  // item's parents).
  object* (*item_turret)(object* item);
  // ---- the player's upgrades ----
  // The factor on an explosion's radii when a player caused it: the explosion-radius value of the
  // player's current upgrade level.
  // No upgrade row carries an explosion radius, so the default answers 1.0.
  float (*player_explosion_radius_scale)(const human* attacker);
};
human_hit_hooks& human_hit_hooks_get();
void human_hit_hooks_reset();

// What the defaults recorded.
struct human_hit_calls {
  int blood_effects = 0;
  int blood_decals = 0;
  int impact_effects = 0;
  int camera_shakes = 0;
  const char* last_shake = nullptr;
  int ai_knock_downs = 0;
  int ai_flinches = 0;
};
human_hit_calls& human_hit_calls_get();
