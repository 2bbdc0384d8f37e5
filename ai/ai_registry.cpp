#include "ai/ai_registry.h"

#include <iterator>

#include "base/hook_table.h"

bool ai_register() {
  static bool registered = false;
  if (registered) return true;
  registered = true;
  // The folder's hook tables, one a line (base/hook_table.h).
  // clang-format off
  const hook_table_record tables[] = {
      HOOK_TABLE(ai_planner_services),
  };
  // clang-format on
  return hook_tables_register(tables, static_cast<int>(std::size(tables)));
}
