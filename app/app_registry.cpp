/*
 * Gathers the registrations of the app folder into one call that does its work once per process.
 * The steps run in order and the first that returns false skips the rest, so the hook tables are
 * registered only when every check before them succeeded.
 */
#include "app/app_registry.h"

#include <iterator>

#include "app/calendar.h"
#include "app/difficulty.h"
#include "app/missions.h"
#include "app/tweak.h"
#include "app/upgrades.h"
#include "base/hook_table.h"

bool app_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(frame_hooks),
      HOOK_TABLE(gameplay_render_hooks),
      HOOK_TABLE(level_world),
      HOOK_TABLE(pause_hooks),
      HOOK_TABLE(render_glue_hooks),
      HOOK_TABLE(telemetry_hooks),
      HOOK_TABLE(upgrade_hooks),
  };
  // clang-format on
  calendar_tweaks_register();
  return difficulty_register() && tweak_table_checks_register() && upgrades_register() && missions_check_register() &&
         hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
