#pragma once
// The player's per-frame update: the status (position trail, radiation, attached-effect fading,
// play time, the district message), the squad-check timer, the end of zoom on death and in the air,
// the idle action, the state's camera shake, the upper-body leans, the human's think update and the
// parked check; the players' passes at their world passes, and the players' removal at world unload.

#include <cstdint>

#include "world/object_handle.h"

class player;

constexpr int32_t PLAYER_ZOOM_AIR_GRACE_MS = 200;
constexpr int32_t PLAYER_ZOOM_ALERT_MS = 1500;
constexpr float PLAYER_AIRBORNE_VERTICAL_SPEED = 2.0f;
constexpr int32_t PLAYER_IDLE_ACTION_MS = 1500;
constexpr int PLAYER_IDLE_ACTION = 322;
constexpr int PLAYER_IDLE_ACTION_GROUP = 1021;
constexpr int32_t PLAYER_SQUAD_CHECK_MIN_MS = 900;
constexpr int32_t PLAYER_SQUAD_CHECK_MAX_MS = 1100;
constexpr int PLAYER_RADIATION_HIT_KIND = 7;
constexpr float PLAYER_EFFECT_FADE_PER_FRAME = 0.005f;
constexpr int32_t PLAYER_PARKED_CHECK_MS = 10000;
constexpr int32_t PLAYER_PARKED_RECHECK_MS = 1000;
constexpr float PLAYER_PARKED_SPEED = 1.0f;
constexpr float PLAYER_PARKED_DISTANCE = 1.0f;
constexpr float PLAYER_COVER_LEAN = -0.1f;
constexpr float PLAYER_LOOK_DOWN_PITCH = 0.7f;
constexpr float PLAYER_LOOK_DOWN_RATE = 4.0f;
constexpr float PLAYER_LOOK_DOWN_LEAN_SCALE = -0.22f;
// The head-look bone of the player's rig, by the name the demo rig gives it, and its modifier slot.
constexpr const char* PLAYER_HEAD_LOOK_BONE = "head";
constexpr int PLAYER_HEAD_LOOK_SLOT = 13;
// The player's lean on the root bone shares slot 14 with the locomotion lean of the pose schedule,
// which is set later in the frame and wins while the human moves.
constexpr int PLAYER_LEAN_SLOT = 14;

// The shake each player state asks for, with its intensity.
struct player_shake {
  const char* name = nullptr;
  float intensity = 0.0f;
};

// Every player of the world whose animation controller is ready: `player_update`.
void players_update_pass(float frame_time);
// Every such player: the human's rig update.
void players_rig_update_pass(float frame_time);
// World unload: every player's ragdoll given back and the player destroyed; no local player after.
void players_destroy_all();
// One participant leaving a match.
void player_remove(player* p);
// Whether any player of the world's player list rides (or is boarding) the vehicle.
bool player_list_has_vehicle(object_handle vehicle);

void player_update(player* p, float frame_time);
void player_update_status(player* p, float frame_time);
// The trail takes the position when 250 ms have passed since its last point.
void player_trail_update(player* p);
// Zoom ends on death (smoothly) and after the air grace (at once while falling).
void player_zoom_update(player* p);
// Every 1500 ms the idle action plays in its group, unless an action of that group already plays.
void player_idle_action_update(player* p);
// The state shake of a player outside a vehicle (null name: none).
player_shake player_state_shake(const player* p);
// The rig's per-frame offsets (the modifiers of the head-look and lean slots) are cleared and the
// head-look bone gets an identity rotation offset.
void player_update_bone_modifiers(player* p);
// The cover lean and the look-down lean approach their targets; a non-zero one shifts the root
// bone along the cover normal (cover) or the camera heading (look-down), as a slot-14 modifier.
void player_update_leans(player* p, float frame_time);
// The 10-second check that a player sits in a vehicle that does not move; the vehicle's speed is
// given (negative: none).
void player_parked_check(player* p, float vehicle_speed);
