#include "ui/ui_registry.h"

#include <iterator>

#include "base/hook_table.h"
#include "ui/highlights.h"
#include "ui/objective_table.h"

bool ui_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  highlight_tweaks_register();
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(ui_prompt_hooks),
  };
  // clang-format on
  const bool hooks = hook_tables_register(tables, static_cast<int>(std::size(tables)));
  // The tables the folder reads, for the data tool's checks.
  return objective_tables_check_register() && hooks;
}
