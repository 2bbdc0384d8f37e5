/*
 * Hands the folder's five service tables to the shared hook registry in one call and passes back
 * whether it accepted them.
 */
#include "services/services_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "services/activity_services.h"
#include "services/audio_services.h"
#include "services/interface_services.h"
#include "services/multiplayer_services.h"
#include "services/script_services.h"

bool services_register() {
  static bool registered = false;
  if (registered) return true;
  // Set before the attempt, so only the first call's answer can report a refusal.
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(activity_services),
      HOOK_TABLE(audio_services),
      HOOK_TABLE(interface_services),
      HOOK_TABLE(multiplayer_services),
      HOOK_TABLE(script_services),
  };
  // clang-format on
  return hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
