#pragma once
// What impacts, hits and burning ask of the subsystems above the characters: weapon rows, blood
// and impact effects, the camera and the hud, vehicles, activities and the AI. The game installs
// what exists; each default is the neutral answer (and records what it was asked where a test
// needs to see it).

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
  // MINIMAL: the weapons' shot trace: no shot passes through (false) until they install it.
  bool (*shot_passes_through)(const vector3& start, const vector3& end, object* attacker);
  // ---- effects ----
  // The blood spray of a kind on a human at a point; the named blood decal from a point along a
  // direction. The defaults count the requests.
  void (*blood_effect)(human* h, const vector3& position, int kind);
  void (*blood_decal)(human* h, const char* decal, const vector3& position, const vector3& direction);
  // An impact effect at a contact. MINIMAL: counted by default.
  void (*impact_effect)(const vector3& position, const vector3& normal);
  // The vehicle-hit sound (intensity 0.33..1).
  void (*vehicle_hit_sound)(human* h, const vector3& position, float intensity, bool run_over);
  // ---- camera and hud ----
  // MINIMAL: the camera's shake by name and the hud's hit indicator; the defaults count.
  void (*camera_shake)(const char* name, float intensity);
  void (*hud_hit_indicator_add)(const vector3& direction, float strength);
  // The camera's target (the local player by default).
  object* (*camera_target)();
  // The right vector of the main camera (x by default).
  vector3 (*camera_right)();
  // ---- vehicles ----
  // MINIMAL: the vehicle's body velocity (none), the wheel's contact below its frame (never), the
  // last driver (the current one), whether it is the running activity's vehicle or counts for
  // activity scoring (no), its class and armour and its no-push flag (0 and no).
  vector3 (*vehicle_velocity)(object* vehicle);
  bool (*vehicle_wheel_contact_low)(object* vehicle, int wheel);
  bool (*vehicle_has_wheels)(object* vehicle);
  object_handle (*vehicle_last_driver)(object* vehicle);
  bool (*vehicle_is_activity_vehicle)(object* vehicle);
  bool (*activity_relevant_object)(object* vehicle);
  int (*vehicle_class)(object* vehicle);
  bool (*vehicle_armored)(object* vehicle);
  bool (*vehicle_no_push)(object* vehicle);
  // ---- cover, turrets and seats ----
  // MINIMAL: the cover subsystem gives the cover normal of a player in cover that does not peek
  // out; the default knows no cover (false).
  bool (*cover_normal)(const human* h, vector3* out);
  // The turret an item is mounted on (none by default; the game installs the weapons' walk up the
  // item's parents). MINIMAL: a vehicle's seat count (1).
  object* (*item_turret)(object* item);
  int (*vehicle_seat_count)(object* vehicle);
  // ---- the AI ----
  // MINIMAL: no npc is escorted by the player, none is in its melee block or terrorize action or
  // an AI hold; the AI is not told of reactions, bumps or burning; its knock-down reaction is the
  // explosion push and its flinch the hit reaction.
  bool (*npc_is_escorted_by_player)(const human* h);
  bool (*npc_in_melee_block_action)(const human* h);
  bool (*npc_terrorizing)(const human* h);
  void (*npc_ai_on_hit_reaction)(human* h);
  void (*npc_ai_hear_bump)(human* npc, human* player);
  void (*npc_ai_mark_burning)(human* h);
  void (*npc_ai_knock_down)(human* h, const vector3& impulse, const vector3& spin, bool always_ragdoll);
  void (*npc_ai_flinch)(human* h, const vector3& direction, float damage);
  // ---- the player's upgrades ----
  // The factor on an explosion's radii when a player caused it: the explosion-radius value of the
  // player's current upgrade level. MINIMAL: no upgrade row carries an explosion radius (1.0).
  float (*player_explosion_radius_scale)(const human* attacker);
};
human_hit_hooks& human_hit_hooks_get();
void human_hit_hooks_reset();

// What the defaults recorded.
struct human_hit_calls {
  int blood_effects = 0;
  int blood_decals = 0;
  int impact_effects = 0;
  int vehicle_hit_sounds = 0;
  int camera_shakes = 0;
  const char* last_shake = nullptr;
  int hit_indicators = 0;
  float last_indicator_strength = 0.0f;
  int ai_knock_downs = 0;
  int ai_flinches = 0;
};
human_hit_calls& human_hit_calls_get();
