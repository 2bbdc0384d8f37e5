/*
 * Runs the activities' registration steps in a fixed order behind one call, hook tables first and
 * the records check last.
 */
#include "activities/activities_registry.h"

#include <iterator>

#include "activities/activity_manager.h"
#include "activities/activity_records.h"
#include "activities/activity_table.h"
#include "base/hook_table.h"

// The && chain stops at the first step that fails, skipping the rest; the static flag makes later
// calls return true without registering anything twice.
bool activities_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(activities_audio_services),
      HOOK_TABLE(activities_ui_services),
  };
  // clang-format on
  return hook_tables_register(tables, static_cast<int>(std::size(tables))) && activity_table_register() &&
         activity_tweaks_register() && activity_records_check_register();
}
