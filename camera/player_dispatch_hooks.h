#pragma once
// What the player control dispatch asks of the weapons above the camera: the held weapon's
// projectile row, remote charges, the equipped item and turrets. The game installs them; each
// default answers as if the weapons had nothing running. The interface, the multiplayer game and
// the vehicles answer through their services tables (interface_services, multiplayer_services,
// camera_vehicle_services).

#include <cstdint>

class object;
class player;

struct player_dispatch_hooks {
  // ---- weapons ----
  // The held weapon's projectile flags ("placeable", "allow mid air detonation").
  uint32_t (*projectile_flags)(object* weapon);
  // Whether the player's weapon may place another charge (the charge limit, without letting go of
  // the held charge as the throw's own test does); yes by default.
  bool (*may_place_charge)(const player* p);
  // Sets off the player's remote charges; true when any was listed (none by default).
  bool (*detonate_remote_charges)(player* p);
  // The mid-air detonation of the player's live projectiles of the weapon (true when one did: it
  // replaces the shot); none detonates by default.
  bool (*detonate_mid_air)(player* p, object* weapon);
  // The weapon's refusal sound; none plays by default.
  void (*refusal_sound)(object* weapon);
  // The use operation of the equipped item: items have none, so nothing is used (false).
  bool (*use_equipped_item)(player* p);
  // ---- turrets ----
  // The player's look input on the turret it operates and its forced fine aim (the turret rig's);
  // by default the input goes nowhere, and the rule does not hold.
  void (*turret_apply_player_input)(object* turret, float yaw, float pitch);
  bool (*turret_forces_fine_aim)(object* turret);
  // Whether the turret has a secondary weapon (none by default).
  bool (*turret_has_secondary)(object* turret);
};
player_dispatch_hooks& player_dispatch_hooks_get();
void player_dispatch_hooks_reset();

// The weapon row flags and classes the dispatch reads.
constexpr uint32_t DISPATCH_WEAPON_FLAG_2 = 1u << 1;  // also "can fine aim"
constexpr uint32_t DISPATCH_WEAPON_CAN_FINE_AIM = 1u << 1;
constexpr uint32_t DISPATCH_WEAPON_CAN_SCOPE = 1u << 2;
constexpr uint32_t DISPATCH_WEAPON_NON_INVENTORY = 1u << 8;
constexpr int32_t DISPATCH_WEAPON_CLASS_THROWN_MINE = 4;
constexpr int32_t DISPATCH_WEAPON_CLASS_REPAIR = 15;
// The projectile flags the dispatch reads.
constexpr uint32_t DISPATCH_PROJECTILE_PLACEABLE = 1u << 7;
constexpr uint32_t DISPATCH_PROJECTILE_MID_AIR_DETONATION = 1u << 16;
