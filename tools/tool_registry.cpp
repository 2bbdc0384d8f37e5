#include "tools/tool_registry.h"

#include "activities/activities_registry.h"
#include "ai/ai_registry.h"
#include "app/app_registry.h"
#include "audio/audio_registry.h"
#include "camera/camera_registry.h"
#include "characters/anim/anim_names.h"
#include "characters/anim/anim_trigger_tables.h"
#include "characters/characters_registry.h"
#include "destruction/destruction_registry.h"
#include "effects/effects_registry.h"
#include "physics/physics_registry.h"
#include "render/render_registry.h"
#include "script/script_registry.h"
#include "ui/ui_registry.h"
#include "vehicles/vehicles_registry.h"
#include "weapons/weapons_registry.h"
#include "world/level/world_level_registry.h"
#include "world/level_objects/level_node_hooks.h"
#include "world/world_registry.h"

bool tool_register() {
  // One folder a line, in the order the tool has always registered them (its libraries' link
  // order): "zvktool xtbl --help" lists the known tables in this order.
  using registration = bool (*)();
  // clang-format off
  const registration registrations[] = {
      destruction_register,
      physics_register,
      characters_register,
      weapons_register,
      effects_register,
      vehicles_register,
      camera_register,
      world_level_register,
      world_register,
      app_register,
      render_register,
      ai_register,
      script_register,
      activities_register,
      audio_register,
      ui_register,
  };
  // clang-format on
  for (registration add : registrations) {
    if (!add()) return false;
  }
  // The action node types name animation states, actions and triggers: the checks read them
  // through the animation names the game knows.
  level_node_hooks& nodes = level_node_hooks_get();
  nodes.anim_state_id = [](const char* name, int32_t* out) { return (*out = anim_state_from_name(name)) >= 0; };
  nodes.anim_action_id = [](const char* name, int32_t* out) { return (*out = anim_action_from_name(name)) >= 0; };
  nodes.anim_trigger_id = [](const char* name, int32_t* out) {
    return (*out = prop_trigger_type_from_name(name)) >= 0;
  };
  return true;
}
