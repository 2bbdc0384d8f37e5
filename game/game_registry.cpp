#include "game/game_registry.h"

#include "activities/activities_registry.h"
#include "ai/ai_registry.h"
#include "ai/behaviour_rows.h"
#include "app/app_registry.h"
#include "audio/audio_registry.h"
#include "camera/camera_registry.h"
#include "characters/characters_registry.h"
#include "destruction/destruction_registry.h"
#include "effects/effects_registry.h"
#include "game/anim_wiring.h"
#include "game/controls_wiring.h"
#include "physics/physics_registry.h"
#include "render/render_registry.h"
#include "script/script_registry.h"
#include "services/services_registry.h"
#include "ui/ui_registry.h"
#include "vehicles/vehicles_registry.h"
#include "weapons/weapons_registry.h"
#include "world/level/world_level_registry.h"
#include "world/world_registry.h"

bool game_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // One registration a line, in the order the game has always made them (the order its libraries
  // were linked in, top folders first). The order counts where two of them add to one list: the
  // level-end gameplay hooks run destruction's queue reset before the animation library's unload,
  // and both before the hooks the wiring adds.
  using registration = bool (*)();
  const registration registrations[] = {
      activities_register,
      script_register,
      ai_register,
      vehicles_register,
      effects_register,
      weapons_register,
      camera_register,
      characters_register,
      world_level_register,
      destruction_register,
      physics_register,
      world_register,
      app_register,
      services_register,
      ui_register,
      render_register,
      anim_library_hooks_register,
      controls_help_register,
      audio_register,
  };
  // The action registry, built by the AI's registration, takes the built behaviour classes.
  ai_behaviour_rows_enable(true);
  for (registration add : registrations) {
    if (!add()) return false;
  }
  return true;
}
