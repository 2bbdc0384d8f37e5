#include "game/world_level_wiring.h"

#include "app/level_flow.h"
#include "characters/player_create.h"
#include "world/level/level_start.h"
#include "world/level/saved_world.h"

bool world_level_wiring_install() {
  level_player_install({player_set_start, player_forget});
  saved_world_player_install({player_save_transform, player_settle_action});
  level_world flow = level_world_get();
  flow.player_create = player_create;
  level_world_install(flow);
  return true;
}
