#include "game/onlooker_wiring.h"

#include "camera/camera_context.h"
#include "camera/onlooker.h"
#include "characters/player.h"
#include "multi/multi_watch.h"

namespace {

constexpr int HUMAN_STATE_WATCHING = 11;

object_handle handle_of(const player* p) { return p ? p->handle : OBJECT_HANDLE_NONE; }
object_handle next_teammate() { return handle_of(multi_watch_next_teammate()); }
object_handle prev_teammate() { return handle_of(multi_watch_prev_teammate()); }

bool local_player_watching() {
  const player* p = local_player_get();
  return p && p->movement_state == HUMAN_STATE_WATCHING;
}

}  // namespace

bool onlooker_wiring_install() {
  onlooker_hooks& hooks = onlooker_hooks_get();
  hooks.watchable = multi_is_watchable_player;
  hooks.next_teammate = next_teammate;
  hooks.prev_teammate = prev_teammate;
  camera_context_hooks& camera = camera_context_hooks_get();
  camera.local_player_watching = local_player_watching;
  camera.onlooker_target = onlooker_choose_target;
  return true;
}
