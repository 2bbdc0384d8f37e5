#pragma once
// The human's side of using a weapon: pulling and releasing the trigger (the player's raise first,
// a non-player character at once), the fire, reload and equip actions chosen from the human's pose,
// the accuracy cone a shot gets from the shooter's motion and stance, reloading with its refusals,
// holstering and dropping weapons, the weapon queries, and the players' weapon pass that keeps
// automatic fire going after the physics step. The weapon objects themselves are the weapons
// subsystem's: it answers through human_weapon_services.

#include <cstdint>

#include "base/matrix.h"
#include "base/timestamp.h"
#include "characters/human_weapon_state.h"
#include "world/object_handle.h"

class human;
class object;
struct inventory_entry;
struct weapon_info;

// Weapon classes read here ("Weapon_Class").
constexpr int32_t HUMAN_WEAPON_CLASS_LAUNCHER = 1;
constexpr int32_t HUMAN_WEAPON_CLASS_GRINDER = 9;
constexpr int32_t HUMAN_WEAPON_CLASS_ARC_WELDER = 10;
// Trigger types.
constexpr int32_t HUMAN_TRIGGER_SINGLE = 0;
constexpr int32_t HUMAN_TRIGGER_AUTOMATIC = 1;
constexpr int32_t HUMAN_TRIGGER_CHARGE = 2;
// Row flags as the view gives them.
constexpr uint32_t HUMAN_WEAPON_PENETRATING = 0x1;
constexpr uint32_t HUMAN_WEAPON_OBVIOUS = 0x2;
constexpr uint32_t HUMAN_WEAPON_LOOPING_EFFECTS = 0x4;
constexpr uint32_t HUMAN_WEAPON_DONT_DROP_ON_DEATH = 0x8;
constexpr uint32_t HUMAN_WEAPON_ROCKET_SALVO = 0x10;

constexpr int32_t HUMAN_COMBAT_TIMER_MS = 3000;
constexpr int32_t HUMAN_READINESS_MS = 2000;
constexpr int32_t HUMAN_THREAT_MS = 15000;
constexpr int HUMAN_GROUP_RELOAD = 989;
constexpr int HUMAN_GROUP_SCRIPTED_OVERRIDE = 996;
constexpr int HUMAN_ACTION_FACIAL_SHOOT_GROUP = 1021;
constexpr uint32_t HUMAN_FIRE_PLAY_FLAGS = 0x2010;
constexpr uint32_t HUMAN_RELOAD_PLAY_FLAGS = 0x20;

// A weapon object's row values and state as weapon handling reads them.
struct human_weapon_view {
  int32_t weapon_class = -1;
  int32_t ammo_type = -1;
  int32_t trigger_type = HUMAN_TRIGGER_SINGLE;
  uint32_t flags = 0;        // HUMAN_WEAPON_* bits
  float npc_spread[2] = {};  // minimum, maximum
  float player_spread[2] = {};
  float fine_aim_spread[2] = {};
  float run_spread_multiplier = 1.0f;
  int32_t reload_delay_ms = 0;
  object_handle holder = OBJECT_HANDLE_NONE;
  bool trigger_held = false;
  bool charging = false;
  bool reloading = false;
  bool has_aim_tags = false;
  int32_t magazine_rounds = 0;
  int32_t reserve_rounds = 0;
  int32_t magazine_size = 0;
  bool unlimited_ammo = false;
};

// What weapon handling asks of the weapons subsystem and the game. The game installs them; the
// defaults know no weapon object (every weapon query answers false).
struct human_weapon_services {
  bool (*view)(object* weapon, human_weapon_view* out);
  // weapon_can_fire: trigger not already held, no veto, refire delay passed, ready, ammunition.
  bool (*can_fire)(object* weapon);
  void (*press_trigger)(object* weapon);
  // Releases a held trigger: looping effects of an automatic weapon end, the released callback
  // runs, the held bit and the shot counter clear; a grinder stops spinning.
  void (*release_trigger)(object* weapon);
  // Fires one round towards the aim point (zero: along the weapon).
  void (*fire_round)(object* weapon, const vector3& aim_point);
  void (*dry_fire_sound)(object* weapon, bool local_player);
  void (*release_sound)(object* weapon);
  void (*start_looping_effects)(object* weapon);
  void (*reset_refire)(object* weapon);
  void (*begin_reload)(object* weapon, int32_t ms);
  // No reload running, the magazine not full, reserve or unlimited ammunition.
  bool (*reload_test)(object* weapon);
  // Ends the weapon's use (its sounds and effects).
  void (*stop_use)(object* weapon);
  // Whether the game mode allows the human to use the weapon (use kind 3, firing).
  bool (*use_allowed)(human* h, object* weapon, bool backpack_lock);
  // Lays the weapon down in the world: it loses its holder, gets its body back, fade 1, and the
  // pick-up block starts. `place` moves it 0.95 m above the holder first.
  void (*drop)(object* weapon, human* holder, bool place, bool keep);
  // Whether a dropped weapon may be picked up yet.
  bool (*pickup_allowed)(object* weapon);
  // Every weapon object in play.
  int (*weapons_in_play)(object** out, int capacity);
  bool (*is_multiplayer)();
  // The current camera-shake strength (a shaken local player is harder to hit).
  float (*camera_shake_strength)();
  // The grinder's spin for one frame with its trigger pressed or released: true when it may fire
  // now (fully spun up, or a grinder that is not the local player's).
  bool (*grinder_spun_up)(object* weapon, bool pressed);
};
human_weapon_services& human_weapon_services_get();
void human_weapon_services_reset();

// ---- queries on the weapon the human uses ----
bool human_weapon_view_of(const human* h, human_weapon_view* out);
const weapon_info* human_get_weapon_info(const human* h);
bool human_has_weapon_info(const human* h);
bool human_has_melee_weapon(const human* h);
bool human_has_ranged_weapon(const human* h);
bool human_weapon_penetrates(const human* h);
bool human_weapon_is_obvious(const human* h);
bool human_weapon_has_aim_tags(const human* h);
bool human_weapon_is_charging(const human* h, bool secondary);
bool human_ammo_is_ranged(int32_t ammo_type);

// ---- the trigger ----
void human_fire_weapon(human* h);
void human_release_trigger(human* h);
bool human_pull_trigger(human* h, object* weapon);
bool weapon_release_trigger(object* weapon, bool stopping);
// The trigger of the operated turret's secondary weapon, pulled or let go.
void human_fire_turret_secondary(human* h, bool pressed);
void human_stop_using_weapon(human* h, object* weapon);
// Ends the weapon's use (its sounds and effects).
void weapon_stop_use(human* h, object* weapon);
void human_play_fire_action(human* h, object* weapon);

// ---- reload, holster, drop ----
bool human_reload_weapon(object* weapon, human* h, bool animate);
// Ends a running reload: the ammunition comes in when the grenade-ready action passed its marker.
void human_end_reload(human* h);
void human_holster_weapon(human* h);
void human_drop_weapon(human* h);
void human_drop_inventory_weapon(human* h, inventory_entry* entry);

// ---- spread and actions ----
// The shot's cone for the weapon's values: `min` the spread, `max` the pair's maximum.
void human_get_spread(human* shooter, float* min, float* max, const human_weapon_view& weapon);
int human_choose_fire_action(human* h, int modifier);
int human_choose_reload_action(human* h, int modifier);
int human_choose_equip_action(human* h);
const char* human_melee_attack_name(const human* h, int index);

// ---- the pass ----
void players_weapon_pass(float frame_time);
