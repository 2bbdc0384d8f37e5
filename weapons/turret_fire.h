#pragma once
// Turret firing: the automatic aim and fire of driver-operated guns, a script's autofire pattern,
// the hooks through which a turret changes how its weapons fire (muzzle cycling, vehicle doors in
// front of a gun, alternate-fire effects, simultaneous fire, shared overheating), and the turrets'
// passes before and after the physics step with the pass that keeps vehicle guns on their mounts.

#include <cstdint>

#include "base/vector.h"

class turret;
class weapon;

constexpr int TURRET_WEAPON_PRIMARY = 2;  // hangs from tag 2 (the top)
constexpr int TURRET_WEAPON_SECONDARY = 3;
constexpr uint8_t TURRET_S_TARGET = 1u << 0;
constexpr uint8_t TURRET_S_PRIMARY_HELD = 1u << 4;
constexpr uint8_t TURRET_S_SECONDARY_HELD = 1u << 5;
constexpr int32_t TURRET_DOOR_CLOSE_MS = 5000;
constexpr int32_t TURRET_AUTOAIM_HOLD_MS = 1000;
constexpr float TURRET_DOOR_OPEN = 0.97f;
constexpr float TURRET_DOOR_SHUT = 0.03f;
constexpr float TURRET_DOOR_OPEN_SPEED = 2.5f;
constexpr float TURRET_DOOR_CLOSE_SPEED = -2.0f;
constexpr float TURRET_GROUND_SLIP = 0.0001f;

void turret_start_autofire(turret* t, int32_t period_ms);
void turret_stop_autofire(turret* t);
void turret_autofire_next_target(turret* t);
void turret_autoaim_update(turret* t);
// Keeps non-player characters off the turret for `ms` (0: free at once).
void turret_rearm_reuse_timer(turret* t, int32_t ms);
// An explosion went off: every turret within 3 m is kept off for the nearby-explosive time.
void turrets_note_explosion(const vector3& position);

// The weapons' hooks (pulled, released, refire veto, round fired) with the turret's handle.
void turret_install_weapon_hooks(turret* t);
bool turret_hook_trigger_pulled(int hook, weapon* w, void* argument);
bool turret_hook_trigger_released(int hook, weapon* w, void* argument);
// True vetoes the shot (the weapons' convention).
bool turret_hook_refire_veto(int hook, weapon* w, void* argument);
bool turret_hook_round_fired(int hook, weapon* w, void* argument);

// Vehicle guns only (kind 2 primary, 3 secondary).
void turret_cycle_muzzle_tag(turret* t, int kind);
void turret_reset_muzzle_tag(turret* t, int kind);
void turret_play_alt_fire_effect(turret* t, int kind);
// True when every door in front of the gun is open; opens the others.
bool turret_open_doors(turret* t, int kind);
bool turret_close_doors(turret* t, int kind);

void turret_pre_update(turret* t);
void turret_post_update(turret* t);
// The passes at WORLD_PASS_TURRETS_BEFORE and WORLD_PASS_TURRETS_AFTER.
void turrets_pre_update_pass(float frame_time);
void turrets_post_update_pass(float frame_time);
// Every vehicle's guns that keep their mount are checked; a gun knocked off wrecks the vehicle.
void vehicle_turrets_stability_pass();

// "turret_start_autofire NAME [PERIOD]" and "turret_stop_autofire NAME" on the console.
bool turret_console_register();
