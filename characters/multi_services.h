#pragma once
// Every question the characters ask of the multiplayer game: the network layer's replication and
// messages, the lobby's match state and class records, the game modes with their backpacks, player
// events and experience. The game installs the multiplayer answers in one place; the defaults are
// those of a single-player game (no match, no team mode, no backpack, nothing sent).

#include <cstdint>

class human;
class object;
class player;
struct weapon_info;

// The match options regeneration reads (the defaults: no match).
struct human_regen_match_options {
  float percentage = 100.0f;
  float team_factor = 1.0f;          // match kind 2
  float close_call_fraction = 0.0f;  // below this start fraction a heal counts as a close call
  bool records_close_calls = false;
  int32_t event_interval_ms = 0;
  bool long_headers = false;
};

struct character_multi_services {
  // ---- the network layer ----
  // Registers a character for replication on the machine that runs the match.
  void (*multi_object_register)(object* obj);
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
  // ---- the lobby and the match ----
  // Match state 2 (in play by default), and the match's friendly-fire option.
  bool (*match_in_play)();
  bool (*friendly_fire)();
  // MINIMAL: the class records: none is known (false), so the table's own values are the ones
  // tested.
  bool (*multi_class_values)(const char* class_name, int32_t* hit_points, int32_t* knock_down_hits);
  // The default primary weapon row of a match participant's class, null for none.
  const weapon_info* (*multi_class_default_weapon)(uint32_t participant);
  // MINIMAL: no handicap (1.0).
  float (*multi_rubberband_factor)(int statistic, int multi_id);
  // The speed limit of the online tweak table, for a long fall in a match.
  float (*online_speed_limit)();
  // The match's regeneration options, the factor of the player's team and the player events.
  void (*regen_match_options)(human_regen_match_options* out);
  float (*team_regen_factor)(const player* p);
  void (*player_event_record)(const player* p, int event);
  // ---- the game modes ----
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
  // ---- backpacks ----
  // MINIMAL: nobody wears a backpack: no ability runs, every factor is 1.0, none has the "rhino"
  // ability, none is told of its owner's death or of a knock-down, none prevents a knock-down.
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
};
character_multi_services& character_multi_services_get();
void character_multi_services_reset();
