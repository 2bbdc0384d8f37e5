#pragma once
// The player's cover against any wall of the world: entry by walking into a wall the camera faces
// (or by the cover button), the per-frame wall probes that follow the wall and tell high from low
// cover, sliding along it, its edges, stepping out, popping up, blind fire and leaving. A human is
// in cover while its action state is 12; its move kind is then one of the cover moves 16..27.
// `human_end_cover` serves every human.

#include <cstdint>

#include "base/timestamp.h"
#include "base/vector.h"
#include "characters/player_cover_state.h"

class human;
class object;
class player;

// Cover moves (the human's move kind while in cover).
constexpr int COVER_MOVE_WALL_A = 16;  // against the wall, facing one way
constexpr int COVER_MOVE_EDGE_POS = 17;
constexpr int COVER_MOVE_WALL_B = 18;  // against the wall, facing the other way
constexpr int COVER_MOVE_EDGE_NEG = 19;
constexpr int COVER_MOVE_STEP_OUT_POS = 20;
constexpr int COVER_MOVE_STEP_OUT_NEG = 21;
constexpr int COVER_MOVE_POP_UP_A = 22;
constexpr int COVER_MOVE_POP_UP_B = 23;
constexpr int COVER_MOVE_BLIND_EDGE_POS = 24;
constexpr int COVER_MOVE_BLIND_EDGE_NEG = 25;
constexpr int COVER_MOVE_BLIND_TOP_A = 26;
constexpr int COVER_MOVE_BLIND_TOP_B = 27;

constexpr float COVER_HIGH_HEIGHT = 1.35f;
constexpr float COVER_SLIDE_SPEED_MAX = 4.4f;
constexpr float COVER_SHOT_SLIDE_REACH = 1.25f;
constexpr int32_t COVER_SETTLE_MS = 300;
constexpr int32_t COVER_REENTRY_MS = 300;
constexpr int32_t COVER_DIVE_MS = 2000;

// What the cover asks of the controls, the camera and the weapons. The game installs them. The
// options menu answers through interface_services.
struct player_cover_hooks {
  // The "cover" action was pressed this frame; "jump" and "sprint" are held.
  bool (*cover_pressed)(const player* p);
  bool (*jump_held)(const player* p);
  bool (*sprint_held)(const player* p);
  // The camera views of cover ("cover", "cover_low", "normal"), applied by name; none by default.
  void (*camera_view)(const char* name);
  // The equipped weapon is busy (reloading, switching, firing a burst).
  bool (*weapon_busy)(const human* h);
  // The cover shatters a shatterable surface of a mover along the segment (kind-5 destruction).
  void (*shatter)(object* mover, const vector3& from, const vector3& to);
};
player_cover_hooks& player_cover_hooks_get();
void player_cover_hooks_reset();

// One probe against the wall: start = position + (0, height, 0) - f N + lateral R (f = 0.35 -
// 0.4 |lateral|), end = start - (depth + 0.4 |lateral|) N; a ray for radius 0, else a sphere sweep.
// True when something other than an item or a general mover without cover is hit.
bool player_cover_probe(const human* h, float height, float lateral, vector3* out_normal, float radius,
                        vector3* out_point, float depth);
// Entry into cover and, while in cover, the wall checks (every frame from the player update).
void player_update_cover_detection(player* p);
// The cover controls of a camera frame with the "strafe" and "move" values.
void player_update_cover_control(player* p, float strafe, float move);
// Ends the cover of a human (nothing for one not in cover); `how` non-zero plays the exit animation.
void human_end_cover(human* h, int how);
void player_cover_start_aim(player* p, int move, float stick);
void player_cover_end_aim(player* p, int move);
// False while standing against high cover in move 16 or 18 without aiming; then a shot is
// requested, which slides the player to a near edge.
bool player_cover_allows_fire(player* p);
// A player's cover shields it while it stays behind the wall: the cover's normal while it is in
// cover and neither steps out past an edge nor pops up over low cover to aim (moves 20 to 23);
// false for anyone else and for a cover without a normal.
bool player_cover_shield_normal(const human* h, vector3* out);
// The pop-up over low cover and the blind fire of a running shot timer.
void player_cover_low_aim(player* p, float z);
void player_cover_blind_fire(player* p);
