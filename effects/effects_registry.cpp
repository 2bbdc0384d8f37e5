/*
 * Registers what the effects folder offers the rest of the program: the vfx classes, the checks of
 * its data tables and, last of all, its hook tables. The work is done on the first call; later
 * calls return true at once, so nothing is registered twice.
 */
#include "effects/effects_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "effects/activity_stand_ins.h"
#include "effects/decals.h"
#include "effects/effect_tables.h"
#include "effects/explosion_table.h"
#include "effects/glares.h"
#include "effects/glass.h"
#include "effects/matfx_table.h"
#include "effects/vfx/vfx_class_registry.h"
#include "effects/weather.h"

bool effects_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  effects_activity_stand_ins(false);
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(ambient_weather_hooks),
      HOOK_TABLE(decal_hooks),
      HOOK_TABLE(effect_sound_hooks),
      HOOK_TABLE(explosion_hooks),
      HOOK_TABLE(vfx_template_hooks),
      HOOK_TABLE(effects_ai_services),
      HOOK_TABLE(effects_level_object_services),
      HOOK_TABLE(effects_vehicle_services),
      HOOK_TABLE(matfx_stream_set),
      HOOK_TABLE(vfx_object_hooks),
      HOOK_TABLE(vfx_stream_set),
      HOOK_TABLE(wind_sources),
  };
  // clang-format on
  vfx_emitter_classes_register();
  vfx_filter_classes_register();
  // The chain stops at the first registration that returns false, so the hook tables are handed
  // over only when every check before them was accepted.
  return decals_register() && effect_tables_checks_register() && glares_check_register() &&
         explosion_table_check_register() && matfx_table_check_register() && glass_check_register() &&
         weather_check_register() && hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
