/*
 * Hands the spectator and camera hook tables their answers from the match and the local player,
 * passing teammates on as handles rather than pointers.
 */
#include "game/spectator_wiring.h"

#include "camera/camera_context.h"
#include "camera/spectator.h"
#include "characters/player.h"
#include "multi/multi_spectate.h"

namespace {

constexpr int HUMAN_STATE_SPECTATING = 11;

// A missing player becomes OBJECT_HANDLE_NONE, so the teammate steps need no null check of their
// own.
object_handle handle_of(const player* p) { return p ? p->handle : OBJECT_HANDLE_NONE; }
object_handle next_teammate() { return handle_of(multi_spectate_next_teammate()); }
object_handle prev_teammate() { return handle_of(multi_spectate_prev_teammate()); }

bool local_player_spectating() {
  const player* p = local_player_get();
  // Without a local player the answer is false.
  return p && p->movement_state == HUMAN_STATE_SPECTATING;
}

}  // namespace

bool spectator_wiring_install() {
  spectator_hooks& hooks = spectator_hooks_get();
  hooks.spectatable = multi_is_spectatable_player;
  hooks.next_teammate = next_teammate;
  hooks.prev_teammate = prev_teammate;
  camera_context_hooks& camera = camera_context_hooks_get();
  camera.local_player_spectating = local_player_spectating;
  camera.spectator_target = spectator_choose_target;
  return true;
}
