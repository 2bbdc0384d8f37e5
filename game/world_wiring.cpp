#include "game/world_wiring.h"

#include "effects/explosion_table.h"
#include "effects/object_effect.h"
#include "world/effect_hooks.h"

bool world_wiring_install() {
  world_effect_hooks hooks{};
  hooks.explosion_from_name = explosion_info_from_name;
  hooks.explosion_from_id = explosion_info_from_id;
  hooks.explosion_index = explosion_definition_index;
  hooks.object_effect_stop = object_effect_stop;
  hooks.effect_create_on_object = effect_create_on_object;
  hooks.effect_stop_handle = effect_stop_handle;
  world_effect_hooks_install(hooks);
  return true;
}
