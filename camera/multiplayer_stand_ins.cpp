/*
 * Supplies local answers for three multiplayer slots: a target is watchable when it is a living
 * player, and both teammate steps return the local player, so stepping finds nobody else.
 */
#include "camera/multiplayer_stand_ins.h"

#include "base/hook_table.h"
#include "characters/player.h"
#include "services/multiplayer_services.h"

namespace {

bool living_player(object_handle handle) {
  player* p = player_from_handle(handle);
  return p && !p->is_dead();
}

object_handle local_player() { return local_player_handle(); }

}  // namespace

void camera_multiplayer_stand_ins(bool reset) {
  HOOK_STAND_IN(multiplayer_services, watchable, living_player, reset);
  HOOK_STAND_IN(multiplayer_services, next_teammate, local_player, reset);
  HOOK_STAND_IN(multiplayer_services, prev_teammate, local_player, reset);
}
