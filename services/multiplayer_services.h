#pragma once
// Every question the rest of the game asks of multiplayer: its networking, lobby, modes and shell: one table, filled by
// that subsystem and installed by the game in one place. Each slot has a default that stands in until the subsystem
// lands. The parameters are base types, handles and records declared here only, so any folder above the base library
// may include this header.

#include <cstdint>

#include "base/object_handle.h"
#include "base/vector.h"

class automobile;
struct destruction_request;
class human;
class item;
class object;
class object_mover;
class player;
class projectile;
struct shot_record;
class vehicle;
class walker;
class weapon;
struct weapon_info;
class zvk_mover;
struct destruction_frame_lists;
struct explosion_info;
struct matrix33;

// The match options regeneration reads (the defaults: no match).
struct human_regen_match_options {
  float percentage = 100.0f;
  float team_factor = 1.0f;          // match kind 2
  float close_call_fraction = 0.0f;  // below this start fraction a heal counts as a close call
  bool records_close_calls = false;
  int32_t event_interval_ms = 0;
  bool long_headers = false;
};

struct multiplayer_services {
  // ---- asked by the AI ----
  // MINIMAL: the multiplayer networking subsystem: the multiplayer session; no session simulates
  // non-player characters (false), so in a match their AI does not run.
  bool (*session_npc_flag)();
  // ---- asked by the camera and controls ----
  // The match flow's state; 2 (the match runs) by default.
  int (*match_state)();
  // Whether the match stalls (the match layer's; by default none does).
  // MINIMAL: the multiplayer networking subsystem: no match locks the camera or puts the local
  // player in team 3.
  bool (*match_stalled)();
  bool (*multi_camera_locked)();
  bool (*multi_local_team3)();
  // A living player of the local player's team (any living player without a local player).
  bool (*watchable)(object_handle handle);
  // The match's round robin over the living players of the local player's team; with none, the
  // remembered player or the local player (the local player by default).
  object_handle (*next_teammate)();
  object_handle (*prev_teammate)();
  // MINIMAL: the multiplayer shell subsystem: a full-screen element that takes the input; none
  // does.
  bool (*hud_modal_active)();
  // MINIMAL: the multiplayer modes subsystem: the backpacks; none is worn, so none locks the
  // controls or the look, forces the run or allows a thrust, and an activation does nothing.
  bool (*backpack_locks_controls)(const player* p);
  bool (*backpack_locks_look)(const player* p);
  bool (*backpack_forces_run)(const player* p);
  bool (*backpack_allows_thrust)(const player* p);
  void (*backpack_activate)(player* p);
  // ---- asked by the characters ----
  // Registers a character for replication on the machine that runs the match.
  void (*character_multi_object_register)(object* obj);
  // A player's network handle (its object handle by default), and a reliable message to every
  // other machine.
  uint32_t (*network_handle)(const player* p);
  void (*send_to_all)(const uint8_t* bytes, int count);
  // A player's damage to itself, reported to the match.
  void (*send_self_damage)(human* h, float damage, int cause);
  // Whether the host refuses the attacker's hits while its connection (or the session) lags.
  bool (*attacker_lagging)(const player* attacker);
  // The mirror of a player's weapon table: a slot added, its ammunition changed, a slot removed,
  // and the replicated weapon slot (the entry's slot, 7 for bare hands).
  void (*multi_inventory_slot_added)(const human* player, int slot);
  void (*multi_inventory_slot_ammo_changed)(const human* player, int slot);
  void (*multi_inventory_slot_removed)(const human* player, int slot);
  void (*multi_weapon_slot_set)(const human* player, int slot);
  // Match state 2 (in play by default), and the match's friendly-fire option.
  bool (*match_in_play)();
  bool (*friendly_fire)();
  // MINIMAL: the multiplayer lobby subsystem: the class records; none is known (false), so the
  // table's own values are the ones tested.
  bool (*multi_class_values)(const char* class_name, int32_t* hit_points, int32_t* knock_down_hits);
  // The default primary weapon row of a match participant's class, null for none.
  const weapon_info* (*multi_class_default_weapon)(uint32_t participant);
  // MINIMAL: the multiplayer lobby subsystem: the handicap; none (1.0).
  float (*multi_rubberband_factor)(int statistic, int multi_id);
  // The speed limit of the online tweak table, for a long fall in a match.
  float (*online_speed_limit)();
  // The match's regeneration options, the factor of the player's team and the player events.
  void (*regen_match_options)(human_regen_match_options* out);
  float (*team_regen_factor)(const player* p);
  void (*player_event_record)(const player* p, int event);
  // Whether the match's mode is played in teams.
  bool (*multi_mode_is_team_mode)();
  // Whether the match's mode lets a player use a weapon row for a use (5: melee); the default,
  // without game modes, restricts nothing.
  bool (*multi_mode_weapon_allowed)(const human* player, const weapon_info* weapon, int use);
  // The same test for a throw; every use is allowed until the modes install it.
  bool (*weapon_use_allowed)(const human* h, const weapon_info* row, int use);
  // The party mode's state (-1: none), and a player killed in the party mode or a match's mode.
  int (*party_mode_state)();
  void (*party_on_player_killed)(human* victim, object* attacker);
  void (*multi_mode_on_player_killed)(player* victim, player* attacker);
  // The experience award for good timing.
  void (*xp_award_good_timing)(player* p);
  // MINIMAL: the multiplayer modes subsystem: the backpacks; nobody wears one, so no ability runs,
  // every factor is 1.0, none has the "rhino" ability, none is told of its owner's death or of a
  // knock-down, none prevents a knock-down.
  bool (*multi_backpack_ability_active)(const human* h);
  float (*backpack_ammo_factor)(const human* h);
  float (*backpack_jump_factor)(const human* h);
  float (*backpack_damage_taken_factor)(const player* p);
  float (*backpack_direct_damage_factor)(const player* p);
  bool (*backpack_has_rhino)(const player* p);
  void (*backpack_on_owner_killed)(player* p);
  void (*backpack_knock_down)(human* h);
  bool (*backpack_prevents_knock_down)(const human* h);
  // The worn backpack's notice that the player's weapon changed.
  void (*backpack_weapon_changed)(const human* player);
  // A player's weapon use (a throw) told to the party mode and the worn backpack.
  // MINIMAL: the multiplayer modes subsystem: the party mode and the backpacks; nobody is told.
  void (*weapon_used)(const human* player, const weapon_info* row);
  // ---- asked by destruction ----
  // The object is flagged for removal on every machine before it is destroyed.
  void (*network_removal)(object* obj);
  // A network client's removal count for a building from the received frame.
  int (*received_removals)(zvk_mover* building);
  // The spectator camera hears of an explosion in a match.
  void (*spectator_note)(const vector3& position, float knockdown_radius);
  // The active game mode's mover-removal hook.
  void (*game_mode_removed)(object_mover* mover);
  // A handled request is reported to the other machines.
  void (*report)(const destruction_request& request);
  // Networked match: the vehicle passes the contact test (its root's owner byte 1 and its property
  // 5 between 4 and 24); one that does not makes no damage unless the match allows vehicle damage.
  bool (*vehicle_contact_ok)(object* vehicle);
  // ---- asked by the effects ----
  // The multiplayer backpack's area-damage factor of the owner (1 without one).
  float (*backpack_factor)(object* owner);
  // ---- asked by the vehicles ----
  // Registers the object with the match's replication in the class given.
  void (*automobile_multi_object_register)(object* obj, int replication_class);
  // The match's per-frame step of an automobile, whether its driver is a remote player, and the
  // driver's replicated input applied through the setters.
  void (*multi_step)(automobile* car);
  bool (*multi_driver_is_remote)(automobile* car);
  void (*multi_apply_input)(automobile* car);
  void (*spectator_note_explosion)(const vector3& position, float strength);
  // The match's game mode 4 option under which a vehicle with a player inside ignores explosions
  // that another vehicle caused.
  bool (*mode_spares_player_vehicles)();
  // Registers the object with the match's replication in the class given.
  void (*walker_multi_object_register)(object* obj, int replication_class);
  // The walker's replication record: sends a local walker's state and applies a remote one's
  // (setting `network_placed` when it places the walker).
  void (*multi_exchange)(walker* w);
  // Hands the walker's attack counts (melee actions 534-537, then the charge) to the network layer.
  void (*exchange_attack_counts)(walker* w);
  // ---- asked by the weapons ----
  // Whether this machine is a match's client, whether a match runs, whether the party mode runs.
  // MINIMAL: the multiplayer networking subsystem: no (single player).
  bool (*is_client)();
  bool (*is_multiplayer)();
  bool (*party_mode)();
  // The match's friendly-fire setting.
  // MINIMAL: the multiplayer lobby subsystem: off.
  bool (*match_friendly_fire)();
  // Players within a sphere, at most `max`; the count.
  // MINIMAL: the multiplayer modes subsystem: the default walks the world's list of characters for
  // players.
  int (*players_in_sphere)(const vector3& centre, float radius, object** out, int max);
  // Whether the match's friendly-fire rule lets the attacker damage the victim.
  // MINIMAL: the multiplayer modes subsystem: always.
  bool (*team_may_damage)(object* attacker, object* victim);
  // Registers a projectile for replication on the host.
  // MINIMAL: the multiplayer networking subsystem: registers nothing.
  void (*replication_register)(object* projectile);
  // Whether the match's host owns the object (its hits count on every machine).
  // MINIMAL: the multiplayer networking subsystem: none (only building movers and the terrain
  // count).
  bool (*host_owned)(object* obj);
  // The charge factor of the backpack a player wears (1 without one).
  float (*backpack_charge_factor)(object* human_object);
  // Whether the match lets characters touch items (state 2).
  // MINIMAL: the multiplayer lobby subsystem: always.
  bool (*match_allows_touch)();
  // The match's respawn time of a row's Respawn_Delay, for a weapon or not.
  // MINIMAL: the multiplayer lobby subsystem: the row's delay.
  int32_t (*respawn_time)(int32_t row_delay, bool weapon);
  // The backpack and flag pick-ups: consumed or not.
  // MINIMAL: the multiplayer modes subsystem: never consumed.
  bool (*backpack_pickup)(object* character, item* it);
  bool (*flag_pickup)(object* character, item* it);
  // The ray of a remote player's bullets from its replicated camera; false keeps the muzzle's.
  bool (*remote_player_fire_ray)(object* player, weapon* w, vector3* origin, vector3* direction);
  // Whether the hit object can take a replicated hit from the shooter (its mode lets the shooter
  // damage the target's team); any existing object by default.
  bool (*hit_valid_target)(object* shooter, object* target);
  // The active ability block of a player's worn backpack: its ammunition and refire factors and
  // its unlimited ammunition.
  // MINIMAL: the multiplayer modes subsystem: outside a match none is worn (false).
  bool (*backpack_factors)(object* holder, float* ammo_factor, float* refire_factor, bool* unlimited);
  // The length in milliseconds of the holder's reload action (989), 0 when unknown.
  // MINIMAL: the multiplayer modes subsystem: 0.
  int32_t (*holder_reload_length)(object* holder);
  // A player's weapon event (kind 3: a round fired) for the party mode, the backpack and the
  // match's stealth state.
  // MINIMAL: the multiplayer modes subsystem: dropped.
  void (*weapon_event)(const weapon_info* row, int kind, object* player);
  // The match's count of the local player's rounds.
  // MINIMAL: the multiplayer modes subsystem: not counted.
  void (*stats_weapon_fired)(object* player);
  // A bullet hit sent to the other players, or counted in the statistics.
  // MINIMAL: the multiplayer networking subsystem: nothing.
  void (*send_bullet_hit)(object* shooter, const shot_record& hit, float damage);
  void (*stats_hit)(object* shooter, const weapon_info* info);
  // ---- asked by the world and its level objects ----
  // A multiplayer match whose game mode is a team mode.
  bool (*team_mode)();
  // ---- asked by destruction, answered today by a stand-in ----
  void (*network_mass)(zvk_mover* mover, float delta_mass);  // the other players and the score
  // The network layer installs its destruction frames.
  // The sending side: whether a frame is open; open one (the next frame number); append a handled
  // request of a kind to it; close it unsent; complete it with the lists and send it.
  bool (*frame_is_open)();
  void (*frame_open)();
  void (*frame_append)(int kind);
  void (*frame_clear_open)();
  void (*frame_send)();
  // The match's round state (0 before the round, 1 running) and the sender role of a replayed
  // destruction request (true: it came from the host); by default the round runs and the sender is
  // the host.
  int (*round_state)();
  bool (*sender_is_host)();
  void (*frame_lists)(destruction_frame_lists* out);
  void (*frame_lists_clear)();
  // The receiving side: a received frame is due for this pass; finishing it gives the new objects
  // the identities the authority gave them.
  bool (*frame_due)();
  void (*frame_finish_received)();
  void (*quantize_event)(const vector3& raw, vector3* used);
  uint16_t (*destruction_network_handle)(const object* obj);
  void (*frame_transforms)(const object* a, const object* b);
  bool (*vehicle_damage_allowed)();
  // ---- asked by the effects, answered today by a stand-in ----
  // Match host: the applied explosion goes to the other players.
  void (*send)(const explosion_info* info, object* source, object* owner, const vector3& position,
               const matrix33& orientation, int32_t weapon);
  // ---- asked by the weapons, answered today by a stand-in ----
  // The next client serial for a projectile a client creates (the multiplayer layer's); by
  // default none (-1).
  uint32_t (*next_client_serial)();
  // Whether, in a match, the shooter's own machine creates the projectile of the weapon row (else
  // the host does). The multiplayer layer installs its list; by default the host creates every one.
  bool (*created_by_client)(const weapon_info* row);
  uint16_t (*restriction_word)();
  // The multiplayer layer sends the shot message; nothing by default.
  void (*send_shot)(object_handle shooter, const shot_record& shot);
};
multiplayer_services& multiplayer_services_get();
// The defaults the live table returns to: the waiting answers, and the stand-ins the lower folders
// keep for some of them (HOOK_STAND_IN, base/hook_table.h).
multiplayer_services& multiplayer_services_defaults();
void multiplayer_services_reset();
