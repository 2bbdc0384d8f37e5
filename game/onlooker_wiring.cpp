/*
 * Supplies the camera with its test for a watching local player and with the function that picks
 * whom to follow.
 */
#include "game/onlooker_wiring.h"

#include "camera/camera_context.h"
#include "camera/onlooker.h"
#include "characters/player.h"

namespace {

constexpr int HUMAN_STATE_WATCHING = 11;

bool local_player_watching() {
  const player* p = local_player_get();
  // Without a local player the answer is false.
  return p && p->movement_state == HUMAN_STATE_WATCHING;
}

}  // namespace

bool onlooker_wiring_install() {
  camera_context_hooks& camera = camera_context_hooks_get();
  camera.local_player_watching = local_player_watching;
  camera.onlooker_target = onlooker_choose_target;
  return true;
}
