#pragma once
// What the player control dispatch asks of the folders above the camera: the interface's control
// mode, inventory overlay and confirmation box, the match's state and the worn backpack, the held
// weapon's projectile row, remote charges, turrets and vehicles. The game installs them; each
// default answers as if that subsystem had nothing running (control mode 0, no match, no backpack,
// no vehicle).

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"

class object;
class player;

// Vehicle kinds as the dispatch tells them apart.
enum dispatch_vehicle_kind : int32_t {
  DISPATCH_VEHICLE_NONE,
  DISPATCH_VEHICLE_AUTOMOBILE,
  DISPATCH_VEHICLE_FLYER,
  DISPATCH_VEHICLE_WALKER,
  DISPATCH_VEHICLE_OTHER,
};

// The vehicle seat the local player holds, as the vehicles subsystem answers it.
struct dispatch_vehicle_view {
  object* vehicle = nullptr;
  int32_t kind = DISPATCH_VEHICLE_NONE;
  int32_t special_type = 0;  // 3 and 4: tanks
  bool driver = false;
  bool seat_ok = true;       // the seat test: the player may leave by the stick
  bool abort = false;        // the vehicle's abort flag
  bool rail = false;         // a rail vehicle (riding it is an activity)
  bool seat_turret = false;  // the seat has a turret
  bool turret_gunner_weapon = false;
  bool turret_secondary = false;  // the seat turret has a secondary weapon
  bool reversing = false;
  bool stopped = false;
  float own_brake = 0.0f;
  float speed = 0.0f;  // signed speed value: its sign is the direction of travel
  matrix33 orientation;
  vector3 velocity;
};

// The vehicle operations the vehicle actions call.
struct dispatch_vehicle_ops {
  void (*steer)(object* vehicle, float steer, float drive);
  void (*walk)(object* vehicle, float drive, float steer);
  void (*set_throttle)(object* vehicle, float throttle);
  void (*set_brake)(object* vehicle, float brake);
  void (*set_handbrake)(object* vehicle, bool on);
  void (*release_throttle)(object* vehicle);
  // Walker moves 0..3 and its charge (4).
  void (*walker_move)(object* vehicle, int move);
  void (*leave)(player* p);
  void (*change_seat)(player* p);
};

struct player_dispatch_hooks {
  // ---- the interface ----
  // MINIMAL: the interface system installs its control mode; 0 (normal play).
  int (*ui_control_mode)();
  // Opens the inventory overlay: 0 its button form, 52 its scroll form.
  void (*inventory_open)(int form);
  // A game-pausing confirmation box with two buttons; `result` gets the pressed button's result.
  // False when no box could be opened.
  bool (*confirm_box)(const char* title, const char* text, const char* button0, const char* button1,
                      void (*result)(int));
  // ---- the match ----
  // The match flow's state; 2 (the match runs) by default.
  int (*match_state)();
  // MINIMAL: the multiplayer shell installs its full-screen elements; none takes the input.
  bool (*hud_modal_active)();
  // MINIMAL: the multiplayer backpacks install the worn backpack's rules; no backpack is worn.
  bool (*backpack_locks_controls)(const player* p);
  bool (*backpack_locks_look)(const player* p);
  bool (*backpack_forces_run)(const player* p);
  bool (*backpack_allows_thrust)(const player* p);
  void (*backpack_activate)(player* p);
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
  // MINIMAL: the items install the equipped item's use operation; nothing is used (false).
  bool (*use_equipped_item)(player* p);
  // ---- turrets ----
  // The player's look input on the turret it operates and its forced fine aim (the turret rig's);
  // by default the input goes nowhere, and the rule does not hold.
  void (*turret_apply_player_input)(object* turret, float yaw, float pitch);
  bool (*turret_forces_fine_aim)(object* turret);
  // Whether the turret has a secondary weapon (none by default).
  bool (*turret_has_secondary)(object* turret);
  // ---- vehicles ----
  // MINIMAL: vehicles are not built: the player holds no seat, so the vehicle groups stay masked,
  // and the operations do nothing.
  bool (*vehicle_view)(const player* p, dispatch_vehicle_view* out);
  dispatch_vehicle_ops vehicle;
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
