#pragma once
// The "weapon" world class (object type 1, subtype 7): every gun, launcher, thrown explosive and
// tool that exists in the world, in an inventory, on a turret or lying on the ground. A weapon is
// an item that points to one row of the weapon table and keeps the per-instance state: rounds,
// the refire credit, heat, spread, trigger state, timers, effect and sound handles and its last
// shot. Weapons come from a pool of 256 that the game installs on the class's row of the world's
// registration.
//
// The hits that set off a carried explosive (weapons/utility_weapons.h) are
// weapons/weapon_object.cpp; the ammunition rule of a turret's guns reads the turret's record
// (weapons/turret_state.h).

#include <cstdint>

#include "base/timestamp.h"
#include "weapons/item.h"
#include "weapons/shot_record.h"
#include "world/weapon_records.h"

struct weapon_info;

constexpr int WEAPON_POOL_SIZE = 256;
constexpr uint8_t OBJECT_SUBTYPE_WEAPON = 7;
constexpr int WEAPON_HOOKS = 5;
constexpr int WEAPON_MATERIAL_EFFECTS = 4;
constexpr int WEAPON_ATTACHMENTS = 3;
constexpr float WEAPON_SHEEN_DISTANCE = 12.0f;
constexpr float WEAPON_FLASH_LEVEL = 1.8f;
constexpr int32_t WEAPON_SMOKE_DELAY_MS = 200;

// `state_flags`.
constexpr uint8_t WEAPON_SHOT_RECORDED = 1u << 0;
constexpr uint8_t WEAPON_TRIGGER_HELD = 1u << 1;
constexpr uint8_t WEAPON_CHAINED = 1u << 2;
constexpr uint8_t WEAPON_BUSY = 1u << 3;
constexpr uint8_t WEAPON_TRIGGER_WAS_HELD = 1u << 4;
constexpr uint8_t WEAPON_SHEEN_APPLIED = 1u << 6;

// The holder's controller callbacks, each called with (hook number, weapon, argument).
enum weapon_hook_id : int {
  WEAPON_HOOK_TRIGGER_PULLED,
  WEAPON_HOOK_TRIGGER_RELEASED,
  WEAPON_HOOK_REFIRE_VETO,
  WEAPON_HOOK_FIRE_VETO,
  WEAPON_HOOK_ROUND_FIRED
};
class weapon;
// Hooks 2 and 3 veto when they answer true; the others' answers are ignored.
using weapon_hook_fn = bool (*)(int hook, weapon* w, void* argument);
struct weapon_hook {
  weapon_hook_fn fn = nullptr;
  void* argument = nullptr;
};

// Tags looked up at stream-in.
enum weapon_tag_id : int {
  WEAPON_TAG_HANDLE,
  WEAPON_TAG_SECONDARY_HANDLE,
  WEAPON_TAG_DESTRUCTION,
  WEAPON_TAG_DESTRUCTION2,
  WEAPON_TAG_MUZZLE_FLASH,
  WEAPON_TAG_BLOOD,
  WEAPON_TAG_COUNT
};

// One arc of the arc welder: where it ends, the direction there, what it struck (a character,
// vehicle, mover or surface) and its priority (0: no arc).
constexpr int WEAPON_ARCS = 3;
struct weapon_arc {
  vector3 end_point;
  vector3 end_normal;
  object_handle target = OBJECT_HANDLE_NONE;
  int32_t part = -1;
  int32_t priority = 0;
};

class weapon : public item {
 public:
  weapon();

  const char* get_class_name() override { return "weapon"; }
  bool serialize_prop_block(prop_block* block, bool read) override;
  bool stream_in_out(bool in) override;
  void detach_all() override;
  bool is_owned() const override;
  // A bullet sets off a carried explosive; any other weapon takes the hit as an item.
  bool take_bullet_hit(float damage, const vector3& point, const vector3& impulse, object_handle attacker) override;
  // A melee strike as an item's; a sledgehammer's strike also sets off a carried explosive.
  bool take_melee_hit(float damage, const vector3& point, const vector3& force, object_handle attacker,
                      const weapon_info* striker) override;
  // Asks the audio library to have the weapon's sounds ready: called when a character takes the
  // weapon into use and when it mounts a turret.
  void prepare_sounds();

  const weapon_info* winfo = nullptr;
  object_handle turret = OBJECT_HANDLE_NONE;
  timestamp stimulus_timer;
  timestamp strike_timer;
  timestamp hold_timer;
  timestamp charge_timer;
  int32_t charge_count = 0;
  int32_t material_effects[WEAPON_MATERIAL_EFFECTS] = {-1, -1, -1, -1};
  int32_t material_effect_id = -1;
  object_handle material_child = OBJECT_HANDLE_NONE;
  int32_t material_child_effect = -1;
  uint8_t state_flags = 0;
  weapon_hook hooks[WEAPON_HOOKS];
  shot_record shot;
  int32_t magazine_rounds = 0;
  int32_t reserve_rounds = 0;
  float spread = 0.0f;
  uint8_t tracer_counter = 0;
  float refire_accumulator = 0.0f;
  float heat = 0.0f;
  uint8_t overheated = 0;
  object_handle overheat_effect = OBJECT_HANDLE_NONE;
  timestamp reload_timer;
  timestamp last_fired;
  float flash_level = 0.0f;
  object_handle muzzle_flash = OBJECT_HANDLE_NONE;
  object_handle muzzle_smoke = OBJECT_HANDLE_NONE;
  timestamp smoke_timer;
  int32_t tags[WEAPON_TAG_COUNT] = {-1, -1, -1, -1, -1, -1};
  int32_t shots_fired = 0;
  int32_t loop_sound = -1;
  int32_t sound_instance = -1;
  int32_t npc_sound_index = -1;
  object_handle tool_effect = OBJECT_HANDLE_NONE;
  object_handle tool_effect_2 = OBJECT_HANDLE_NONE;
  object_handle attachments[WEAPON_ATTACHMENTS] = {OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE, OBJECT_HANDLE_NONE};
  int attachment_count = 0;
  vector3 smoke_last_position;
  // The arc welder's arcs and hit-loop timer; the grinder's charge and glow (0..1).
  weapon_arc arcs[WEAPON_ARCS];
  timestamp hit_loop_timer;
  float charge = 0.0f;
  float glow = 0.0f;

 protected:
  // A block that names no item row takes the weapon row's item.
  const item_info* creation_row(const prop_block* block) override;

 private:
  bool read_weapon_props(prop_block* block);
  bool write_weapon_props(prop_block* block);
  void reset_state();
};

// The weapon of an object (type 1, subtype 7), or null; the weapon a handle names, or null.
weapon* weapon_from_object(object* obj);
weapon* weapon_from_handle(object_handle handle);
// The weapon info of the weapon a handle names (the world's look-up of weapon records); null for
// any other handle.
const weapon_info_record* weapon_info_of_handle(uint32_t handle);

// Puts the weapon pool on the "weapon" row of the world's classes (before the registration).
bool weapon_class_install();
int weapons_used();
// Every live weapon, in pool order (null entries skipped by the callers).
weapon* const* weapons_live();

// A creation block: the transform, "wep_info" (the row's index) and "item_info" (the row's item).
bool weapon_create_props_init(prop_block* block, const vector3& position, const matrix33& orientation,
                              const weapon_info* row);

// ---- queries ----
int weapon_get_magazine_size(const weapon* w);
int weapon_get_max_rounds(const weapon* w);
bool weapon_uses_ammo(const weapon* w);
bool weapon_ammo_is_free(const weapon* w);
bool weapon_has_unlimited_ammo(const weapon* w);
bool weapon_has_ammo(const weapon* w);
// Whether the row fires from a muzzle: bullets, projectiles, electricity, repair, blanks or flame.
bool weapon_info_is_ranged(const weapon_info* info);
// The muzzle-flash tag's world transform while streamed in, else the weapon's own; false for ammo
// types without a muzzle (thrown, melee).
bool weapon_get_muzzle_transform(weapon* w, vector3* position, matrix33* orientation);
int weapon_range_band(const weapon* w, float distance);
float weapon_holder_refire_delay(const weapon* w);
bool weapon_hold_active(weapon* w);
bool weapon_refire_ready(weapon* w);
bool weapon_can_fire(weapon* w);
int32_t weapon_time_since_fired(const weapon* w);
bool weapon_idle_since_fire(const weapon* w);
void weapon_get_spread_range(const weapon* w, float* minimum, float* maximum);
bool weapon_is_reloading(const weapon* w);

// ---- ammunition and reload ----
void weapon_set_clip_ammo(weapon* w, int32_t rounds);
void weapon_set_reserve_ammo(weapon* w, int32_t rounds);
// Loads the weapon's maximum rounds: a full magazine and the reserve up to the maximum rounds.
void weapon_fill_rounds(weapon* w);
// The rounds the reserve and the magazine can still take (0 when full).
int32_t weapon_reserve_room(const weapon* w);
int32_t weapon_magazine_room(const weapon* w);
// Adds rounds to the reserve up to its room, the rest to the magazine; an empty magazine of the
// "thermobaric_rockets" launcher first shows its loaded rockets. The rounds taken.
int32_t weapon_add_rounds(weapon* w, int32_t rounds);
// The launcher's loaded rockets: every prop of type 1 of its item row made as an item attached at
// the rocket tag; the count made (0 for any other weapon).
constexpr const char* THERMOBARIC_ROCKETS = "thermobaric_rockets";
constexpr const char* THERMOBARIC_TAG = "therm_rocket_projectile_bone";
constexpr uint32_t THERMOBARIC_PROP_FLAGS = 0x6006;
int weapon_show_loaded_rockets(weapon* w);
void weapon_begin_reload(weapon* w, int32_t duration_ms);
void weapon_finish_reload(weapon* w);
// `random_factor` is the draw in 0.5..1.5 (weapon_scale_dropped_ammo draws it), `ammo_factor` the
// difficulty's ammunition factor.
void weapon_scale_dropped_ammo_with(weapon* w, float random_factor, float ammo_factor);
void weapon_scale_dropped_ammo(weapon* w);

// ---- effects and sounds ----
void weapon_set_heat(weapon* w, float level);
bool weapon_muzzle_flash_visible(const weapon* w);
void weapon_stop_effects(weapon* w);
void weapon_apply_material_effect(weapon* w, int row);
void weapon_update_sheen(weapon* w);
void weapon_propagate_material_effect(weapon* w);
int weapon_pick_npc_fire_sound(weapon* w, int group);
void weapon_stop_muzzle_smoke(weapon* w);
void weapon_stop_looping_effects(weapon* w, bool force);
// Starts the fire loop of a drawn weapon with looping effects (its held fire sound and lasting
// muzzle flash) unless it runs already; weapon_stop_looping_effects ends it.
void weapon_start_looping_effects(weapon* w);
// The row's "No_Ammo_Sound" at the weapon: an empty weapon's click, the player's refused throw.
void weapon_play_no_ammo_sound(const weapon* w);
void weapon_fire_effects(weapon* w);
// The local player's recoil and scope sway after a round: the camera pitch rises by `fraction`
// (0.07..0.13) of the kick, half of it unless the zoom mode is 0 or 1.
void weapon_player_recoil(weapon* w, float fraction);
// The scope sway timer, restarted at 1200 ms by each scoped round while the option is on.
constexpr int32_t WEAPON_SCOPE_SWAY_MS = 1200;
timestamp& weapon_scope_sway_timer();
// The animation actions of a weapon and of its holder's reload.
constexpr int WEAPON_ACTION_FIRE = 409;
constexpr int WEAPON_ACTION_RELOAD = 522;
constexpr int WEAPON_ACTION_HOLDER_RELOAD = 989;
// The action groups the weapon's own fire and reload play in (the holder's groups of the same).
constexpr int WEAPON_GROUP_FIRE = 988;
constexpr int WEAPON_GROUP_RELOAD = 989;
// The sound flag asking the audio library to prepare a sound instead of playing it.
constexpr uint32_t WEAPON_SOUND_PREPARE = 256;

// ---- per-frame passes ----
void weapon_pre_update(weapon* w, float frame_time);
void weapon_update(weapon* w, float frame_time);
void weapons_pre_update_pass(float frame_time);
void weapons_update_pass(float frame_time);

// Whether a multiplayer match's restriction word keeps the weapon row out of the world (a bit per
// unique id; ids without a bit are never restricted); the bit of a unique id, -1 none.
int weapon_restriction_bit(int unique_id);
bool weapon_restricted(const weapon_info* row, uint16_t restriction_word);

// Plays the weapon's fire (409) or reload (522) action on its own animation controller (rows with a
// character mesh) at the rate given; false without a controller or when the action does not play.
bool weapon_controller_play(anim_controller* c, int action, float rate);

// What weapons ask of the subsystems above them. Every entry has a default.
struct weapon_services_table {
  // The local player, a holder's kind and its spread ranges (the characters'); by default there is
  // no local player and every holder takes the row's spread range.
  object_handle (*local_player)();
  bool (*is_player)(object* obj);
  bool (*holder_spread_range)(object* holder, const weapon_info* row, float* minimum, float* maximum);
  // The difficulty's spread multiplier for holders that are not friendly to the local player (1).
  float (*hostile_spread_factor)(object* holder);
  // Whether the local player looks through a scope (zoom mode 3); no by default.
  bool (*player_in_scope)();
  // Whether the zone around a point is loaded (yes by default).
  bool (*zone_loaded)(const vector3& position);
  // Effect objects by effect-table row (none by default): created on the host at its tag.
  object_handle (*effect_create)(object_handle host, int row, int tag, bool looping);
  void (*effect_stop)(object_handle effect);
  void (*effect_set_param)(object_handle effect, int index, float value);
  void (*effect_detach)(object_handle effect);
  // Material effects on the weapon's render instance (the items' service by default).
  int32_t (*material_effect_add)(const void* instance, int row, int32_t duration_ms, uint32_t flags);
  void (*material_effect_remove)(int32_t handle);
  // The firearm stimulus (holder, weapon row) for the AI; dropped by default.
  void (*firearm_stimulus)(object_handle holder, const weapon_info* row);
  // Whether a match runs and its restriction word (the multiplayer layer's); by default no match.
  bool (*is_multiplayer)();
  // Ammunition settings of the game flow: the unlimited-ammunition setting (single player's cheat,
  // a match's or the party's option), the unlimited reserves, a running activity and the local
  // player's ammunition upgrade of a weapon row; none of them is on by default. The game names no
  // setting that selects unlimited reserves and ties no weapon row to an ammunition upgrade, so
  // those two stay off.
  bool (*unlimited_ammo_setting)();
  bool (*unlimited_reserves)();
  bool (*activity_running)();
  bool (*ammo_upgrade_enabled)(const weapon_info* row);
  // A character flagged for unlimited ammunition (nobody by default; the game asks the player's
  // flag).
  bool (*holder_unlimited_ammo)(object* holder);
  // An animation action on the weapon's own controller at a rate (weapon_controller_play by
  // default); false without one.
  bool (*play_action)(weapon* w, int action, float rate);
  // A player's round: its weapon-use timer restarts; an empty weapon in the scope leaves it.
  void (*player_weapon_used)(object* player, weapon* w);
  // The local player's zoom mode (0 without a player) and the scope sway option.
  // MINIMAL: the front end and menus subsystem: the options menu's scope sway option; off.
  int (*player_zoom_mode)();
};
weapon_services_table& weapon_services_table_get();
void weapon_services_table_reset();
