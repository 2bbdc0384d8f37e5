/*
 * Keeps one record of the local player's last place, states and distance walked, updated each
 * frame once player_exit_follow has been called. The values are copies, so they can still be read
 * after the player is gone.
 */
#include "game/player_exit.h"

#include <cmath>

#include "characters/anim/anim_controller.h"
#include "characters/human_anim.h"
#include "characters/player.h"

namespace {

// Moves further than this in one frame are placements (a spawn, a teleport), not walking.
constexpr float PLAYER_STEP_LIMIT = 2.0f;

player_exit g_player_exit;
bool g_following = false;

}  // namespace

const player_exit& player_exit_get() { return g_player_exit; }

void player_exit_follow() { g_following = true; }

void player_exit_take(const player* p) {
  g_player_exit.seen = true;
  g_player_exit.position = p->position;
  g_player_exit.sub_state = p->action_sub_state;
  const anim_controller* c = human_anim_controller(p);
  // Without a controller or a base slot the state is -1.
  g_player_exit.base_state = c && c->base_slot ? c->base_slot->action : -1;
}

void player_distance_pass(float) {
  if (!g_following) return;
  const player* p = local_player_get();
  if (!p) {
    // Keeps the gap between a vanished player and its successor out of the sum; walked itself
    // stays.
    g_player_exit.has_last = false;
    return;
  }
  if (g_player_exit.has_last) {
    const float step = std::hypot(p->position.x - g_player_exit.last.x, p->position.z - g_player_exit.last.z);
    // Moving 0.3 in x and 0.4 in z adds 0.5; a step of 2.0 or more adds nothing, yet its end
    // becomes the next starting point.
    if (step < PLAYER_STEP_LIMIT) g_player_exit.walked += step;
  }
  g_player_exit.last = p->position;
  g_player_exit.has_last = true;
  player_exit_take(p);
}
