#pragma once
// The onlooker control context: while the local player watches a match, the controls drive the
// camera instead of a character. It follows one living teammate, steps to the next or previous one
// on request, moves on by itself 3 s after the followed player dies (at once when it is removed),
// and lets the view orbit the followed player freely or lock to that player's aim (camera flag 8).
// The match's round robin answers through multiplayer_services, a seated player's target through
// camera_vehicle_services.

#include "base/timestamp.h"
#include "world/object_handle.h"

class player;

// How long the camera stays on a dead body before it moves on.
constexpr int32_t ONLOOKER_DEATH_DELAY_MS = 3000;
constexpr float ONLOOKER_BLEND_SECONDS = 0.3f;
// The follow camera's record the context uses.
constexpr int32_t ONLOOKER_FOLLOW_SETTINGS = 12;

struct onlooker_state {
  object_handle watched = OBJECT_HANDLE_NONE;
  bool locked = false;
  timestamp death_timer;  // unset while the followed player lives
  bool retargeted = false;
};
onlooker_state& onlooker_get();
void onlooker_reset();

// The context's callbacks in the control-context table.
void onlooker_context_enter();
void onlooker_context_exit();
void onlooker_context_update();

// Follows a player (the local player when the handle is not a player).
void onlooker_watch(object_handle handle);
// Steps to the next or previous living teammate; `force` falls back to the local player.
void onlooker_next_target(bool force);
void onlooker_prev_target();
// The camera's target chooser while the local player watches: the next target, then its handle.
object_handle onlooker_choose_target(bool force);
