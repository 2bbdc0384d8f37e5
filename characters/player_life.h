#pragma once
// What the player has beyond the human's common logic: the jetpack (a short vertical boost after a
// jump, with fuel, sounds and an effect on the carried jetpack), the zoom modes of the weapon view
// (lowered for sprinting, fine aim, scope), the radiation sound and a few player queries. The death
// sequence and the respawn are characters/player_respawn.h's.

#include <cstdint>

#include "base/matrix.h"
#include "base/vector.h"
#include "world/object_handle.h"

class human;
class object;
class player;

// `jetpack_flags` bits.
constexpr uint32_t JETPACK_ARMED = 0x1;
constexpr uint32_t JETPACK_THRUSTING = 0x2;

constexpr float JETPACK_BURN = 0.35f;
constexpr float JETPACK_LIFT = 18.0f;
constexpr float JETPACK_CLIMB_MAX = 5.0f;
constexpr float JETPACK_LOW_FUEL = 0.3f;
constexpr int32_t JETPACK_FADE_MS = 200;
constexpr int PLAYER_ZOOM_NONE = 0;
constexpr int PLAYER_ZOOM_SPRINT = 1;
constexpr int PLAYER_ZOOM_FINE = 2;
constexpr int PLAYER_ZOOM_SCOPE = 3;
constexpr int PLAYER_ZOOM_BLOCKING_ACTION = 995;
constexpr uint32_t PLAYER_UI_FLAG = 0x40000000;  // in human_flags[0]
constexpr int32_t PLAYER_SIDE_SEAT_BLEND_MS = 200;
constexpr float PLAYER_CLOSE_TARGET_DISTANCE_SQUARED = 900.0f;  // 30 m

// What the player's life asks of the effects, the camera and the cheats. The game installs them;
// the defaults make nothing and leave the camera alone. The audio, the HUD and the activities
// answer through their services tables.
struct player_life_hooks {
  // The "jetpack" effect on the carried jetpack's "Attach_To_Rack" tag; its stop and its fuel.
  object_handle (*jetpack_effect_start)(player* p);
  void (*effect_stop)(object_handle effect);
  void (*effect_set_fuel)(object_handle effect, float fuel);
  void (*camera_shake)(const char* name, float intensity);
  // The "MENU_SUPER_JETPACK" cheat.
  bool (*super_jetpack_cheat)();
  // The camera's view of a zoom mode, and the scope view flag.
  void (*camera_zoom)(int mode, int argument);
  void (*scope_view)(bool on);
  // The death's camera: the "normal" view at once and camera mode 6 removed.
  void (*camera_death)();
  // The camera back on the local player.
  void (*camera_reset)();
  // The local player's death outside multiplayer: the world state's morale change (the
  // difficulty's "MENU_MORALE_PLAYER_DEATH" outside missions); by default no morale changes.
  void (*morale_on_death)();
};
player_life_hooks& player_life_hooks_get();
void player_life_hooks_reset();

// ---- the jetpack ----
// Once a frame for the local player with the jump button as thrust; without thrust to end a boost.
void player_update_jetpack(player* p, int thrust);
bool player_has_jetpack(const player* p);

// ---- radiation ----
void player_start_radiation(float level);
void player_stop_radiation();

// ---- zoom ----
void player_set_zoom_mode(player* p, int mode, int camera_argument);
bool player_is_zoomed(const player* p);
bool player_is_zoomed_scope(const player* p);
void player_leave_zoom(player* p);
// A round the player fired: the weapon-use timer runs PLAYER_WEAPON_USE_MS, and a scope on a weapon
// left without rounds (`weapon_empty`) is left, unless the player mans a turret (which keeps its
// view).
constexpr int32_t PLAYER_WEAPON_USE_MS = 300;
void player_round_fired(player* p, bool weapon_empty);
// The scope-view flag and its single-player count.
bool player_scope_view_active();
int32_t player_scope_view_count();

// ---- queries ----
float player_nearest_distance_squared(const vector3& point);
float player_nearest_distance_xz(const vector3& point);
void player_mark_ui_flag();
bool player_ui_flag();
// The human the non-player character targets is a player (or rides the vehicle that carries the
// local player while that one sits in it, action state 9) whose parked flag is set and who stands
// within 30 m of the character.
bool npc_target_is_close_player(const human* n);

// ---- the side-seat blend ----
// The local player's reversible 200 ms blend: in while it sits on a vehicle's left side, out
// otherwise. A blend started while the other runs starts from the fraction already reached.
void player_side_seat_blend_in();
void player_side_seat_blend_out();
// Whether the blend in ran last.
bool player_side_seat_blend_is_in();
// How far in the blend stands: 0 out .. 1 in.
float player_side_seat_blend();
// World unload and tests: out, at rest.
void player_side_seat_blend_reset();
